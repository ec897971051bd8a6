#include "platform/title_tip.h"

#include "platform/service_slot.h"

namespace {
ServiceSlot<TitleTipService, HeadlessTitleTip> g_tipSlot;
}

TitleTipService* SetTitleTipService(TitleTipService* service) { return g_tipSlot.Install(service); }
HeadlessTitleTip& HeadlessTitleTipService() { return g_tipSlot.HeadlessInstance(); }

void UiShowTitleTip(const std::string& text, const TipRect* rect) { g_tipSlot.Current().Show(text, rect); }
void UiHideTitleTip() { g_tipSlot.Current().Hide(); }
