// The watch grid's item model without a widget, on a program built by the build driver: the rows and the empty
// row for a new entry, the three columns and their header, what the cells show (names, format letters, values,
// the error text, changed values in red), which cells take an edit, names and values written through setData, the
// rows opened and closed under an entry with the tree's lines, and the model's consistency under Qt's own checker.
#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "debugger/target_values_ram.h"
#include "debugger/ui/watch_grid_model.h"
#include "debugger/watch_list_fixture.h"
#include "debugger/watch_lists.h"
#include "platform/run_state.h"

namespace {

class WatchGridModelTest : public WatchListFixture {
protected:
    void SetUp() override
    {
        StartSession("MODEL.ASM");
        ClearRunSnapshot();
    }
    // A model of a page kind, watched by Qt's model checker for the whole test.
    WatchGridModel& Model(int kind)
    {
        models_.push_back(std::make_unique<WatchGridModel>());
        WatchGridModel& model = *models_.back();
        testers_.push_back(std::make_unique<QAbstractItemModelTester>(
            &model, QAbstractItemModelTester::FailureReportingMode::Warning));
        model.SetPageKind(kind, 8);
        return model;
    }
    // The "Reg" page of a layout naming count and PFLAG (a register with bits).
    WatchGridModel& RegisterPage()
    {
        g_RegisterLayout = "count PFLAG\x01";
        g_RegisterRebuild = 1;
        DbgRebuildRegisterItems();
        return Model(8);
    }
    static QString Cell(const WatchGridModel& m, int row, int column, int role = Qt::DisplayRole)
    {
        return m.data(m.index(row, column), role).toString();
    }
    // Entries typed on a watch page's empty row, as the name edit types them.
    static void Type(WatchGridModel& m, std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            ASSERT_TRUE(m.setData(m.index(m.rowCount() - 1, WatchGridModel::kNameColumn), QString::fromLatin1(name)));
    }

