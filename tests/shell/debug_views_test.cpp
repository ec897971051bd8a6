// The Disassembly bar's view and the memory dump view, offscreen: alone over a listing and a page of the test's
// own (keys, wheel, clicks, typed digits and the context menus through their actions), in the program's bars during
// a session after a build (View > Disassembly by Alt+8, the Memory bar's pages), and binary files opened through
// File > Open as read-only dump documents in each format, with a picture of each under the build folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "builder/build_globals.h"
#include "chip/program_image.h"
#include "debugger/disassembly_listing.h"
#include "debugger/mem_dump_doc.h"
#include "debugger/text_view_state.h"
#include "debugger/ui/debug_view_hooks.h"
#include "debugger/ui/disassembly_view.h"
#include "debugger/ui/mem_dump_view.h"
#include "editor/edit_document.h"
#include "platform/command_ids.h"
#include "platform/editor_services.h"
#include "platform/run_state.h"
#include "platform/archive.h"
#include "shell/bar_layout.h"
#include "shell/bar_layout_files.h"
#include "debugger/ui/debug_views.h"
#include "shell/dock_bars.h"
#include "editor/ui/edit_view.h"
#include "shell/main_frame.h"
#include "shell/studio_app.h"
#include "dump_test_page.h"
#include "shell_test_support.h"
#include "sim/sim_state.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

void Picture(QWidget& w, const std::string& name)
{
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(QString::fromStdString(k7test::ShellPictureFolder() + "/" + name)));
}

QAction* MenuAction(QMenu& menu, int id)
{
    for (QAction* a : menu.actions())
        if (a->data().toInt() == id && !a->isSeparator())
            return a;
    return nullptr;
}

std::vector<std::string> MenuTexts(QMenu& menu)
{
    std::vector<std::string> texts;
    for (QAction* a : menu.actions())
        texts.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return texts;
}

// ---- a page of the test's own ---------------------------------------------------------------------------------

std::vector<uint32_t>& g_bytes = k7test::TheDumpTestPage().bytes;

