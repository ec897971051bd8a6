#include "editor/document_host.h"

#include "platform/service_slot.h"

namespace {
ServiceSlot<DocumentHost, DocumentHost> g_hostSlot;
}  // namespace

DocumentHost* SetDocumentHost(DocumentHost* host)
{
    return g_hostSlot.Install(host);
}

DocumentHost& DocHost()
{
    return g_hostSlot.Current();
}
