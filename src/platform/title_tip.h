// The title tip: one small popup with a short multi-line text (lines end at a carriage return), shown at a place
// on the screen or centred on the main window. The chip model's option tips, the editor's data tips and the
// application's idle popup use it. The shell installs its window at start-up; until then (and for `/a`, the
// tests and the benchmarks) the headless one keeps what it was asked to show.
#pragma once

#include <string>
#include <vector>

// A rectangle in screen pixels; the tip is placed at its top-left corner.
struct TipRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

class TitleTipService {
public:
    virtual ~TitleTipService() = default;
    // Hides a tip that is showing, then shows the text (at the rectangle's corner, or centred without one).
    virtual void Show(const std::string& text, const TipRect* rect) = 0;
    virtual void Hide() = 0;
};

class HeadlessTitleTip : public TitleTipService {
public:
    void Show(const std::string& text, const TipRect* rect) override
    {
        shown.push_back(text);
        visible = true;
    }
    void Hide() override { visible = false; }

    std::vector<std::string> shown;
    bool visible = false;
};

// Installs the implementation (nullptr: the headless one) and returns the one before.
TitleTipService* SetTitleTipService(TitleTipService* service);
HeadlessTitleTip& HeadlessTitleTipService();

void UiShowTitleTip(const std::string& text, const TipRect* rect);
void UiHideTitleTip();

// The settings load starts the title tip: it creates the window through the creator that the windowed program
// installs before it loads the settings; without one (`/a`, tests) the headless tip serves.
void SetTitleTipCreator(void (*create)());
void UiStartTitleTip();