class MemoryPageAlone : public ::testing::Test {
protected:
    void SetUp() override
    {
        k7test::QtApp();
        k7test::TheDumpTestPage().Fill(4096);
        DbgViewHooks() = DebugViewHooks{};
        DbgViewHooks().redrawDebugBars = [this] { ++redraws; };
        view = std::make_unique<MemDump>(&k7test::DumpTestPageData);
        view->resize(420, 200);
        view->show();
        view->ReloadFromSource();
        view->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override { DbgViewHooks() = DebugViewHooks{}; }

    int redraws = 0;
    std::unique_ptr<MemDump> view;
};

TEST_F(MemoryPageAlone, TypedDigitsOverwriteTheUnitAndEveryWindowIsRedrawn)
{
    g_bytes[0] = 0x3C;
    view->GoToAddress(0);
    QTest::keyClicks(view.get(), "7A");
    EXPECT_EQ(g_bytes[0], 0x7Au);
    EXPECT_EQ(k7test::TheDumpTestPage().writes, 2);
    EXPECT_EQ(redraws, 2);
    EXPECT_EQ(view->Model().CaretUnit(), 1);
    // A character that is no digit, and Ctrl with a digit, change nothing.
    QTest::keyClick(view.get(), Qt::Key_Z);
    QTest::keyClick(view.get(), Qt::Key_5, Qt::ControlModifier);
    EXPECT_EQ(k7test::TheDumpTestPage().writes, 2);
    // The arrows move the caret digit by digit; Down goes a row on.
    QTest::keyClick(view.get(), Qt::Key_Right);
    QTest::keyClick(view.get(), Qt::Key_Right);
    QTest::keyClick(view.get(), Qt::Key_Right);
    EXPECT_EQ(view->Model().CaretUnit(), 2);
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(view->View2().currentRow, 1);
    QTest::keyClicks(view.get(), "ff");
    EXPECT_EQ(g_bytes[static_cast<size_t>(view->Model().UnitsPerRow()) + 2], 0xFFu);
    Picture(*view, "memory_page_alone.png");
}

TEST_F(MemoryPageAlone, TheWheelScrollsAndUseHorzScrollIsAMenuChoice)
{
    k7test::Wheel(view->viewport(), -120);
    EXPECT_EQ(view->View2().topRow, QApplication::wheelScrollLines());
    k7test::Wheel(view->viewport(), -120, Qt::ControlModifier);
    EXPECT_EQ(view->View2().topRow, QApplication::wheelScrollLines());
    k7test::Wheel(view->viewport(), 120);
    EXPECT_EQ(view->View2().topRow, 0);

    std::unique_ptr<QMenu> menu(view->CreateContextMenu(view.get()));
    EXPECT_EQ(MenuTexts(*menu), (std::vector<std::string>{"Use HorzScroll", "-", "Docking View", "Hide"}));
    QAction* horz = MenuAction(*menu, kCmdMemUseHorzScroll);
    ASSERT_NE(horz, nullptr);
    EXPECT_TRUE(horz->isChecked());
    const int rounded = view->Model().UnitsPerRow();
    const int fitting = view->View2().unitsPerPage;
    EXPECT_EQ(rounded, MemDumpLayout::RoundUnitsPerRow(fitting));
    horz->trigger();
    EXPECT_FALSE(view->Model().UseHorzScroll());
    EXPECT_EQ(view->Model().UnitsPerRow(), fitting);
    menu.reset(view->CreateContextMenu(view.get()));
    EXPECT_FALSE(MenuAction(*menu, kCmdMemUseHorzScroll)->isChecked());
    // Hide goes to the frame's Memory bar (6).
    int hidden = -1;
    DbgViewHooks().hideBar = [&](int bar) { hidden = bar; };
    MenuAction(*menu, kCmdBarHide)->trigger();
    EXPECT_EQ(hidden, 6);
    // The edit commands stay off while the page has the focus.
    CmdUI ui;
    ui.id = kEditCmdCopy;
    EXPECT_TRUE(view->OnUpdateCommand(ui));
    EXPECT_FALSE(ui.enabled);
}

TEST_F(MemoryPageAlone, ResizingKeepsTheCaretsUnit)
{
    view->GoToAddress(40);
    view->resize(260, 200);
    QApplication::processEvents();
    EXPECT_EQ(view->Model().CaretUnit(), 40);
    view->resize(700, 200);
    QApplication::processEvents();
    EXPECT_EQ(view->Model().CaretUnit(), 40);
}

// The debugging layout keeps the page's horizontal-scroll choice and the listing's code-word choice, one 32-bit
// word each; the other layouts keep nothing of them.
TEST(DebugViewStates, OnlyTheDebuggingLayoutKeepsThem)
{
    k7test::QtApp();
    k7test::BarHostScope host;
    MemDump page(&k7test::DumpTestPageData);
    DisView listing;
    const int modeBefore = g_BarMode;
    for (int mode : {0, 2, 3, 4}) {
        g_BarMode = mode;
        page.Model().SetUseHorzScroll(false);
        listing.State().showCodeWords = 0;
        Archive stored = Archive::ForStoring();
        EXPECT_EQ(DbgSerializeMemDumpState(&page, stored), 1);
        EXPECT_EQ(DbgSerializeDisViewState(&listing, stored), 1);
        const std::string want = mode == 4 ? std::string(8, '\0') : std::string();
        EXPECT_EQ(stored.bytes(), want) << mode;
        Archive other = Archive::ForStoring();
        other << std::int32_t{1} << std::int32_t{2};
        Archive loading = Archive::ForLoading(other.bytes());
        EXPECT_EQ(DbgSerializeMemDumpState(&page, loading), 1);
        EXPECT_EQ(DbgSerializeDisViewState(&listing, loading), 1);
        EXPECT_EQ(page.Model().UseHorzScroll(), mode == 4) << mode;
        EXPECT_EQ(listing.State().showCodeWords, mode == 4 ? 2 : 0) << mode;
    }
    g_BarMode = modeBefore;
}

// ---- the listing's view alone ---------------------------------------------------------------------------------

class ListingViewAlone : public ::testing::Test {
protected:
    void SetUp() override
    {
        k7test::QtApp();
        ASSERT_TRUE(ImgImageReady() || ImgAllocateImage());
        dir_ = MakeTempDir();
        std::string text;
        for (int i = 1; i <= 30; ++i)
            text += "\tNOP\t; line " + std::to_string(i) + "\n";
        WriteFileBytes(dir_ + "/main.asm", text);
        ASSERT_TRUE(DbgLoadListingSources(g_DisListing, {dir_ + "/main.asm"}));
        // The image's records: one instruction on each of the 30 lines, then 10 empty words.
        saved_.assign(g_SourceRecords, g_SourceRecords + 40);
        for (int a = 0; a < 40; ++a)
            g_SourceRecords[a].Clear();
        for (int a = 0; a < 30; ++a)
            g_SourceRecords[a].Set(0, static_cast<uint32_t>(a + 1));
        DbgBuildListingRows(g_DisListing, g_SourceRecords, 40);
        g_DisListing.built = true;
        savedOk_ = g_LastBuildOk;
        g_LastBuildOk = 1;
        savedPc_ = g_SimCpu.pc;
        g_SimCpu.pc = 3;
        DbgViewHooks() = DebugViewHooks{};
        editorBefore_ = SetIdeEditorServices(&editor);
        view = std::make_unique<DisView>();
        view->resize(500, 10 * view->State().lineHeight + view->horizontalScrollBar()->sizeHint().height() + 4);
        view->show();
        view->Relayout();
        view->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        view.reset();  // frees the listing
        std::copy(saved_.begin(), saved_.end(), g_SourceRecords);
        SetIdeEditorServices(editorBefore_);
        DbgViewHooks() = DebugViewHooks{};
        g_LastBuildOk = savedOk_;
        g_SimCpu.pc = savedPc_;
    }

