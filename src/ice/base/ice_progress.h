// The progress display of long emulator operations (FPGA configuration, downloads, FLASH programming). The link
// reaches the window only through g_IceProgressHooks, which the windowed program fills when it creates its
// progress dialog; headless the hooks stay empty and nothing is shown. IceProgressState is what the window shows,
// kept apart from the window so that it needs no display.
#pragma once

#include <string>

struct IceProgressHooks {
    void (*begin)(int total, const char* text, const char* caption) = nullptr;
    void (*step)(int done, const char* text) = nullptr;
    void (*end)() = nullptr;
};
extern IceProgressHooks g_IceProgressHooks;

// The dialog's contents: the operation's total, the bar's position (0-100), the text line and the caption.
struct IceProgressState {
    int total = 0;
    int position = 0;
    std::string text;
    std::string caption;
    bool shown = false;

    // Stores the total; caption the given one or "Progress"; position 0; text the given one or "0 %".
    void Begin(int total, const char* text, const char* caption);
    // Unless done is -1 the position becomes done x 100 / total (a total of 0 counts as finished, 100); the text
    // the given one or the percentage as "%d %".
    void Step(int done, const char* text);
    void End() { shown = false; }
};

// Calls begin on construction, step on Step and end on destruction (also while an exception unwinds); a hook
// that is not set is skipped.
class IceProgressScope {
public:
    IceProgressScope(int total, const char* text, const char* caption);
    ~IceProgressScope();
    IceProgressScope(const IceProgressScope&) = delete;
    IceProgressScope& operator=(const IceProgressScope&) = delete;
    void Step(int done, const char* text);
};

// Shortcuts for the link's code that does not hold a scope: each calls its hook when it is set.
void IceProgressBegin(int total, const char* text, const char* caption);
void IceProgressStep(int done, const char* text);
void IceProgressEnd();
