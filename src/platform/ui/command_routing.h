// Command routing of the main window, without widgets: each window, document or the application that handles
// commands is a CommandTarget; the main frame asks them in a fixed order (the view docked in a bar that has the
// focus, the active view, its document, the frame, the application). The first target with a handler runs a
// command; the first target with an update handler decides an item's state, and an item that no target updates is
// enabled exactly when some target handles it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct AccelTable;

// The menu resources: the frame's own menu 159 (no document open), the editor template's full menu 169, and 206, the
// assembly source view's right-button menu (popup 0 outside a debug session and popup 1 in one).
enum : int { kMenuFrame = 159, kMenuEditor = 169, kMenuAsmContext = 206 };

// The state of a menu item, toolbar button or status pane that an update handler fills.
struct CmdUI {
    int id = 0;
    bool enabled = true;
    bool checked = false;
    std::optional<std::string> text;  // a new item text, when the handler gives one
};

class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    // Runs the command when this target handles it; true then.
    virtual bool OnCommand(int id) = 0;
    // Fills the state when this target has an update handler for the command; true then.
    virtual bool OnUpdateCommand(CmdUI& ui) = 0;
    virtual bool HasCommandHandler(int id) const = 0;
};

// A view: a command target with a document behind it (which routes after the view).
class CommandView : public CommandTarget {
public:
    virtual CommandTarget* DocumentTarget() { return nullptr; }
    // The accelerator table of the view's document template, when it has one.
    virtual const AccelTable* DocumentAccelerator() const { return nullptr; }
    // The menu resource of the view's document template (0: the frame keeps its own menu).
    virtual int DocumentMenu() const { return 0; }
};

// A message map: handlers and update handlers by command id or id range.
class CommandMap : public CommandTarget {
public:
    using Handler = std::function<void(int id)>;
    using Updater = std::function<void(CmdUI& ui)>;

    // A handler (and optionally an update handler) for one id or a range of ids.
    void On(int id, Handler handler, Updater updater = {}) { OnRange(id, id, std::move(handler), std::move(updater)); }
    void OnRange(int first, int last, Handler handler, Updater updater = {});
    // An update handler alone (the command runs elsewhere, or has no action).
    void OnUpdate(int id, Updater updater) { OnRange(id, id, {}, std::move(updater)); }

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CmdUI& ui) override;
    bool HasCommandHandler(int id) const override;

private:
    struct Entry {
        int first, last;
        Handler handler;
        Updater updater;
    };
    std::vector<Entry> m_entries;
};

// Runs the command through the chain (null entries skipped): true when a target handled it.
bool RouteCommand(int id, const std::vector<CommandTarget*>& chain);
// The state of the command's item through the chain.
CmdUI RouteUpdate(int id, const std::vector<CommandTarget*>& chain);