    std::string dir_;
    std::vector<AddressSourceRecord> saved_;
    int savedOk_ = 0;
    uint32_t savedPc_ = 0;
    HeadlessEditor editor;
    IdeEditorServices* editorBefore_ = nullptr;
    std::unique_ptr<DisView> view;
};

TEST_F(ListingViewAlone, KeysMoveTheFreeCaretAndShowItsPosition)
{
    std::vector<std::pair<int, int>> shown;
    DbgViewHooks().showCaretPosition = [&](int column, int line) { shown.push_back({column, line}); };
    const int rows = static_cast<int>(g_DisListing.rows.size());
    ASSERT_EQ(rows, 1 + 30 + 30 + 1);  // the header, a source row and an instruction per line, the empty run
    QTest::keyClick(view.get(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view->State().caretRow, rows - 1);
    EXPECT_EQ(view->State().caretColumn, 1024);
    EXPECT_EQ(view->verticalScrollBar()->value(), view->State().topRow);
    EXPECT_EQ(view->State().topRow, rows - view->State().pageRows);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), std::make_pair(1024, rows - 1));
    QTest::keyClick(view.get(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view->State().caretRow, 0);
    EXPECT_EQ(view->State().topRow, 0);
    QTest::keyClick(view.get(), Qt::Key_Down);
    QTest::keyClick(view.get(), Qt::Key_Right);
    EXPECT_EQ(shown.back(), std::make_pair(1, 1));
    QTest::keyClick(view.get(), Qt::Key_PageDown);
    EXPECT_EQ(view->State().caretRow, 1 + view->State().pageRows - 1);
    // A click puts the caret on the row and column under the mouse.
    const DisViewState& s = view->State();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(s.marginWidth + 3 * s.charWidth + 1, 2 * s.lineHeight + 1));
    EXPECT_EQ(s.caretRow, s.topRow + 2);
    EXPECT_EQ(s.caretColumn, 3);
}

