// Command routing through the targets in order, the update rule of items nobody updates, and the shared enable
// rules.
#include <gtest/gtest.h>

#include "platform/ui/command_routing.h"
#include "shell/command_rules.h"

namespace {

// A target that records what it was asked.
struct Recorder : CommandMap {
    std::vector<int> ran;
};

TEST(CommandRouting, TheFirstTargetWithAHandlerRunsTheCommand)
{
    Recorder view, frame, app;
    std::vector<std::string> log;
    view.On(10, [&](int) { log.push_back("view 10"); });
    frame.On(10, [&](int) { log.push_back("frame 10"); });
    frame.OnRange(20, 29, [&](int id) { log.push_back("frame " + std::to_string(id)); });
    app.On(30, [&](int) { log.push_back("app 30"); });
    // The null entry stands before the frame and the app, so commands 25 and 30 arrive only if
    // routing steps over an empty place in the chain.
    const std::vector<CommandTarget*> chain = {&view, nullptr, &frame, &app};

    EXPECT_TRUE(RouteCommand(10, chain));
    EXPECT_TRUE(RouteCommand(25, chain));
    EXPECT_TRUE(RouteCommand(30, chain));
    EXPECT_FALSE(RouteCommand(40, chain));
    // One entry per command: the frame's own handler for 10 must not run after the view's, and 40
    // leaves no trace.
    EXPECT_EQ(log, (std::vector<std::string>{"view 10", "frame 25", "app 30"}));
}

TEST(CommandRouting, ItemState)
{
    CommandMap view, frame;
    frame.On(1, [](int) {});                                            // handled, not updated: enabled
    view.OnUpdate(2, [](CmdUI& ui) { ui.enabled = false; });            // updated first in the chain
    frame.On(2, [](int) {}, [](CmdUI& ui) { ui.checked = true; });
    frame.OnUpdate(3, [](CmdUI& ui) { ui.checked = true; });            // updated without a handler
    frame.On(4, [](int) {}, [](CmdUI& ui) { ui.text = "New text"; });
    const std::vector<CommandTarget*> chain = {&view, &frame};

    CmdUI ui = RouteUpdate(1, chain);
    EXPECT_TRUE(ui.enabled);
    EXPECT_FALSE(ui.checked);
    ui = RouteUpdate(2, chain);
    // The view's update ends the search. Had the frame's update run as well, the item would also
    // be checked.
    EXPECT_FALSE(ui.enabled);
    EXPECT_FALSE(ui.checked);
    ui = RouteUpdate(3, chain);
    EXPECT_TRUE(ui.enabled);
    EXPECT_TRUE(ui.checked);
    // The text is optional; an item whose update set none would compare as "" and fail here.
    EXPECT_EQ(RouteUpdate(4, chain).text.value_or(""), "New text");
    // Nobody handles or updates it: disabled.
    EXPECT_FALSE(RouteUpdate(5, chain).enabled);
}

struct RuleCase {
    int id;
    CommandState state;
    bool enabled;
};

// Sets the three flags that most cases vary; the others keep the values a new CommandState has,
// and the test sets them by name where a rule needs them.
CommandState State(int busy, int asmView, int buildOk)
{
    CommandState s;
    s.busy = busy;
    s.asmViewActive = asmView;
    s.lastBuildOk = buildOk;
    return s;
}

TEST(CommandRules, SharedEnableRules)
{
    CommandState project = State(0, 0, 0);
    project.projectOpen = 1;
    // Copied after projectOpen is set, so it differs from project in busy alone. The pair shows
    // for 32983 that a running target outweighs an open project.
    CommandState projectBusy = project;
    projectBusy.busy = 1;
    CommandState lcd = State(0, 0, 0);
    lcd.lcdDisplayOn = 1;
    CommandState session = State(0, 0, 0);
    session.sessionOpen = 1;
    CommandState usb = State(0, 0, 0);
    usb.icePreferUsb = 1;
    CommandState regBreak = State(0, 0, 0);
    regBreak.iceAttached = 1;
    regBreak.iceSupportsRegisterBreak = 1;
    // An attached emulator without register break support: 32986 must stay off here and come on
    // with regBreak, so being attached is not enough.
    CommandState iceOnly = State(0, 0, 0);
    iceOnly.iceAttached = 1;
    CommandState iceBusy = iceOnly;
    iceBusy.busy = 1;

    // Ids repeat with one flag changed to pin down what each rule reads. For 32776 a good build or
    // an active assembly view is enough, while 32772 needs the view and stays off with a good
    // build alone.
    const RuleCase cases[] = {
        {32772, State(0, 1, 0), true},  {32772, State(1, 1, 0), false}, {32772, State(0, 0, 1), false},
        {32770, State(0, 1, 0), true},  {32771, State(0, 0, 0), false},
        {32983, State(0, 1, 0), true},  {32983, State(0, 0, 0), false}, {32983, project, true},
        {32983, projectBusy, false},
        {32987, State(0, 0, 0), true},  {32987, State(1, 0, 0), false}, {33063, State(1, 0, 0), false},
        {32852, State(0, 0, 0), true},  {32852, lcd, false},            {32933, lcd, false},
        {32776, State(0, 0, 1), true},  {32776, State(0, 1, 0), true},  {32776, State(0, 0, 0), false},
        {32795, State(1, 1, 1), false}, {32797, State(0, 0, 1), true},
        {32930, State(0, 1, 0), false}, {32930, State(0, 0, 1), true},  {32793, State(1, 0, 1), false},
        {32808, State(0, 0, 0), false}, {32808, session, true},         {32785, session, true},
        {32788, State(0, 0, 0), true},  {32788, usb, false},
        {32986, iceOnly, false},        {32986, regBreak, true},
        // The S/W break modes: off only while a run on an attached emulator owns its port.
        {32945, iceOnly, true},         {32946, iceBusy, false},        {32947, State(1, 0, 0), true},
    };
    // A missing rule is replaced by the opposite of the expected answer, so an id without a rule
    // fails whether the case expects true or false.
    for (const RuleCase& c : cases)
        EXPECT_EQ(SharedEnableRule(c.id, c.state).value_or(!c.enabled), c.enabled) << c.id;
    // No shared rule gives an empty result, which a caller can tell apart from a rule that answers
    // false.
    EXPECT_FALSE(SharedEnableRule(380, State(0, 0, 0)).has_value());
    EXPECT_FALSE(SharedEnableRule(32800, State(0, 0, 0)).has_value());
}

}  // namespace
