// The accelerator tables and the choice of the one in force.
#include <gtest/gtest.h>

#include <Qt>

#include "builder/build_commands.h"
#include "platform/command_ids.h"
#include "platform/ui/accelerators.h"

namespace {

// One expected row: the key with its exact modifiers, and the command the table must return for
// the pair.
struct Key {
    int key;
    unsigned mods;
    int command;
};

TEST(Accelerators, TheFramesOwnTable)
{
    const AccelTable& t = FrameAccelTable();
    EXPECT_EQ(t.id, 159);
    const Key keys[] = {{Qt::Key_N, kAccelCtrl, 57600}, {Qt::Key_O, kAccelCtrl, 57601}, {Qt::Key_F4, kAccelCtrl, 57602},
                        {Qt::Key_F6, 0, 57680},          {Qt::Key_F6, kAccelShift, 57681}};
    for (const Key& k : keys)
        EXPECT_EQ(t.CommandFor(k.key, k.mods), k.command) << k.command;
    // The loop finds missing or wrong rows and the size finds extra ones, so together they pin the
    // table to exactly these five keys.
    EXPECT_EQ(t.entries.size(), std::size(keys));
    EXPECT_EQ(t.CommandFor(Qt::Key_F7, 0), 0);  // no build key without a document
}

TEST(Accelerators, TheEditorsTable)
{
    const AccelTable& t = EditorAccelTable();
    EXPECT_EQ(t.id, 169);
    // Modifiers are part of the match, so one key can stand in several rows: F11 alone gives
    // 32777, with Shift 32781, with Ctrl+Shift 32802.
    const Key keys[] = {
        {Qt::Key_0, kAccelAlt, 380},   {Qt::Key_2, kAccelAlt, 382},   {Qt::Key_3, kAccelAlt, 383},
        {Qt::Key_4, kAccelAlt, 384},   {Qt::Key_5, kAccelAlt, 385},   {Qt::Key_6, kAccelAlt, 386},
        {Qt::Key_8, kAccelAlt, 388},   {Qt::Key_N, kAccelCtrl, 57600}, {Qt::Key_O, kAccelCtrl, 57601},
        {Qt::Key_P, kAccelCtrl, 57607}, {Qt::Key_S, kAccelCtrl, 57603}, {Qt::Key_F10, 0, 32778},
        {Qt::Key_F10, kAccelCtrl, 32779}, {Qt::Key_F11, 0, 32777}, {Qt::Key_F11, kAccelShift, 32781},
        {Qt::Key_F11, kAccelCtrl | kAccelShift, 32802}, {Qt::Key_F12, 0, 32790}, {Qt::Key_F3, kAccelCtrl, 32804},
        {Qt::Key_F3, kAccelCtrl | kAccelShift, 32803}, {Qt::Key_F4, 0, 32801}, {Qt::Key_F4, kAccelShift, 32800},
        {Qt::Key_F5, 0, 32784},        {Qt::Key_F5, kAccelCtrl, 32776}, {Qt::Key_F5, kAccelShift, 32939},
        {Qt::Key_F6, 0, 57680},        {Qt::Key_F6, kAccelCtrl, 32869}, {Qt::Key_F6, kAccelShift, 57681},
        {Qt::Key_F7, 0, 32983},        {Qt::Key_F8, 0, 32825},        {Qt::Key_F9, 0, 32787},
        {Qt::Key_F9, kAccelAlt, 32788}, {Qt::Key_F9, kAccelCtrl | kAccelShift, 32931},
        {Qt::Key_Tab, kAccelCtrl, 32869},
    };
    for (const Key& k : keys)
        EXPECT_EQ(t.CommandFor(k.key, k.mods), k.command) << k.command;
    // The size counts keys, not commands: Ctrl+F6 and Ctrl+Tab are two entries for the same 32869.
    EXPECT_EQ(t.entries.size(), std::size(keys));
    // The View menu shows Alt+7 for the call stack, but the table has no such key.
    EXPECT_EQ(t.CommandFor(Qt::Key_7, kAccelAlt), 0);
}

TEST(Accelerators, TheTableInForce)
{
    // A one-entry table made up for this test, so that it cannot be mistaken for either of the
    // program's own.
    const AccelTable documentTable{356, {{Qt::Key_G, kAccelCtrl, 1}}};
    const AccelTable& frame = FrameAccelTable();
    // Addresses are compared, so the choice must return the very table object, not an equal copy.
    // A document's table wins whatever the flag says.
    EXPECT_EQ(&ChooseAccelerator(&documentTable, true, frame), &documentTable);
    EXPECT_EQ(&ChooseAccelerator(&documentTable, false, frame), &documentTable);
    // Without a document table the flag decides: true gives the editor's table, false the frame
    // table passed in as the last argument.
    EXPECT_EQ(&ChooseAccelerator(nullptr, true, frame), &EditorAccelTable());
    EXPECT_EQ(&ChooseAccelerator(nullptr, false, frame), &frame);
    // During a debug session the frame's own table is the application's (169).
    EXPECT_EQ(&ChooseAccelerator(nullptr, false, EditorAccelTable()), &EditorAccelTable());
}

}  // namespace