TEST_F(ListingViewAlone, TheNextStatementArrowShowsOnlyWhileTheTargetStands)
{
    // In a debug session the PC (3) is the instruction of line 4, row 8: its margin holds the yellow arrow.
    const int sessionBefore = g_DebugSessionOpen.load();
    g_DebugSessionOpen = 1;
    const DisViewState& s = view->State();
    ASSERT_EQ(s.topRow, 0);
    ASSERT_GT(s.pageRows, 8);
    const QRect margin(0, 8 * s.lineHeight, s.marginWidth, s.lineHeight);
    auto arrowShown = [&] {
        const QImage image = view->viewport()->grab().toImage();
        return k7test::AnyPixel(image, margin, [](QColor c) { return c == QColor(255, 255, 0); });
    };
    EXPECT_TRUE(arrowShown());
    EXPECT_FALSE(k7test::AnyPixel(view->viewport()->grab().toImage(), QRect(0, 6 * s.lineHeight, s.marginWidth, s.lineHeight),
                                  [](QColor c) { return c == QColor(255, 255, 0); }));
    g_TargetBusy = 1;
    EXPECT_FALSE(arrowShown());
    g_TargetBusy = 0;
    EXPECT_TRUE(arrowShown());
    // Without a session there is no next statement.
    g_DebugSessionOpen = 0;
    EXPECT_FALSE(arrowShown());
    g_DebugSessionOpen = sessionBefore;
}

TEST_F(ListingViewAlone, TheWheelStopsAtTheLastPage)
{
    for (int i = 0; i < 40; ++i)
        k7test::Wheel(view->viewport(), -120);
    EXPECT_EQ(view->State().topRow, view->State().LastTopRow());
    EXPECT_EQ(view->verticalScrollBar()->value(), view->State().topRow);
    k7test::Wheel(view->viewport(), 120, Qt::ShiftModifier);
    EXPECT_EQ(view->State().topRow, view->State().LastTopRow());
}

TEST_F(ListingViewAlone, TheContextMenuGoesToSourceShowsTheNextStatementAndTogglesCodeWords)
{
    std::unique_ptr<QMenu> menu(view->CreateContextMenu(view.get()));
    EXPECT_EQ(MenuTexts(*menu), (std::vector<std::string>{"Go To Source", "Show Next Statement", "-", "Code Words",
                                                           "-", "Docking View", "Hide"}));
    // The caret on the instruction of line 5 (rows: header, then source and instruction by turns).
    view->State().caretRow = 10;
    MenuAction(*menu, kCmdDisGoToSource)->trigger();
    ASSERT_EQ(editor.shownPositions.size(), 1u);
    EXPECT_EQ(editor.shownPositions[0].line, 5u);
    // A source row shows its own line.
    view->State().caretRow = 3;
    MenuAction(*menu, kCmdDisGoToSource)->trigger();
    ASSERT_EQ(editor.shownPositions.size(), 2u);
    EXPECT_EQ(editor.shownPositions[1].line, 2u);
    // The file header does nothing.
    view->State().caretRow = 0;
    MenuAction(*menu, kCmdDisGoToSource)->trigger();
    EXPECT_EQ(editor.shownPositions.size(), 2u);
    // The next statement: the PC's line and the caret on its instruction.
    MenuAction(*menu, kCmdDisShowNextStatement)->trigger();
    ASSERT_EQ(editor.shownPositions.size(), 3u);
    EXPECT_EQ(editor.shownPositions[2].line, 4u);
    EXPECT_EQ(view->State().caretRow, 8);
    // Code words: checked, then hidden.
    QAction* words = MenuAction(*menu, kCmdDisCodeWords);
    EXPECT_TRUE(words->isChecked());
    Picture(*view, "disassembly_alone_code_words.png");
    words->trigger();
    EXPECT_EQ(view->State().showCodeWords, 0);
    menu.reset(view->CreateContextMenu(view.get()));
    EXPECT_FALSE(MenuAction(*menu, kCmdDisCodeWords)->isChecked());
    Picture(*view, "disassembly_alone.png");
    // Hide: the bar off (8) and the view no longer the remembered one.
    DbgShowDisassemblyAtPc(view.get());
    ASSERT_EQ(DbgRememberedDisassemblyView(), view.get());
    int hidden = -1;
    DbgViewHooks().hideBar = [&](int bar) { hidden = bar; };
    MenuAction(*menu, kCmdBarHide)->trigger();
    EXPECT_EQ(hidden, 8);
    EXPECT_EQ(DbgRememberedDisassemblyView(), nullptr);
}

