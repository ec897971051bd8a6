// The menus: every command of the command table with its id and text, the frame's own menu, and the prompts.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "shell/command_table.h"

namespace {

// Flattens a menu tree into pairs of command id and text, so the tests can look commands up by id
// wherever they are nested. The text checks run through this walk, while the tests on duplicates
// and order take plain id lists from MenuCommandIds. The prompt test uses neither and asks
// CommandPrompt directly. The tests share no state, so they can run in any order.
void CollectTexts(const std::vector<MenuNode>& nodes, std::multimap<int, std::string>& out)
{
    for (const MenuNode& n : nodes) {
        // The popup test comes first, so a popup contributes its children but never its own id or
        // text. A plain node with id 0 is dropped, which means that looking up 0 finds nothing.
        if (n.IsPopup())
            CollectTexts(n.items, out);
        else if (n.id)
            out.emplace(n.id, n.text);
    }
}

// A multimap keeps both entries when an id occurs twice, so count() can tell one occurrence from
// two; a map would silently keep only the first.
std::multimap<int, std::string> Texts(int menu)
{
    std::multimap<int, std::string> texts;
    CollectTexts(MenuResource(menu), texts);
    return texts;
}

bool Has(const std::multimap<int, std::string>& texts, int id, const std::string& text)
{
    // An id that is absent gives an empty range, for which any_of returns false, so a missing
    // command fails in the same way as a wrong text.
    auto [b, e] = texts.equal_range(id);
    return std::any_of(b, e, [&](const auto& p) { return p.second == text; });
}

TEST(CommandTable, TheFullMenuCarriesTheCommandTexts)
{
    // The texts must match to the character, including the & mnemonics and the tab before the
    // shortcut. The check goes one way: a menu command that is not listed here causes no failure.
    const std::pair<int, const char*> table[] = {
        {32771, "ReAssembly All && Set Proj."}, {32772, "&Assembly\tF7"}, {32774, "Rebuild All"},
        {32795, "Generate .&LST"}, {32978, "Ne&w Project ..."}, {32979, "Clos&e Project"}, {32983, "&Build\tF7"},
        {32987, "O&pen Project ..."}, {32776, "&Reset\tCtrl+F5"}, {32777, "&Single\tF11"},
        {32778, "Step &Over\tF10"}, {32780, "&Go\tF5"}, {32781, "Step O&ut\tShift+F11"}, {32782, "&Break\tF5"},
        {32864, "Animate Single"}, {32865, "Animate StepOver"}, {32939, "Stop &Debugging\tShift+F5"},
        {32851, "LCD"}, {33039, "Disable"}, {33042, "Refresh LCD per 250ms (Destroy real time performance)"},
        {33043, "Refresh LCD at ICE stop"}, {32779, "Run to &Cursor\tCtrl+F10"}, {32790, "PC to Cursor\tF12"},
        {32788, "Breakpoints ...\tAlt+F9"}, {32931, "Remove All Breakpoints\tCtrl+Shift+F9"},
        {32986, "Register Break"}, {32802, "Prev Single Trace\tCtrl+Shift+F11"},
        {32803, "Prev Trace\tCtrl+Shift+F3"}, {32804, "Next Trace\tCtrl+F3"}, {32808, "Fill R&AM"},
        {32930, "Search Lable"}, {32825, "&Download ...\tF8"}, {32934, "E.V. Clock Control"},
        {32852, "LCD Edit ..."}, {32933, "&BMP Edit ..."}, {32791, "Output .&HEX"}, {32793, ".&MAP"},
        {32794, ".&ROM"}, {32797, ".&EPROM"}, {32813, "Split"}, {33046, ".&Byte ROM"}, {32796, "Report"},
        {32799, ".TST"}, {32836, "&Chip Information ..."}, {33036, "Open Short"}, {32792, ".&SIL"},
        {32982, "Swift Writer"}, {32945, "Disable S/W Break"}, {32946, "Detect Read S/W Break"},
        {32947, "Bypass Read S/W Break"}, {32953, "Close E.V. Power"}, {32954, "Support E.V. 3.3V"},
        {32955, "Support E.V. 5.0V"}, {32980, "Add Print Port ..."}, {32984, "Disable Optimizations"},
        {32985, "Enable Optimizations"}, {33064, "Check Live Update"}, {32800, "&Prev Error\tShift+F4"},
        {32801, "&Next Error\tF4"}, {33047, "Dual CPU 0"}, {33048, "Dual CPU 1"}, {33056, "ZK400 Writer"},
        {33063, "Approved Form Generator"}, {387, "&Call Stack\tAlt+7"},
    };
    const auto texts = Texts(kMenuEditor);
    for (const auto& [id, text] : table)
        EXPECT_TRUE(Has(texts, id, text)) << id << " " << text;
    // Exactly one entry is required for each of these ids, whatever its text; only 387 also has
    // its text checked in the table above.
    for (int bar : {380, 382, 383, 384, 385, 386, 387, 388})
        EXPECT_EQ(texts.count(bar), 1u) << bar;
    // Commands that are on no menu.
    for (int id : {32784, 32821, 32871, 32869})
        EXPECT_EQ(texts.count(id), 0u) << id;
}

TEST(CommandTable, EachCommandOnceInEachMenu)
{
    for (int menu : {kMenuFrame, kMenuEditor}) {
        const std::vector<int> ids = MenuCommandIds(MenuResource(menu));
        const std::set<int> unique(ids.begin(), ids.end());
        // The set drops repeats, so ids 5, 5, 7 would give sizes 2 and 3 and fail. Each menu is
        // counted separately, so an id may appear in both.
        EXPECT_EQ(unique.size(), ids.size()) << menu;
    }
}

TEST(CommandTable, TheFramesOwnMenu)
{
    const std::vector<MenuNode>& menu = MenuResource(kMenuFrame);
    // This has to be an ASSERT, because the lines below index entries 0 and 1.
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0].text, "&File");
    EXPECT_EQ(menu[1].text, "&Help");
    // File: New, Open, the project commands, the recent projects and files, Exit.
    const std::vector<int> file = MenuCommandIds(menu[0].items);
    const std::vector<int> expected = {57600, 57601, 32987, 32978, 32979, 32890, 57616, 57665};
    // Comparing vectors checks the order as well as the ids.
    EXPECT_EQ(file, expected);
    const auto recent = std::find_if(menu[0].items.begin(), menu[0].items.end(),
                                     [](const MenuNode& n) { return n.IsPopup(); });
    // Stops the test before the iterator is dereferenced if File has no popup.
    ASSERT_NE(recent, menu[0].items.end());
    EXPECT_EQ(recent->text, "Recent Projects");
    EXPECT_TRUE(MenuResource(12345).empty());
}

TEST(CommandTable, Prompts)
{
    EXPECT_EQ(CommandPrompt(57600), "Create a new document");
    EXPECT_EQ(CommandPrompt(57601), "Open an existing document");
    EXPECT_EQ(CommandPrompt(57606), "Change the printer and printing options");
    EXPECT_EQ(CommandPrompt(57616), "Open this document");
    // 57616 and 57627 share one prompt, as do 32890 and 32897 below.
    EXPECT_EQ(CommandPrompt(57627), "Open this document");
    EXPECT_EQ(CommandPrompt(32890), "Recent Projects");
    EXPECT_EQ(CommandPrompt(32897), "Recent Projects");
    // The id just after 32897 has no prompt, and the lookup answers with an empty string.
    EXPECT_EQ(CommandPrompt(32898), "");
}

}  // namespace
