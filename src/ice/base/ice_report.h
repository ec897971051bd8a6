// The emulator link's one failure reporter, and what it knows of a lost connection. A reported failure ends the
// debug session through the link's host (ice_host.h).
#pragma once

#include <string>

// Ends the debug session, sets g_StopRequest and shows the text through AppMessageBox with the type given (0x20
// for failures, 0x40 for information); returns the box's answer. After a lost link (IceReportLinkLost) the cause
// has been told: the box is not shown again and the type's default answer is returned.
int IceReportError(const std::string& text, unsigned type);

// What the link knows of a lost connection: a transfer that failed (the device gone, an I/O error, a USB error or
// time-out) or a board that stopped answering. Until the next connect (the user's Reset) nothing more is sent to
// the board, the debugger's operations do nothing, and no further message is shown. A reset is an assignment of
// IceLinkFaultState{}; IceConnect makes it.
struct IceLinkFaultState {
    int lost = 0;
    std::string message;  // what the user was told
};
extern IceLinkFaultState g_IceLinkFault;
inline bool IceLinkLost() { return g_IceLinkFault.lost != 0; }
// The link is lost: the first time in a connection the session ends with the message (question icon), as
// IceReportError ends it; later calls only set g_StopRequest again.
void IceReportLinkLost(const std::string& message);
// What the user is told to do after a lost transfer.
inline constexpr char kIceLinkLostAdvice[] = "Check the emulator's cable and power, then press Reset to connect again.";
// The message of a failed transfer: the link's own text, the cause (the device, the port, the error's text) and what
// to do, one to a line.
std::string IceLinkLostText(const std::string& text, const std::string& cause);
// A message box of the emulator link: after a lost link the cause has been told, and the messages that follow from
// it (a read that found no answer, an emulator that seems to sleep) are not shown; the type's default answer is
// returned instead.
int IceMessageBox(const std::string& text, unsigned type);
int IceMessageBoxCaption(const std::string& text, const std::string& caption, unsigned type);
// The message of an emulator that does not answer.
inline constexpr char kIceCannotFind[] = "Can not find ICE !\nCheck ICE Power or connection !";