// ---- in the program -------------------------------------------------------------------------------------------

class DebugViewsInTheWindow : public k7test::ProgramWindowTest {
protected:
    void SetUp() override
    {
        ProgramWindowTest::SetUp();
        for (const char* name : {"DEMO7077.ASM", "DEMODEFS.INC"})
            fs::copy_file(std::string(K7_SOURCE_DIR "/examples/") + name, Work(name));
    }
    void TearDown() override
    {
        g_DebugSessionOpen = 0;
        ProgramWindowTest::TearDown();
        g_BarMode = 0;
    }
    QAction* Item(int id)
    {
        QAction* action = Frame().ActionFor(id);
        if (action)
            if (auto* menu = qobject_cast<QMenu*>(action->parent()))
                Frame().UpdateMenuItems(menu);
        return action;
    }
    // File > Open with the file chosen in its dialog.
    void OpenThroughTheMenu(const std::string& path)
    {
        k7test::DialogAnswerer answerer([&](QWidget* w) {
            auto* dialog = dynamic_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            dialog->selectFile(QString::fromStdString(path));
            static_cast<QDialog*>(dialog)->accept();
        });
        QAction* open = Item(kCmdFileOpen);
        ASSERT_NE(open, nullptr);
        ASSERT_TRUE(open->isEnabled());
        open->trigger();
        QApplication::processEvents();
    }
    MemDump* ActiveDump()
    {
        QMdiSubWindow* sub = Frame().MdiArea()->activeSubWindow();
        return sub ? qobject_cast<MemDump*>(sub->widget()) : nullptr;
    }
};

