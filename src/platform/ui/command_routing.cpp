/*
 * Keeps handlers as a list of id ranges searched in the order they were added, and walks a chain
 * of targets likewise, the first match winning. Searches skip entries that lack the part they
 * need, so a command's handler and its updater may come from different entries.
 */
#include "platform/ui/command_routing.h"

// Both ends are inclusive. If 10 to 20 is added before 15 alone, id 15 still runs the range's
// handler.
void CommandMap::OnRange(int first, int last, Handler handler, Updater updater)
{
    m_entries.push_back({first, last, std::move(handler), std::move(updater)});
}

bool CommandMap::OnCommand(int id)
{
    for (const Entry& e : m_entries)
        if (id >= e.first && id <= e.last && e.handler) {
            // A copy: the handler may change the map (a handler that installs another).
            Handler h = e.handler;
            h(id);
            return true;
        }
    return false;
}

bool CommandMap::OnUpdateCommand(CmdUI& ui)
{
    for (const Entry& e : m_entries)
        if (ui.id >= e.first && ui.id <= e.last && e.updater) {
            // The updater runs in place, not from a copy, so it must not add entries to this map:
            // growing the vector could move the function being run.
            e.updater(ui);
            return true;
        }
    return false;
}

bool CommandMap::HasCommandHandler(int id) const
{
    for (const Entry& e : m_entries)
        if (id >= e.first && id <= e.last && e.handler)
            return true;
    return false;
}

bool RouteCommand(int id, const std::vector<CommandTarget*>& chain)
{
    for (CommandTarget* t : chain)
        if (t && t->OnCommand(id))
            return true;
    return false;
}

CmdUI RouteUpdate(int id, const std::vector<CommandTarget*>& chain)
{
    CmdUI ui;
    ui.id = id;
    for (CommandTarget* t : chain)
        if (t && t->OnUpdateCommand(ui))
            return ui;
    bool handled = false;
    for (CommandTarget* t : chain)
        handled = handled || (t && t->HasCommandHandler(id));
    ui.enabled = handled;
    return ui;
}
