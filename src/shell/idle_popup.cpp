/*
 * Turns the waiting popup text and the clock into one show, hide or do-nothing step per idle pass.
 */
#include "shell/idle_popup.h"

#include "platform/app_popup.h"

IdlePopupTimer::Step IdlePopupTimer::Pass(std::int64_t nowMs)
{
    Step step;
    if (!g_PopupPending.load())
        return step;
    std::string text = AppTakePopupText();
    if (!text.empty()) {
        step.action = Action::Show;
        step.text = std::move(text);
        m_shownAt = nowMs;
    } else if (nowMs - m_shownAt > kMinShowMs) {
        // Shown at 5000, it stays at 6000 and hides at 6001.
        step.action = Action::Hide;
        g_PopupPending = 0;
    }
    return step;
}