    std::vector<std::unique_ptr<WatchGridModel>> models_;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers_;
};

TEST_F(WatchGridModelTest, RowsColumnsAndHeader)
{
    WatchGridModel& watch = Model(4);
    EXPECT_EQ(watch.rowCount(), 1);  // the empty row only
    EXPECT_EQ(watch.columnCount(), 3);
    const char* headers[] = {" Name", "  ", " Value"};
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(watch.headerData(c, Qt::Horizontal).toString().toStdString(), headers[c]);
    Type(watch, {"count", "Nope"});
    EXPECT_EQ(watch.rowCount(), 3);
    EXPECT_EQ(g_WatchNames[0], (std::vector<std::string>{"count", "Nope"}));
    EXPECT_EQ(g_WatchDirty[0], 2);
    EXPECT_TRUE(watch.IsTrailingRow(2));
    // Pages whose lists do not grow have no empty row.
    g_IoAllItems = {DbgResolveWatchName("PFLAG")};
    g_IoAllNames = {"PFLAG"};
    WatchGridModel& all = Model(12);
    EXPECT_EQ(all.rowCount(), 1);
    EXPECT_FALSE(all.IsTrailingRow(1));
    g_IoAllItems.clear();
    g_IoAllNames.clear();
}

TEST_F(WatchGridModelTest, CellsShowNamesValuesAndChangedValuesInRed)
{
    WatchGridModel& m = Model(4);
    Type(m, {"count", "Nope"});
    g_SimRam[0x23] = 0x2A;  // the snapshot of the last stop holds 0: changed
    EXPECT_EQ(Cell(m, 0, 0).toStdString(), "count");
    EXPECT_EQ(Cell(m, 0, 1).toStdString(), "");  // no format column on a watch page
    EXPECT_EQ(Cell(m, 0, 2).toStdString(), " 0x2A");
    EXPECT_EQ(m.data(m.index(0, 2), Qt::ForegroundRole).value<QColor>(), QColor(192, 0, 0));
    const auto cell = m.data(m.index(0, 2), WatchGridModel::kValueCellRole).value<WatchValueCell>();
    EXPECT_EQ(cell.text.toStdString(), " 0x2A");
    EXPECT_TRUE(cell.changed);
    EXPECT_EQ(Cell(m, 1, 2).toStdString(), " Error: symbol \"Nope\" not found");
    EXPECT_FALSE(m.data(m.index(1, 2), Qt::ForegroundRole).isValid());
    g_SimRam[0x23] = 0;  // as at the last stop
    EXPECT_FALSE(m.data(m.index(0, 2), Qt::ForegroundRole).isValid());
    // The empty row shows nothing.
    for (int c = 0; c < 3; ++c)
        EXPECT_FALSE(m.data(m.index(2, c)).isValid());
    // The page format changes every value cell.
    g_SimRam[0x23] = 0x41;
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    m.SetPageFormat(3);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(Cell(m, 0, 2).toStdString(), " 'A'");
    m.SetPageFormat(1);
    EXPECT_EQ(Cell(m, 0, 2).toStdString(), " 65");
}

TEST_F(WatchGridModelTest, FormatLettersStepOnRegisterPages)
{
    WatchGridModel& m = RegisterPage();
    ASSERT_EQ(m.rowCount(), 3);
    std::string letters;
    for (int i = 0; i < 4; ++i) {
        letters += Cell(m, 0, WatchGridModel::kFormatColumn).toStdString();
        m.SetCurrentRow(0);
        EXPECT_TRUE(m.CycleRowFormat());
    }
    EXPECT_EQ(letters, "HDBC");
    EXPECT_EQ(Cell(m, 0, WatchGridModel::kFormatColumn).toStdString(), "H");
}

TEST_F(WatchGridModelTest, WhichCellsTakeAnEdit)
{
    WatchGridModel& watch = Model(4);
    Type(watch, {"buf"});
    watch.SetCurrentRow(0);
    ASSERT_TRUE(watch.ToggleExpand(-1, 16));  // buf's elements open under it
    struct Case {
        int row, column;
        bool editable;
    } cases[] = {
        {0, WatchGridModel::kNameColumn, true},    // a typed entry
        {1, WatchGridModel::kNameColumn, false},   // an element opened under it
        {4, WatchGridModel::kNameColumn, true},    // the empty row
        {1, WatchGridModel::kValueColumn, true},
        {4, WatchGridModel::kValueColumn, false},  // no value on the empty row
        {0, WatchGridModel::kFormatColumn, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        EXPECT_EQ(bool(watch.flags(watch.index(c.row, c.column)) & Qt::ItemIsEditable), c.editable);
    }
    // On the "All" page the names are the symbol table's own; the values take edits.
    g_IoAllItems = {DbgResolveWatchName("count")};
    g_IoAllNames = {"count"};
    WatchGridModel& all = Model(12);
    ASSERT_EQ(all.rowCount(), 1);
    EXPECT_FALSE(all.flags(all.index(0, WatchGridModel::kNameColumn)) & Qt::ItemIsEditable);
    EXPECT_TRUE(all.flags(all.index(0, WatchGridModel::kValueColumn)) & Qt::ItemIsEditable);
    g_IoAllItems.clear();
    g_IoAllNames.clear();
}

TEST_F(WatchGridModelTest, NamesAndValuesWrittenThroughSetData)
{
    WatchGridModel& m = Model(4);
    Type(m, {"count", "buf"});
    // A rename, and an empty name that removes the entry.
    ASSERT_TRUE(m.setData(m.index(1, 0), QStringLiteral("buf[2]")));
    EXPECT_EQ(g_WatchNames[0], (std::vector<std::string>{"count", "buf[2]"}));
    EXPECT_FALSE(m.setData(m.index(1, 0), QStringLiteral("buf[2]")));  // unchanged: nothing to do
    ASSERT_TRUE(m.setData(m.index(1, 0), QString()));
    EXPECT_EQ(g_WatchNames[0], (std::vector<std::string>{"count"}));
    EXPECT_EQ(m.rowCount(), 2);
    // Values: hexadecimal by default, dropped when they do not parse or reach the 8-bit limit.
    g_SimRam[0x23] = 5;
    struct Case {
        const char* typed;
        unsigned stored;
    } cases[] = {{"300", 5}, {"zz", 5}, {"100", 5}, {"7F", 0x7F}, {"0x10", 0x10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        m.setData(m.index(0, WatchGridModel::kValueColumn), QString::fromLatin1(c.typed));
        EXPECT_EQ(g_SimRam[0x23] & 0xFFu, c.stored);
        EXPECT_EQ(m.Grid().editState, 0);
    }
    m.SetPageFormat(1);
    m.setData(m.index(0, WatchGridModel::kValueColumn), QStringLiteral("255"));
    EXPECT_EQ(g_SimRam[0x23] & 0xFFu, 255u);
    // The value of the empty row and of a name-only column take nothing.
    EXPECT_FALSE(m.setData(m.index(1, WatchGridModel::kValueColumn), QStringLiteral("1")));
    EXPECT_FALSE(m.setData(m.index(0, WatchGridModel::kValueColumn), QStringLiteral("1"), Qt::DisplayRole));
}

TEST_F(WatchGridModelTest, RowsOpenAndCloseWithTheirTreeLines)
{
    WatchGridModel& m = RegisterPage();
    ASSERT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.data(m.index(1, 0), WatchGridModel::kParentRole).toInt(), 1);  // PFLAG, closed
    EXPECT_EQ(m.data(m.index(0, 0), WatchGridModel::kParentRole).toInt(), 0);
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    m.SetCurrentRow(1);
    ASSERT_TRUE(m.ToggleExpand(-1, 16));
    EXPECT_EQ(reset.count(), 1);
    const int bits = static_cast<int>(g_RegisterItems.size()) - 2;
    ASSERT_GT(bits, 0);
    EXPECT_EQ(m.rowCount(), bits + 3);
    EXPECT_EQ(m.data(m.index(1, 0), WatchGridModel::kParentRole).toInt(), 2);  // open
    // The level-1 line runs from PFLAG's box down to its last bit: on below PFLAG and every bit but the last.
    for (int row = 1; row < bits + 2; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(m.data(m.index(row, 0), WatchGridModel::kDepthRole).toInt(), row == 1 ? 0 : 1);
        const quint64 below = m.data(m.index(row, 0), WatchGridModel::kLinesBelowRole).value<quint64>();
        EXPECT_EQ(below, row < bits + 1 ? quint64{2} : quint64{0});
    }
    // Enter on a row that is no parent is not taken; a click right of the name's start is not taken either.
    m.SetCurrentRow(0);
    EXPECT_FALSE(m.ToggleExpand(-1, 16));
    EXPECT_FALSE(m.ToggleExpand(200, 16));
    m.SetCurrentRow(1);
    ASSERT_TRUE(m.ToggleExpand(-1, 16));
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_EQ(reset.count(), 2);
}

TEST_F(WatchGridModelTest, AStopThatDropsOpenedRowsMakesTheModelStale)
{
    WatchGridModel& m = Model(4);
    Type(m, {"buf"});
    m.SetCurrentRow(0);
    ASSERT_TRUE(m.ToggleExpand(-1, 16));
    EXPECT_EQ(m.rowCount(), 5);
    EXPECT_FALSE(m.Stale());
    g_WatchNames[0][0] = "count";
    DbgRefreshWatchEntries();
    EXPECT_TRUE(m.Stale());
    m.Reload();
    EXPECT_FALSE(m.Stale());
    EXPECT_EQ(m.rowCount(), 2);
}

}  // namespace