TEST_F(DebugViewsInTheWindow, AltEightShowsTheListingOfTheBuildAndTheMemoryPagesShowTheTarget)
{
    Start({Work("DEMO7077.ASM")});
    CMEditView* source = ActiveView();
    ASSERT_NE(source, nullptr);
    source->setFocus();
    QTest::keyClick(source, Qt::Key_F7);
    QApplication::processEvents();
    ASSERT_EQ(g_LastBuildOk, 1);

    g_DebugSessionOpen = 1;
    UiSetBarMode(4);
    QApplication::processEvents();
    if (!g_DisassemblyBar->isHidden())
        QTest::keyClick(&Frame(), Qt::Key_8, Qt::AltModifier);
    ASSERT_TRUE(g_DisassemblyBar->isHidden());
    QTest::keyClick(&Frame(), Qt::Key_8, Qt::AltModifier);
    QApplication::processEvents();
    ASSERT_FALSE(g_DisassemblyBar->isHidden());
    auto* dis = qobject_cast<DisView*>(g_DisassemblyBar->GetContentWindow());
    ASSERT_NE(dis, nullptr);
    EXPECT_EQ(DbgRememberedDisassemblyView(), dis);
    ASSERT_FALSE(g_DisListing.rows.empty());
    EXPECT_EQ(g_DisListing.rows[0].kind, kListingFileHeader);
    // The caret on the PC's instruction.
    const ListingRow& at = g_DisListing.rows[static_cast<size_t>(dis->State().caretRow)];
    EXPECT_EQ(at.kind, kListingInstruction);
    EXPECT_GE(at.b, static_cast<int32_t>(g_SimCpu.pc));

    // The Memory bar's pages: RAM 1 in bytes, ROM in code words.
    if (g_MemoryBar->isHidden())
        QTest::keyClick(&Frame(), Qt::Key_6, Qt::AltModifier);
    ASSERT_FALSE(g_MemoryBar->isHidden());
    auto* ram = qobject_cast<MemDump*>(g_MemoryBar->GetPageView(0));
    ASSERT_NE(ram, nullptr);
    EXPECT_GT(ram->Model().UnitCount(), 0);
    EXPECT_EQ(ram->Model().UnitDigits(), kDumpBytes);
    const int romTab = g_MemoryBar->ShownPageCount() - 1;
    auto* rom = qobject_cast<MemDump*>(g_MemoryBar->GetPageView(romTab));
    ASSERT_NE(rom, nullptr);
    EXPECT_EQ(rom->Model().UnitDigits(), kDumpShorts);
    EXPECT_EQ(g_MemoryBar->Tabs()->tabText(romTab), "ROM");
    QApplication::processEvents();
    Picture(Frame(), "debug_views_session.png");
    Picture(*g_DisassemblyBar, "disassembly_bar.png");
    Picture(*g_MemoryBar, "memory_bar.png");

    // While a memory page has the focus the edit commands are its own and off: the Edit menu's items are disabled
    // and Ctrl+C leaves the clipboard alone, though the source window behind has all its text selected.
    source->setFocus();
    QTest::keyClick(source, Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(Frame().UpdateCommand(kEditCmdCopy).enabled);
    QApplication::clipboard()->setText("before");
    ram->setFocus();
    QApplication::processEvents();
    for (int id : {kEditCmdCopy, kEditCmdCut, kEditCmdPaste, kEditCmdUndo}) {
        EXPECT_FALSE(Frame().UpdateCommand(id).enabled) << id;
        if (QAction* item = Item(id)) {
            EXPECT_FALSE(item->isEnabled()) << id;
        }
    }
    QTest::keyClick(ram, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    // Docking View is ticked in both bars' menus: they are docked in the frame.
    std::unique_ptr<QMenu> ramMenu(ram->CreateContextMenu(ram));
    EXPECT_TRUE(MenuAction(*ramMenu, kCmdBarDockingView)->isChecked());
    std::unique_ptr<QMenu> disMenu(dis->CreateContextMenu(dis));
    EXPECT_TRUE(MenuAction(*disMenu, kCmdBarDockingView)->isChecked());
    // Use HorzScroll reaches the page with the focus through the frame's routing as well.
    ram->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(ram->Model().UseHorzScroll());
    EXPECT_TRUE(Frame().UpdateCommand(kCmdMemUseHorzScroll).checked);
    EXPECT_TRUE(Frame().ExecuteCommand(kCmdMemUseHorzScroll));
    EXPECT_FALSE(ram->Model().UseHorzScroll());
    EXPECT_FALSE(Frame().UpdateCommand(kCmdMemUseHorzScroll).checked);
    // The page's Hide turns the Memory bar off.
    std::unique_ptr<QMenu> pageMenu(ram->CreateContextMenu(ram));
    MenuAction(*pageMenu, kCmdBarHide)->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(g_MemoryBar->isHidden());

    // Alt+8 again hides the bar.
    QTest::keyClick(&Frame(), Qt::Key_8, Qt::AltModifier);
    EXPECT_TRUE(g_DisassemblyBar->isHidden());
}

TEST_F(DebugViewsInTheWindow, ABinaryFileOpensReadOnlyInEachFormatAndBackAsText)
{
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes.push_back(static_cast<char>(i * 7));
    const std::string path = Work("DUMP.BIN");
    WriteFileBytes(path, bytes);
    Start();
    OpenThroughTheMenu(path);
    MemDump* dump = ActiveDump();
    ASSERT_NE(dump, nullptr);
    ASSERT_NE(dump->Document(), nullptr);
    EXPECT_EQ(dump->Document()->Size(), 100u);
    EXPECT_EQ(dump->parentWidget()->windowTitle(), "DUMP.BIN");
    EXPECT_EQ(dump->Model().UnitDigits(), kDumpBytes);
    dump->setFocus();
    QApplication::processEvents();

    // Save and Save As are off for it, through their items and keys; typing changes nothing.
    for (int id : {kCmdFileSave, kCmdFileSaveAs}) {
        EXPECT_FALSE(Frame().UpdateCommand(id).enabled) << id;
        if (QAction* item = Item(id)) {
            EXPECT_FALSE(item->isEnabled()) << id;
        }
    }
    QTest::keyClick(dump, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClicks(dump, "12");
    EXPECT_EQ(ReadFileBytes(path), bytes);

    // The formats through the context menu, each checked while it is in force.
    struct Format {
        int id;
        int digits;
        const char* picture;
    } formats[] = {{kCmdDumpShortFormat, kDumpShorts, "bin_short_format.png"},
                   {kCmdDumpLongFormat, kDumpLongs, "bin_long_format.png"},
                   {kCmdDumpByteFormat, kDumpBytes, "bin_byte_format.png"}};
    for (const Format& f : formats) {
        std::unique_ptr<QMenu> menu(dump->CreateContextMenu(dump));
        EXPECT_EQ(MenuTexts(*menu), (std::vector<std::string>{"Byte Format", "Short Hex Format", "Long Hex Format",
                                                               "-", "Display by text format"}));
        MenuAction(*menu, f.id)->trigger();
        EXPECT_EQ(dump->Model().UnitDigits(), f.digits);
        EXPECT_EQ(dump->Model().UnitCount(), 100 / (f.digits / 2));
        menu.reset(dump->CreateContextMenu(dump));
        EXPECT_TRUE(MenuAction(*menu, f.id)->isChecked());
        Picture(*dump->parentWidget(), f.picture);
    }
    // The first row in words: little-endian.
    std::unique_ptr<QMenu> menu(dump->CreateContextMenu(dump));
    MenuAction(*menu, kCmdDumpShortFormat)->trigger();
    const MemDumpModel& model = dump->Model();
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), " 0700");
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), " 150E");

    // Display by text format: the editor in the dump's place, the dump closed.
    QMdiSubWindow* dumpFrame = Frame().MdiArea()->activeSubWindow();
    dumpFrame->showNormal();
    dumpFrame->setGeometry(10, 20, 300, 200);
    QApplication::processEvents();
    menu.reset(dump->CreateContextMenu(dump));
    MenuAction(*menu, kCmdDumpTextFormat)->trigger();
    QApplication::processEvents();
    CMEditView* text = ActiveView();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Document()->path(), path);
    const QList<QMdiSubWindow*> windows = Frame().MdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 1);
    if (!windows[0]->isMaximized() && !windows[0]->isMinimized()) {
        EXPECT_EQ(windows[0]->geometry(), QRect(10, 20, 300, 200));
    }
}

TEST_F(DebugViewsInTheWindow, ABinaryFileThatCannotBeReadDoesNotOpen)
{
    const std::string folder = Work("FOLDER.BIN");
    fs::create_directory(folder);
    Start();
    k7test::ScriptedBoxes boxes;
    EXPECT_FALSE(app->OpenDocumentFile(folder));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Can't open the file " + folder);
    EXPECT_TRUE(Frame().MdiArea()->subWindowList().isEmpty());
    // The same file opened twice shows one window.
    WriteFileBytes(Work("TWICE.bin"), "ab");
    EXPECT_TRUE(app->OpenDocumentFile(Work("TWICE.bin")));
    EXPECT_TRUE(app->OpenDocumentFile(Work("TWICE.bin")));
    EXPECT_EQ(Frame().MdiArea()->subWindowList().size(), 1);
    EXPECT_NE(ActiveDump(), nullptr);
}

}  // namespace
