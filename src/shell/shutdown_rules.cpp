/*
 * Two ways to stop a busy target before exit: one asks the user before each stop request, the
 * other polls without asking up to a limit and then ends the session. Both return true only once
 * busy() is false.
 */
#include "shell/shutdown_rules.h"

#include "platform/message_box.h"

bool AppConfirmStopBeforeExit(const StopTargetServices& s)
{
    bool first = true;
    while (s.busy()) {
        const int answer = first ? AppMessageBox("The Command will exit IDE.", kMbOkCancel | kMbIconQuestion)
                                 : AppMessageBox("Simulate not stop, do you want to retry.",
                                                 kMbRetryCancel | kMbIconQuestion);
        if (answer == kIdCancel)
            return false;
        first = false;
        s.requestStop();
        s.wait(1000);
    }
    return true;
}

bool FrameStopTargetBeforeExit(const StopTargetServices& s)
{
    // The count adds up poll steps, not measured time.
    for (int waited = 0; s.busy(); waited += kStopPollMs) {
        if (waited >= kStopGiveUpMs) {
            s.endSession();
            return false;
        }
        s.requestStop();
        s.wait(kStopPollMs);
    }
    return true;
}
