#include "editor/document_host.h"

#include "platform/service_slot.h"

namespace {

class HeadlessDocumentHost : public DocumentHost {
public:
    // Without a window there is no recent file list: `/a` and the tests that run no window keep none.
    void DocumentSaved(const std::string&) override {}
};

ServiceSlot<DocumentHost, HeadlessDocumentHost> g_hostSlot;

}  // namespace

DocumentHost* SetDocumentHost(DocumentHost* host)
{
    return g_hostSlot.Install(host);
}

DocumentHost& DocHost()
{
    return g_hostSlot.Current();
}
