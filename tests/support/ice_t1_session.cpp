/*
 * Sets up a type 1 session on the program's globals: the constructor saves them, points the
 * program image and RAM at the session's own vectors, then selects the port, the kind and a
 * message box handler. The destructor puts the saved values back. The board and the recording port
 * are members, so they are in place before the constructor's body runs. One session may live at a
 * time, as the box handler finds it through g_session.
 */
#include "support/ice_t1_session.h"

#include "ice/connect/ice_connect.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/port/ice_port_io.h"
#include "ice/t0/ice_t0_setup.h"
#include "ice/t1/ice_t1_port.h"
#include "ice/t1/ice_t1_kind.h"
#include "platform/run_state.h"

namespace {

IceT1Session* g_session = nullptr;

}  // namespace

IceT1Session::IceT1Session()
{
    g_session = this;
    savedTable_ = IceSetDispatchTable(nullptr);
    savedWords_ = g_CodeWords;
    savedRecords_ = g_SourceRecords;
    savedRam_ = g_SimRam;
    savedPort_ = g_IcePort.base;
    savedCore_ = g_IceEv.core;
    savedType_ = g_Ice.Type();
    savedAttached_ = g_IceAttached;
    savedSwBreaks_ = g_IceBreakPolicy.swBreaksAllowed;

    for (AddressSourceRecord& r : records)
        r.Clear();
    simRam.assign(kSimRamCells, 0);
    // These globals hold raw pointers into the vectors, so a test must not resize them during the
    // session.
    g_CodeWords = words.data();
    g_SourceRecords = records.data();
    g_SimRam = simRam.data();
    IceSetPort(0x378);
    IceInstallType1Kind();
    IceUseKind(1);
    g_IceAttached = 1;
    g_IceBreakPolicy.swBreaksAllowed = 1;
    g_IceEv.core = 1;
    g_IceT1 = IceT1State{};
    g_StopRequest = 0;

    host.buildOk = 1;
    // Without an `answer` a box is still collected and returns kIdOk.
    savedBox_ = SetMessageBoxHandler([](const std::string& text, const std::string&, unsigned type) {
        g_session->boxes.push_back(text);
        return g_session->answer ? g_session->answer(text, type) : kIdOk;
    });
}

IceT1Session::~IceT1Session()
{
    SetMessageBoxHandler(savedBox_);
    // The table goes back before IceUseKind below, so the saved type is selected with the earlier
    // table in place.
    IceSetDispatchTable(&savedTable_);
    g_CodeWords = savedWords_;
    g_SourceRecords = savedRecords_;
    g_SimRam = savedRam_;
    IceSetPort(savedPort_);
    g_IceEv.core = savedCore_;
    IceUseKind(savedType_);
    g_IceAttached = savedAttached_;
    g_IceBreakPolicy.swBreaksAllowed = savedSwBreaks_;
    g_StopRequest = 0;
    g_session = nullptr;
}

void IceT1Session::Code(int address, uint16_t word, int line)
{
    // The image and the board get the same word, so they agree until one is changed on its own.
    // The address must be below kCodeAddressCount, as the vectors are indexed unchecked.
    words[static_cast<size_t>(address)] = word;
    records[static_cast<size_t>(address)].Set(1, static_cast<uint32_t>(line));
    board.codeRam[static_cast<uint32_t>(address)] = word;
}

int IceT1Session::BoxesWith(const std::string& text) const
{
    int n = 0;
    // A box counts once, however often the text occurs in it; an empty text matches every box.
    for (const std::string& box : boxes)
        n += box.find(text) != std::string::npos;
    return n;
}
