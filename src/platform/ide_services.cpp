#include "platform/ide_services.h"

namespace {
IdeUiServices* g_installedUi = nullptr;
}

std::string HeadlessIdeUi::FormatLocation(const Location& loc)
{
    if (loc.file.empty())
        return loc.text;
    return loc.file + "(" + std::to_string(loc.line) + "): " + loc.text;
}

void HeadlessIdeUi::PostBuildLocation(const std::string& text, const std::string& file, int line)
{
    buildPane.push_back({text, file, line});
    if (echo) {
        std::string shown = FormatLocation(buildPane.back());
        std::fwrite(shown.data(), 1, shown.size(), echo);
        std::fputc('\n', echo);
        std::fflush(echo);
    }
}

void HeadlessIdeUi::ClearBuildPane()
{
    buildPane.clear();
}

void HeadlessIdeUi::LogPaneWrite(const char* text)
{
    if (text)
        logPane.emplace_back(text);
}

HeadlessIdeUi& HeadlessUi()
{
    static HeadlessIdeUi ui;
    return ui;
}

IdeUiServices* SetIdeUiServices(IdeUiServices* services)
{
    IdeUiServices* before = g_installedUi;
    g_installedUi = services;
    return before;
}

IdeUiServices& IdeUi()
{
    return g_installedUi ? *g_installedUi : HeadlessUi();
}

void UiPostBuildLocation(const std::string& text, const std::string& file, int line) { IdeUi().PostBuildLocation(text, file, line); }
void UiClearBuildPane() { IdeUi().ClearBuildPane(); }
void UiSelectBuildPage() { IdeUi().SelectBuildPage(); }
void UiBuildPaneNextLocation() { IdeUi().BuildPaneNextLocation(); }
void UiLogPaneWrite(const char* text) { IdeUi().LogPaneWrite(text); }
void UiSetBarMode(int mode) { IdeUi().SetBarMode(mode); }
