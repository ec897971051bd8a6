// The memory dump's item model without a window: its rows and columns over a page of the test's own and over a
// file's bytes, the texts, colours and group marks of its cells, the address column in the vertical header, the
// resets that a new size, format or scrolling choice brings, and the digits typed over the caret's unit.
#include <gtest/gtest.h>

#include <QColor>
#include <QSignalSpy>

#include <cstdint>
#include <vector>

#include "debugger/ui/mem_dump_model.h"

namespace {

std::vector<uint32_t> g_modelUnits;
std::vector<int> g_modelStates;  // 0 unreadable, 1, 2 changed
int g_modelFormat = kDumpBytes;

void ModelPage(uint32_t index, intptr_t* value, int* code)
{
    switch (*code) {
    case kPageSize:
        *code = static_cast<int>(g_modelUnits.size()) * g_modelFormat / 2;
        *value = g_modelFormat;
        break;
    case kPageRead:
    case kPageReadChecked:
        *value = index < g_modelUnits.size() ? g_modelUnits[index] : 0;
        *code = index < g_modelUnits.size() ? g_modelStates[index] : 0;
        break;
    case kPageWrite:
        if (index < g_modelUnits.size())
            g_modelUnits[index] = static_cast<uint32_t>(*value);
        break;
    default: *code = 0; break;
    }
}

class DumpModel : public ::testing::Test {
protected:
    // A page of n units, each unit's value its index (cut to the unit), all readable; one character is one pixel
    // wide and high.
    void Load(int n, int format = kDumpBytes)
    {
        g_modelFormat = format;
        g_modelUnits.clear();
        g_modelStates.assign(static_cast<size_t>(n), 1);
        for (int i = 0; i < n; ++i)
            g_modelUnits.push_back(static_cast<uint32_t>(i) & (format == kDumpBytes ? 0xFFu : 0xFFFFu));
        model.View().charWidth = 1;
        model.View().lineHeight = 1;
        model.SetCallback(&ModelPage);
        model.ReloadFromSource();
    }
    QString Text(int row, int column) const { return model.data(model.index(row, column)).toString(); }
    QString Address(int row) const { return model.headerData(row, Qt::Vertical).toString(); }

    MemDumpModel model;
};

TEST_F(DumpModel, RowsAndColumnsFollowTheSizeHandling)
{
    Load(256);
    // Nothing shows before the first size.
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    // Forty characters beside a 4-digit address hold 11 units, rounded up to 12 a row with horizontal scrolling.
    model.Resize(40, 10);
    EXPECT_EQ(model.columnCount(), 12);
    EXPECT_EQ(model.rowCount(), 22);  // ceil(256 / 12)
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.SetUseHorzScroll(false);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.columnCount(), 11);
    EXPECT_EQ(model.rowCount(), 24);
    // A taller window keeps the rows and columns; a wider one that fits more units lays the table out anew.
    model.Resize(40, 20);
    EXPECT_EQ(resets.count(), 1);
    model.Resize(5 + 3 * 16, 20);
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(model.columnCount(), 16);
    EXPECT_EQ(model.rowCount(), 16);
    // A table has no children.
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    EXPECT_EQ(model.columnCount(model.index(0, 0)), 0);
}

TEST_F(DumpModel, A64KPageIsOneRowPerSixteenBytesWithFiveDigitAddressesPastIt)
{
    Load(0x10000);
    model.SetUseHorzScroll(false);
    model.Resize(5 + 3 * 16, 30);
    EXPECT_EQ(model.rowCount(), 0x1000);
    EXPECT_EQ(Address(0x0FFF), "FFF0 ");
    EXPECT_EQ(Text(0x0FFF, 15), " FF");
    Load(0x10001);
    model.Resize(6 + 3 * 16, 30);
    EXPECT_EQ(Address(1), "00010 ");
    EXPECT_EQ(model.rowCount(), 0x1001);
    EXPECT_EQ(Text(0x1000, 0), " 00");
    EXPECT_EQ(Text(0x1000, 1), QString()) << "past the space";
}

