// Data tips: while the mouse rests on a word of an editor view, the debugger may describe it (a symbol's value, an
// undefined procedure...) in the title tip below the word. The debugger installs the source of the texts; the
// headless one has nothing to say, so no tip shows. The tip's state per view (which word it shows, or that a key
// press has suppressed it until the mouse moves) is kept by DataTipState, which needs no display.
#pragma once

#include <string>

class DataTipSource {
public:
    virtual ~DataTipSource() = default;
    // The tip for a word of a file's 1-based line; empty: no tip.
    virtual std::string HoverText(const std::string& word, const std::string& path, int line) { return {}; }
};

// Installs the source (nullptr: the headless one) and returns the one before.
DataTipSource* SetDataTipSource(DataTipSource* source);
DataTipSource& DataTips();

class DataTipState {
public:
    enum class Action { None, Show, Hide };
    struct Step {
        Action action = Action::None;
        std::string text;
    };
    // The mouse moved (no button held) over `word` (empty: not over a word) that starts the position `key`
    // (line * 65536 + end column, say). A new word asks the source; a word that has a tip keeps it.
    Step MouseOver(const std::string& word, long long key, const std::string& path, int line);
    // A key press: the tip goes and stays away until the mouse moves.
    Step KeyPressed();
    bool Showing() const { return m_position >= 0; }

private:
    long long m_position = -1;  // the word whose tip shows; -1 none; -2 suppressed until the mouse moves
};
