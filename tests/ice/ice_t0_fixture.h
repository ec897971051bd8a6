// The E.V.-board tests' set-up: the type-0 emulator in use at 0x378, a software board there behind a recording
// port table, the board's virtual clock as the link's clock, message boxes and ended sessions collected; all the
// link's state put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ice/board/ice_ev_identify.h"
#include "ice/base/ice_run_state.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/port/ice_port_io.h"
#include "ice/base/ice_report.h"
#include "ice/base/ice_services.h"
#include "ice/command/ice_t0_command.h"
#include "platform/message_box.h"
#include "platform/run_state.h"
#include "support/ice_ev_board_model.h"
#include "support/ice_recording_port_io.h"
#include "support/ice_test_host.h"

// A port access as a short word: "Dxx" data written, "Cx" control written, "S" status read, "F" flush.
inline std::vector<std::string> PortTrace(const std::vector<IcePortAccess>& accesses, int base = 0x378)
{
    std::vector<std::string> out;
    char text[16];
    for (const IcePortAccess& a : accesses) {
        if (a.slot == 4) {
            out.emplace_back("F");
        } else if (a.slot == 0 || a.slot == 2) {
            out.emplace_back(a.port == base + 1 ? "S" : "R?");
        } else if (a.port == base) {
            std::snprintf(text, sizeof text, "D%02X", a.value);
            out.emplace_back(text);
        } else if (a.port == base + 2) {
            std::snprintf(text, sizeof text, "C%X", a.value);
            out.emplace_back(text);
        } else {
            out.emplace_back("W?");
        }
    }
    return out;
}

// Splits "D07 C5 S" into its words.
inline std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find(' ', pos);
        const size_t stop = end == std::string::npos ? text.size() : end;
        if (stop > pos)
            out.push_back(text.substr(pos, stop - pos));
        pos = stop + 1;
    }
    return out;
}

struct ShownBox {
    std::string text;
    unsigned type;
    bool operator==(const ShownBox&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const ShownBox& box)
{
    return out << '"' << box.text << "\" type 0x" << std::hex << box.type << std::dec;
}

class IceT0Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedType_ = g_Ice.Type();
        savedPort_ = g_IcePort.base;
        savedRun_ = g_IceRun;
        savedFamily_ = g_Ice.family;
        savedEv_ = g_IceEv;
        g_IceLinkFault = IceLinkFaultState{};
        IceUseKind(kIcePrinterPort0);
        IceSetPort(0x378);
        g_IceRun = IceRunState{};
        g_StopRequest = 0;
        g_TestHost = IceTestHost();
        savedHost_ = IceSetHost(&g_TestHost);
        savedBox_ = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned type) {
            boxes.push_back({text, type});
            return MessageBoxDefaultAnswer(type);
        });
        board.UseVirtualClock();
    }
    void TearDown() override
    {
        SetMessageBoxHandler(savedBox_);
        g_IceLinkFault = IceLinkFaultState{};
        IceUseKind(savedType_);
        IceSetPort(savedPort_);
        IceSetHost(savedHost_);
        g_IceRun = savedRun_;
        g_Ice.family = savedFamily_;
        g_IceEv = savedEv_;
        g_StopRequest = 0;
    }

    std::vector<std::string> Trace() const { return PortTrace(recorder.accesses); }
    // The one box shown (a question-icon failure), or none when text is null.
    void ExpectBox(const char* text) const
    {
        if (text)
            EXPECT_EQ(boxes, (std::vector<ShownBox>{{text, kMbIconQuestion}}));
        else
            EXPECT_TRUE(boxes.empty());
    }

    IceEvBoardModel board;
    IceRecordingPortIo recorder{&board};
    std::vector<ShownBox> boxes;

private:
    int savedType_ = 0;
    int savedPort_ = 0;
    IceRunState savedRun_;
    int savedFamily_ = 0;
    IceEvBoardState savedEv_;
    IceHost* savedHost_ = nullptr;
    MessageBoxHandler savedBox_;
};
