#include "editor/document_host.h"

namespace {
DocumentHost g_headlessHost;
DocumentHost* g_host = nullptr;
}  // namespace

DocumentHost* SetDocumentHost(DocumentHost* host)
{
    DocumentHost* before = g_host;
    g_host = host;
    return before;
}

DocumentHost& DocHost()
{
    return g_host ? *g_host : g_headlessHost;
}