TEST_F(DumpModel, CellsShowTheUnitsWithTheirChangeColourAndTheGroupMarks)
{
    Load(40);
    model.SetUseHorzScroll(false);
    model.Resize(5 + 3 * 17, 10);  // 17 a row
    g_modelUnits[5] = 0xAB;
    g_modelStates[5] = 2;
    g_modelStates[6] = 0;
    const QColor black(0, 0, 0), red(255, 0, 0);
    const struct {
        int row, column;
        const char* text;
        QColor colour;
    } cells[] = {{0, 0, " 00", black}, {0, 5, " AB", red}, {0, 6, " --", black}, {1, 0, " 11", black},
                 {2, 5, " 27", black}};
    for (const auto& c : cells) {
        EXPECT_EQ(Text(c.row, c.column), c.text) << c.row << "," << c.column;
        EXPECT_EQ(model.data(model.index(c.row, c.column), Qt::ForegroundRole).value<QColor>(), c.colour);
    }
    // The last row ends at unit 39: its further cells are empty and take no edits.
    EXPECT_EQ(Text(2, 6), QString());
    EXPECT_EQ(model.flags(model.index(2, 6)), Qt::NoItemFlags);
    EXPECT_EQ(model.flags(model.index(2, 5)), Qt::ItemIsEnabled | Qt::ItemIsEditable);
    // Marks before every fourth unit of a row, the last row's cells past the space included.
    const std::pair<int, QColor> marks[] = {{4, QColor(224, 224, 128)}, {8, QColor(160, 160, 0)},
                                            {12, QColor(224, 224, 128)}, {16, QColor(128, 64, 0)}};
    for (int row : {0, 2})
        for (const auto& [column, colour] : marks)
            EXPECT_EQ(model.data(model.index(row, column), MemDumpModel::kGroupMarkRole).value<QColor>(), colour)
                << row << "," << column;
    for (int column : {0, 1, 3, 5, 15})
        EXPECT_FALSE(model.data(model.index(0, column), MemDumpModel::kGroupMarkRole).isValid()) << column;
}

TEST_F(DumpModel, TheAddressColumnShowsTheFirstVisibleUnit)
{
    Load(256);
    model.Resize(40, 10);  // 12 a row, 11 shown
    EXPECT_EQ(Address(0), "0000 ");
    EXPECT_EQ(Address(2), "0018 ");
    QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
    model.View().firstUnit = 1;
    model.FirstUnitMoved();
    ASSERT_EQ(headers.count(), 1);
    EXPECT_EQ(headers[0][0].value<Qt::Orientation>(), Qt::Vertical);
    EXPECT_EQ(Address(0), "0001 ");
    EXPECT_EQ(Address(2), "0019 ");
    // The last row holds units 252 to 255: scrolled past them it shows nothing, not even its address or marks.
    model.View().firstUnit = 4;
    EXPECT_EQ(Address(20), "00F4 ");
    EXPECT_EQ(Address(21), QString());
    EXPECT_FALSE(model.data(model.index(21, 4), MemDumpModel::kGroupMarkRole).isValid());
    EXPECT_TRUE(model.data(model.index(20, 4), MemDumpModel::kGroupMarkRole).isValid());
    // No horizontal header.
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal).isValid());
}

TEST_F(DumpModel, TypedDigitsChangeTheCaretsCell)
{
    Load(64);
    model.SetUseHorzScroll(false);
    model.Resize(5 + 3 * 16, 10);
    g_modelUnits[0] = 0x3C;
    model.GoToAddress(0);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(model.TypeChar('7'));
    EXPECT_EQ(g_modelUnits[0], 0x7Cu);
    EXPECT_EQ(Text(0, 0), " 7C");
    EXPECT_TRUE(model.TypeChar('a'));
    EXPECT_EQ(Text(0, 0), " 7A");
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes[1][0].toModelIndex(), model.index(0, 0));
    EXPECT_EQ(model.CaretUnit(), 1);
    // A character that is no digit changes nothing.
    EXPECT_FALSE(model.TypeChar('g'));
    EXPECT_EQ(changes.count(), 2);
    // The last unit of a row goes on to the next row's cell.
    model.GoToAddress(15);
    model.TypeChar('1');
    model.TypeChar('2');
    EXPECT_EQ(Text(0, 15), " 12");
    EXPECT_EQ(model.IndexOfUnit(model.CaretUnit()), model.index(1, 0));
}

TEST_F(DumpModel, AFileShowsItsBytesReadOnlyInEachFormat)
{
    const uint8_t bytes[10] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
    model.View().charWidth = model.View().lineHeight = 1;
    model.SetData(bytes, sizeof bytes);
    model.SetUseHorzScroll(false);
    model.SetFormat(0, kDumpBytes);
    model.Resize(80, 10);
    const struct {
        int format;
        int columns;
        const char* first;
        const char* second;
    } cases[] = {{kDumpShorts, 15, " 0201", " 0403"}, {kDumpLongs, 8, " 04030201", " 08070605"},
                 {kDumpBytes, 25, " 01", " 02"}};
    // Eighty characters beside the address: 25 bytes, 15 words or 8 long words a row.
    for (const auto& c : cases) {
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.SetFormat(0, c.format);
        EXPECT_EQ(resets.count(), 1) << c.format;
        EXPECT_EQ(model.columnCount(), c.columns) << c.format;
        EXPECT_EQ(model.rowCount(), 1) << c.format;
        EXPECT_EQ(Text(0, 0), c.first) << c.format;
        EXPECT_EQ(Text(0, 1), c.second) << c.format;
        EXPECT_EQ(model.flags(model.index(0, 0)), Qt::ItemIsEnabled) << c.format;
        EXPECT_FALSE(model.TypeChar('5'));
    }
}

}  // namespace
