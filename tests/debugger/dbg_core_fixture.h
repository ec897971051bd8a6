// A fixture for the debugger's core: the headless frame services (recording), the main frame's notification
// handler, a message box that records its texts and answers from a queue, the launcher waiting for every worker
// (so that no case depends on timing unless it asks for it), no emulator on this machine's ports (a connect finds
// nothing without looking), and the run and session flags put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "chip/program_image.h"
#include "debugger/debug_frame.h"
#include "debugger/debug_session.h"
#include "debugger/frame_notify.h"
#include "debugger/run_control.h"
#include "debugger/target_session.h"
#include "ice/base/ice_dispatch.h"
#include "platform/message_box.h"
#include "platform/run_state.h"
#include "sim/sim_host.h"

class DbgCoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A second set-up would keep this fixture's own stand-ins as "the ones before", and the tear-down would
        // leave them installed (with a message box that writes into a fixture that is gone) for every later test.
        ASSERT_FALSE(setUp_) << "the debugger core's fixture was set up twice";
        setUp_ = true;
        ASSERT_TRUE(ImgImageReady() || ImgAllocateImage());
        SetDbgFrameServices(&frame);
        DbgInstallNotifyHandler();
        savedBox_ = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned type) {
            boxes.push_back(text);
            boxTypes.push_back(type);
            if (answers.empty())
                return MessageBoxDefaultAnswer(type);
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
        g_DbgRunWindowDelayMs = kWaitInfinite;
        IceDispatchTable nothingAttached;
        nothingAttached.connect = [] { return 0; };
        savedDispatch_ = IceSetDispatchTable(&nothingAttached);
        ClearFlags();
    }

    void TearDown() override
    {
        g_StopRequest = 1;
        DbgJoinWorkers();
        ClearFlags();
        g_DbgRunWindowDelayMs = kRunWindowDelayMs;
        SetMessageBoxHandler(savedBox_);
        IceSetDispatchTable(&savedDispatch_);
        DbgUninstallNotifyHandler();
        SetDbgFrameServices(nullptr);
    }

    static void ClearFlags()
    {
        DbgClearSessionFlags();
        AppSetRunState(kRunIdle);
        g_TargetBusy = 0;
        g_StopRequest = 0;
        g_AutoRunActive = 0;
        g_RunRefreshPending = 0;
        g_RunThreadActive = 0;
        g_ScriptedRunActive = 0;
        g_RunKeyboardHook = 0;
        g_IceImageCurrent = 0;
        g_TargetReady = 1;
        g_Ice.link.quickReset = 0;
        g_LastResetClock = 0;
        IceUseKind(-1);
        g_Ice.search.detectedType = -1;
        g_PcSourcePos.Clear();
    }

    HeadlessDbgFrame frame;
    std::vector<std::string> boxes;
    std::vector<unsigned> boxTypes;
    std::deque<int> answers;

private:
    bool setUp_ = false;
    MessageBoxHandler savedBox_;
    IceDispatchTable savedDispatch_;
};
