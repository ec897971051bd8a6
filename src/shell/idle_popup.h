// The timing of the idle-time popup: a text asked for with AppShowPopupText is shown at the next idle pass and
// hidden at the first idle pass more than 1000 ms after it was shown; a new text while one shows replaces it and
// starts the time again.
#pragma once

#include <cstdint>
#include <string>

class IdlePopupTimer {
public:
    static constexpr std::int64_t kMinShowMs = 1000;

    enum class Action { None, Show, Hide };
    struct Step {
        Action action = Action::None;
        std::string text;  // the text to show (Show only)
    };

    // One idle pass at the clock time nowMs (milliseconds): reads and clears the waiting text and the pending flag
    // of the platform's popup.
    Step Pass(std::int64_t nowMs);
    // When the popup shown last may be hidden (its show time + kMinShowMs), for a wake-up after it.
    std::int64_t HideDueAt() const { return m_shownAt + kMinShowMs; }

private:
    std::int64_t m_shownAt = 0;
};
