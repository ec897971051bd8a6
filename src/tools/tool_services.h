// What the file tools ask of the user interface: the open-file dialog of a tool, the save dialog of a document
// template, the test-code choice (dialog 257 "Report") and the wait cursor. The tools call the free functions
// below; the shell installs its Qt implementation at start-up, and until then (and in the tests and benchmarks)
// the headless one answers from scripted replies.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

// The answers of the test-code choice: "OTP" (the OK button) and "MASK" (the Cancel button, also Escape).
enum : int { kTestChoiceOtp = 1, kTestChoiceMask = 2 };
// Bits of the available-files mask of the test-code choice.
enum : int { kTestFileOtp = 1, kTestFileMask = 2 };
// The answer of BrowseFileLabelled when its second button ended it.
enum : int { kBrowseSecond = 2 };

class ToolUiServices {
public:
    virtual ~ToolUiServices() = default;
    // An open-file dialog: title, filter in the "Text (*.a;*.b)|*.a;*.b||" form, the path shown first and
    // returned. 1 with the chosen path, 0 on Cancel.
    virtual int BrowseFile(const std::string& title, const std::string& filter, std::string& path) = 0;
    // The same dialog with its OK button relabelled and a second answer beside it (the LCD editor's "Open" and
    // "New"), and Cancel (or Escape) to leave: 1 with the chosen path for the first, kBrowseSecond for the second,
    // 0 when cancelled.
    virtual int BrowseFileLabelled(const std::string& title, const std::string& okText, const std::string& secondText,
                                   const std::string& filter, std::string& path) = 0;
    // The save dialog of a document template (356 binary files): 1 with the chosen path, 0 on Cancel.
    virtual int PromptSaveFile(int templateId, std::string& path) = 0;
    // Dialog 257 with the info text; "OTP" enabled by bit 0 of the mask, "MASK" by bit 1. kTestChoiceOtp or
    // kTestChoiceMask (any other close).
    virtual int ChooseTestCode(const std::string& info, int availableMask) = 0;
    // The one-line text prompt (dialog 262): the caption as its title, `text` shown and returned. 1 on OK, 0 on
    // Cancel (text unchanged).
    virtual int AskString(const std::string& caption, std::string& text) = 0;
    // The wait cursor while a tool runs.
    virtual void BeginWait() {}
    virtual void EndWait() {}
};

// Scripted answers; a dialog with no answer left is cancelled (the choice closes with Escape: mask).
class HeadlessToolUi : public ToolUiServices {
public:
    struct Browse {
        std::string title, filter, initial;
    };
    int BrowseFile(const std::string& title, const std::string& filter, std::string& path) override;
    // Answered as BrowseFile, but an empty reply is the second button.
    int BrowseFileLabelled(const std::string& title, const std::string& okText, const std::string& secondText,
                           const std::string& filter, std::string& path) override;
    int PromptSaveFile(int templateId, std::string& path) override;
    int ChooseTestCode(const std::string& info, int availableMask) override;
    int AskString(const std::string& caption, std::string& text) override;

    std::deque<std::optional<std::string>> browseReplies;  // nothing: Cancel
    std::deque<std::optional<std::string>> saveReplies;    // nothing: Cancel; an empty text: the path offered
    std::deque<int> choiceReplies;
    std::vector<Browse> browsed;         // the dialogs shown, in order
    std::vector<std::string> saveOffers; // the paths the save dialog offered
    std::vector<int> saveTemplates;
    std::vector<std::string> choiceTexts;
    std::vector<int> choiceMasks;
    std::deque<std::optional<std::string>> stringReplies;  // nothing: Cancel
    std::vector<std::string> stringCaptions, stringOffers;  // the prompts shown and the texts they showed
};

// Installs the implementation (nullptr: the headless one) and returns the one before.
ToolUiServices* SetToolUiServices(ToolUiServices* services);
ToolUiServices& ToolUi();

// The wait cursor for the lifetime of the object.
class ToolWaitCursor {
public:
    ToolWaitCursor() { ToolUi().BeginWait(); }
    ~ToolWaitCursor() { ToolUi().EndWait(); }
    ToolWaitCursor(const ToolWaitCursor&) = delete;
    ToolWaitCursor& operator=(const ToolWaitCursor&) = delete;
};
