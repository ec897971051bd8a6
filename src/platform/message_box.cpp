/*
 * Shows the program's message boxes, or answers them without a window. AppSupportMessage and
 * AppMessageBox add a suffix or the shared caption and end in AppMessageBoxCaption, which calls
 * the installed handler or else prints to stderr and takes the default button.
 */
#include "platform/message_box.h"

#include <cstdio>
#include <utility>

std::string g_MainCaption = "K7ASM";

namespace {
MessageBoxHandler g_messageBoxHandler;
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    return std::exchange(g_messageBoxHandler, std::move(handler));
}

int MessageBoxDefaultAnswer(unsigned type)
{
    int buttons[3] = {kIdOk, 0, 0};
    // The low four bits select the button set; the icon and default-button flags lie above them.
    switch (type & 0x0F) {
    case kMbOkCancel: buttons[0] = kIdOk; buttons[1] = kIdCancel; break;
    case kMbYesNoCancel: buttons[0] = kIdYes; buttons[1] = kIdNo; buttons[2] = kIdCancel; break;
    case kMbYesNo: buttons[0] = kIdYes; buttons[1] = kIdNo; break;
    case kMbRetryCancel: buttons[0] = kIdRetry; buttons[1] = kIdCancel; break;
    default: break;
    }
    int index = (type & kMbDefButton3) ? 2 : (type & kMbDefButton2) ? 1 : 0;
    // An empty slot falls back to the first button: kMbOkCancel with kMbDefButton3 gives index 2,
    // which holds 0, so kIdOk is returned.
    return buttons[index] ? buttons[index] : buttons[0];
}

int AppMessageBox(const std::string& text, unsigned type)
{
    return AppMessageBoxCaption(text, g_MainCaption, type);
}

int AppMessageBoxCaption(const std::string& text, const std::string& caption, unsigned type)
{
    if (g_messageBoxHandler)
        return g_messageBoxHandler(text, caption, type);
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return MessageBoxDefaultAnswer(type);
}

int AppSupportMessage(const std::string& text)
{
    return AppMessageBox(text + ", please contact Quelt for HELP !!!", kMbIconQuestion);
}
