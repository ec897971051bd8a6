/*
 * Dispatches the notification codes sent to the main frame to the debugger, the frame or the
 * build, and returns a result to the sender. What wparam, lparam and text mean depends on the
 * code. A position to show ends in the same frame call, whether its record was looked up by
 * address or unpacked from lparam.
 */
#include "debugger/frame_notify.h"

#include "builder/build_commands.h"
#include "builder/build_driver.h"
#include "builder/build_globals.h"
#include "debugger/debug_session.h"
#include "chip/program_image.h"
#include "debugger/debug_frame.h"
#include "debugger/target_session.h"
#include "ice/base/ice_dispatch.h"
#include "platform/notify.h"
#include "platform/run_state.h"
#include "sim/sim_debug_output.h"
#include "sim/sim_state.h"

namespace {
void ShowRecord(const AddressSourceRecord& record)
{
    DbgFrame().ShowSourcePosition(record.line, record.file);
}
}  // namespace

std::intptr_t DbgOnIdeNotify(const Notification& n)
{
    const std::intptr_t wparam = n.wparam;
    const std::intptr_t lparam = n.lparam;
    switch (n.code) {
    case kNotifyTargetStop:
        DbgHandleTargetStop();
        return 0;
    case kNotifyDebugRefresh:
        DbgFrame().RefreshDebugViews();
        return 0;
    case kNotifySessionOpened:
        DbgFrame().EnterDebugLayout();
        return 0;
    case kNotifySessionEnded:
        DbgFrame().LeaveDebugLayout();
        return 0;
    case kNotifyShowPcLine:
        ShowRecord(*ImgGetSourceRecord(g_SimCpu.pc));
        return 0;
    case kNotifyBuild:
        // Set before the call, since the flag reaches the build as a global and not as an
        // argument.
        g_BuildWriteOutputs = 1;
        BuildAssemble(1, static_cast<int>(wparam), static_cast<int>(lparam));
        return 0;
    case kNotifyActivateFile:
        if (!n.text.empty())
            DbgFrame().ActivateFileView(n.text);
        return 0;
    case kNotifyShowPackedLine:
        if (lparam) {
            AddressSourceRecord record{};
            record.SetPacked(static_cast<uint32_t>(lparam));
            ShowRecord(record);
        }
        return 0;
    case kNotifyShowCodeAddress:
        ShowRecord(*ImgGetSourceRecord(static_cast<uint32_t>(lparam)));
        return 0;
    case kNotifyBuildFinished:
        BuildOnBuildFinished(g_BuildSourceSelector, g_BuildFollowUp);
        return 1;
    case kNotifyUserPort:
        // The port is asked for only with a session open and an emulator attached; otherwise the
        // answer is 0.
        return g_DebugSessionOpen.load() && g_IceAttached.load() ? IceGetUserPort() : 0;
    default:
        return 1;
    }
}

void DbgInstallNotifyHandler()
{
    SetNotifyHandler(NotifyTarget::MainFrame, DbgOnIdeNotify);
}

void DbgUninstallNotifyHandler()
{
    SetNotifyHandler(NotifyTarget::MainFrame, {});
}
