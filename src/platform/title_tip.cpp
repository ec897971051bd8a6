/*
 * Passes the tip calls on to whichever service the slot holds at that moment, so callers need not
 * know whether a window exists.
 */
#include "platform/title_tip.h"

#include "platform/service_slot.h"

namespace {
ServiceSlot<TitleTipService, HeadlessTitleTip> g_tipSlot;
void (*g_tipCreator)() = nullptr;
}

TitleTipService* SetTitleTipService(TitleTipService* service) { return g_tipSlot.Install(service); }
HeadlessTitleTip& HeadlessTitleTipService() { return g_tipSlot.HeadlessInstance(); }

void UiShowTitleTip(const std::string& text, const TipRect* rect) { g_tipSlot.Current().Show(text, rect); }
void UiHideTitleTip() { g_tipSlot.Current().Hide(); }

void SetTitleTipCreator(void (*create)()) { g_tipCreator = create; }
void UiStartTitleTip()
{
    // Without a creator nothing happens and the slot keeps its service.
    if (g_tipCreator)
        g_tipCreator();
}
