#include "platform/app_popup.h"

#include <mutex>

std::atomic<int> g_PopupPending{0};

namespace {
// The text is written by worker threads and read by the user-interface thread: a string needs a lock where the
// flags are atomics.
std::mutex g_popupMutex;
std::string g_PopupText;
}  // namespace

void AppSetPopupText(const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_popupMutex);
    g_PopupText = text;
}

void AppShowPopupText(const std::string& text)
{
    AppSetPopupText(text);
    g_PopupPending = 1;
}

bool AppPopupTextWaiting()
{
    std::lock_guard<std::mutex> lock(g_popupMutex);
    return !g_PopupText.empty();
}

std::string AppTakePopupText()
{
    std::lock_guard<std::mutex> lock(g_popupMutex);
    std::string text;
    text.swap(g_PopupText);
    return text;
}
