// The editor document: loading and saving byte for byte, protected sources, the modified state and title, the
// undo ring and the reload of files changed on disk.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <thread>

#include "editor/document_list.h"
#include "editor/edit_document.h"
#include "editor/password.h"
#include "editor_fixture.h"
#include "platform/editor_services.h"
#include "platform/ide_settings.h"
#include "platform/run_state.h"

namespace {

// Reads four bytes from offset at, lowest first, so 04 FE 02 01 gives 0x0102FE04. The caller must
// make sure that at + 3 lies inside the string.
uint32_t Le32(const std::string& b, size_t at)
{
    // Each char goes through uint8_t first, because a signed char of 0x80 or more would spread its
    // sign over the higher bytes. The top byte is widened to uint32_t before the shift, so that it
    // cannot shift into the sign bit of an int.
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
           static_cast<uint8_t>(b[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// The body of a protected file, deciphered with the key from its header as the format defines it.
std::string Decipher(const std::string& file)
{
    // A and B count only through their XOR: any pair with the same XOR gives the same check value
    // and therefore the same key.
    const uint32_t check = Le32(file, 8) ^ Le32(file, 12);
    uint8_t key[32];
    for (int i = 0; i < 8; ++i) {
        // Each of the eight material words at offsets 16 to 47 is XORed with the check value and
        // gives four key bytes, lowest first; word 1 at offset 20 fills key[4] to key[7].
        const uint32_t k = Le32(file, 16 + 4 * i) ^ check;
        for (int j = 0; j < 4; ++j)
            key[4 * i + j] = static_cast<uint8_t>(k >> (8 * j));
    }
    // The header takes 48 bytes, so a file of exactly that length has an empty body. A shorter one
    // would make substr throw, so callers pass whole headers.
    std::string body = file.substr(48);
    for (size_t i = 0; i < body.size(); ++i) {
        // The keystream runs on the position in the file, not in the body. The first body byte has
        // p = 48, so it is XORed with key[48 & 31] = key[16] and with 48 >> 1 = 24.
        const uint64_t p = 48 + i;
        body[i] = static_cast<char>(static_cast<uint8_t>(body[i]) ^ key[p & 31] ^ static_cast<uint8_t>(p >> 1));
    }
    return body;
}

// A protected file made by hand: magic, guard, A, B, material, then the body through the keystream.
std::string MakeProtected(uint32_t a, uint32_t b, const std::string& body)
{
    // The header starts as 48 zero bytes and the fields are then written over it, lowest byte
    // first, in the order that Le32 reads.
    std::string file(48, '\0');
    auto put = [&](size_t at, uint32_t v) {
        for (int j = 0; j < 4; ++j)
            file[at + j] = static_cast<char>(v >> (8 * j));
    };
    put(0, 0x0102FE04u);
    put(8, a);
    put(12, b);
    // The material only has to be fixed and varied: byte 16 becomes 16 * 7 + 3 = 115, and larger
    // values wrap to their low eight bits.
    for (int i = 16; i < 48; ++i)
        file[i] = static_cast<char>(i * 7 + 3);
    // The guard is the complement of the material word at offset 28, so it can be written only
    // after the material has been filled in.
    put(4, ~Le32(file, 28));
    // Encipher by the same formula: XOR is its own inverse.
    const std::string scrambled = Decipher(file + body).substr(0);
    // Decipher returns only the body, so the header is put in front of it again. With an empty
    // body the result is the bare 48-byte header.
    return file + scrambled;
}

// Sets the access and modification times to the same whole second. The reload tests use fixed
// times far enough apart that they don't depend on how fast the test runs or how finely the file
// system keeps time.
void SetFileTime(const std::string& path, int64_t seconds)
{
    struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0);
}

// ---- password hash ----------------------------------------------------------------------------------------------

struct HashCase {
    const char* name;
    std::string password;
    // The value EditHashPassword must return; a protected file holds it as A ^ B.
    uint32_t hash;
};

// Two results are reserved. All ones is the hash of the empty password and 0 is what equal header
// words give, so passwords that would hash to these get a substitute. "\xff" sign-extends to all
// ones and becomes 0x55AA4567. The zero byte is built with a length, since a plain "\0" literal
// would make an empty string.
const HashCase kHashCases[] = {
    {"EmptyMeansNoPassword", "", 0xFFFFFFFFu},
    {"OneByte", "A", 0x41u},
    {"LastByteIsShiftedLeast", "AB", 0x4142u},
    {"FifthByteFoldsBack", "ABCDE", 0x42434443u},
    {"BytesAreSigned", "\x80", 0xFFFFFF80u},
    {"AllOnesIsReplaced", "\xff", 0x55AA4567u},
    {"ZeroIsReplaced", std::string(1, '\0'), 0xAA550123u},
    {"CaseMatters", "Secret", 0x6372C378u},
    {"CaseMattersLower", "secret", 0x63728378u},
};

class PasswordHashTest : public ::testing::TestWithParam<HashCase> {};

TEST_P(PasswordHashTest, Hash)
{
    EXPECT_EQ(EditHashPassword(GetParam().password), GetParam().hash);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PasswordHashTest, ::testing::ValuesIn(kHashCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- plain files ------------------------------------------------------------------------------------------------

struct RoundTripCase {
    const char* name;
    std::string file;
    // The lines expected after loading, without their line ends. An empty file still has one empty
    // line, as does a file holding just one line end; the two differ only in what is saved.
    std::vector<std::string> lines;
    // The bytes expected after an unedited save. They differ from the input only in the two mixed
    // cases: "A\nB\rC\r\n" comes back as "A\nB\nC\n", because the first line end is used
    // throughout.
    std::string saved;
};

// A plain file is written back with the line ends it was read with: LF stays LF, CR LF stays CR LF, and the last
// line ends as it did.
const RoundTripCase kRoundTrips[] = {
    {"FinalCrLfIsKept", "A\r\nB\r\n", {"A", "B"}, "A\r\nB\r\n"},
    {"NoFinalLineEnd", "A\r\nB", {"A", "B"}, "A\r\nB"},
    {"LfFile", "A\nB\n", {"A", "B"}, "A\nB\n"},
    {"LfFileWithoutFinalLineEnd", "A\nB", {"A", "B"}, "A\nB"},
    {"CrFile", "A\rB\r", {"A", "B"}, "A\rB\r"},
    {"EmptyLastLineGetsItsLineEnd", "A\r\n\r\n", {"A", ""}, "A\r\n\r\n"},
    {"EmptyLastLineOfAnLfFile", "A\n\n", {"A", ""}, "A\n\n"},
    {"EmptyFileStaysEmpty", "", {""}, ""},
    {"OnlyCrLf", "\r\n", {""}, "\r\n"},
    {"OnlyLf", "\n", {""}, "\n"},
    {"MixedLineEndsTakeTheFirst", "A\nB\rC\r\n", {"A", "B", "C"}, "A\nB\nC\n"},
    {"MixedLineEndsTakeTheFirstCrLf", "A\r\nB\nC", {"A", "B", "C"}, "A\r\nB\r\nC"},
    {"TabsAndHighBytesStay", "\tX\xfe\xff\r\n", {"\tX\xfe\xff"}, "\tX\xfe\xff\r\n"},
};

// Takes the temporary folder and the recorded message boxes from EditorTest and adds the case as
// parameter.
class DocumentRoundTripTest : public EditorTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(DocumentRoundTripTest, OpenAndSave)
{
    const RoundTripCase& c = GetParam();
    const std::string path = dir.File("x.asm");
    WriteFileBytes(path, c.file);
    CMEditDoc doc;
    ASSERT_TRUE(doc.Open(path));
    EXPECT_EQ(TextsOf(doc.lines()), c.lines);
    // Opening a file sets the tab width to 8 even when the file has no tabs.
    EXPECT_EQ(doc.tabWidth(), 8);
    ASSERT_TRUE(doc.DoFileSave());
    EXPECT_EQ(ReadFileBytes(path), c.saved);
    // What was saved loads back as the same lines.
    CMEditDoc again;
    ASSERT_TRUE(again.Open(path));
    EXPECT_EQ(TextsOf(again.lines()), c.lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, DocumentRoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorTest, OpenMeasuresAndNumbersTheLines)
{
    const std::string path = dir.File("m.asm");
    // The text covers a tab at the start, a block comment that runs over a line end, and a last
    // line without a line end.
    WriteFileBytes(path, "\tNOP\r\n/* a\r\nb */\r\nc");
    CMEditDoc doc;
    ASSERT_TRUE(doc.Open(path));
    std::vector<int> widths, numbers;
    std::vector<uint32_t> states;
    for (const LineRecord& l : doc.lines()) {
        widths.push_back(l.width);
        numbers.push_back(l.number);
        states.push_back(l.state);
    }
    // Widths are columns, not bytes: the tab reaches column 8 and NOP adds three, which makes 11.
    EXPECT_EQ(widths, (std::vector<int>{11, 4, 4, 1}));
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4}));
    // The state describes how a line begins. The second line opens the comment but starts outside
    // it, so it has 0; only the third starts inside.
    EXPECT_EQ(states, (std::vector<uint32_t>{0, 0, kLineInBlockComment, 0}));
    // The next number is one past the last line, ready for a line to be added.
    EXPECT_EQ(doc.nextLineNumber(), 5);
    EXPECT_EQ(doc.shownTitle(), "m.asm");
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(EditorTest, MissingFileIsReported)
{
    CMEditDoc doc;
    const std::string path = dir.File("none.asm");
    EXPECT_FALSE(doc.Open(path));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Can't open the file " + path);
    EXPECT_EQ(boxes.types[0], kMbIconQuestion);
}

TEST_F(EditorTest, BinaryFileAndHugeLineOpenAndSaveWhole)
{
    std::string binary;
    // As 31 is odd, i * 31 % 256 runs through all 256 byte values, zero included, sixteen times in
    // 4096 steps. CR and LF are replaced by 'x', since either would split the data into more
    // lines.
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>(i * 31 % 256 == '\r' || i * 31 % 256 == '\n' ? 'x' : i * 31 % 256);
    const std::string hugeLine(10 * 1024 * 1024, 'q');
    const std::string path = dir.File("bin.asm");
    WriteFileBytes(path, binary + "\r\n" + hugeLine);
    CMEditDoc doc;
    ASSERT_TRUE(doc.Open(path));
    ASSERT_EQ(doc.lines().size(), 2u);
    // The line has no tabs, so its width equals its length in bytes; ten million columns must fit
    // the width field uncut.
    EXPECT_EQ(doc.lines().back().width, static_cast<int>(hugeLine.size()));
    ASSERT_TRUE(doc.DoFileSave());
    EXPECT_EQ(ReadFileBytes(path), binary + "\r\n" + hugeLine);
}

TEST_F(EditorTest, NewDocumentIsOneEmptyLine)
{
    CMEditDoc doc;
    // The tab width stays 0 until the document is opened or started with OnNewDocument.
    EXPECT_EQ(doc.tabWidth(), 0);
    // The title is given before OnNewDocument, which has to keep it.
    doc.SetTitle("Untitled1");
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(TextsOf(doc.lines()), (std::vector<std::string>{""}));
    EXPECT_EQ(doc.tabWidth(), 8);
    // A document that belongs to no project has the index -1.
    EXPECT_EQ(doc.projectIndex(), -1);
    EXPECT_EQ(doc.shownTitle(), "Untitled1");
    // Saving it asks for a name; the chosen one becomes its path and title.
    host.saveNames = {dir.File("new.asm")};
    ASSERT_TRUE(doc.DoFileSave());
    // A new document's single empty line is saved with an LF, unlike an empty file that was
    // opened, which is written back with no bytes at all.
    EXPECT_EQ(ReadFileBytes(dir.File("new.asm")), "\n");
    EXPECT_EQ(doc.path(), dir.File("new.asm"));
    EXPECT_EQ(doc.shownTitle(), "new.asm");
    // The saved name goes to the recent file list.
    EXPECT_EQ(host.savedNames, std::vector<std::string>{dir.File("new.asm")});
}

// ---- modified state, title and undo -----------------------------------------------------------------------------

TEST_F(EditorTest, EditUndoRedoMoveTheModifiedStateAndTitle)
{
    const std::string path = dir.File("u.asm");
    WriteFileBytes(path, "A");
    CMEditDoc doc;
    ASSERT_TRUE(doc.Open(path));
    // The text goes into the current record before PushUndo closes it. Undo and Redo later hand
    // this same record to their callback, which is why "x" turns up in both entries of applied.
    doc.CurrentUndoRecord().text = "x";
    doc.PushUndo(kUndoTypedWord, 1, 0);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.shownTitle(), "u.asm *");
    EXPECT_EQ(g_ModifiedDocCount, 1);
    // The first edit also raises the counter of breakpoint invalidations, although this document
    // is in no project.
    EXPECT_EQ(g_BreakpointsUnbound.load(), 1);
    std::vector<std::string> applied;
    ASSERT_TRUE(doc.Undo([&](const UndoRecord& r, bool undo) { applied.push_back((undo ? "-" : "+") + r.text); }));
    // The modified state follows the undo position: undoing returns to the record of the saved
    // state, so the mark, the title and the count all go back.
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.shownTitle(), "u.asm");
    EXPECT_EQ(g_ModifiedDocCount, 0);
    EXPECT_FALSE(doc.Undo(nullptr));  // nothing older
    ASSERT_TRUE(doc.Redo([&](const UndoRecord& r, bool undo) { applied.push_back((undo ? "-" : "+") + r.text); }));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_FALSE(doc.Redo(nullptr));  // nothing newer
    EXPECT_EQ(applied, (std::vector<std::string>{"-x", "+x"}));
    // Saving clears the mark and the count.
    ASSERT_TRUE(doc.DoFileSave());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.shownTitle(), "u.asm");
    EXPECT_EQ(g_ModifiedDocCount, 0);
    // A save moves the saved position to the current one, so from here on an undo would make the
    // document modified.
    EXPECT_EQ(doc.undoSaved(), doc.undoCurrent());
}

TEST_F(EditorTest, AfterTheRingWrapsTheSavedStateIsLost)
{
    CMEditDoc doc;
    doc.OnNewDocument();
    // One record of the ring is always the current one, so capacity - 1 steps fit before anything
    // is overwritten. Record 0, the saved state, is still there after this loop.
    for (int i = 0; i < CMEditDoc::kUndoCapacity - 1; ++i)
        doc.PushUndo(kUndoTypedOther, i, 0);
    EXPECT_EQ(doc.undoSaved(), 0);
    // The 1024th step overwrites the record of the saved state.
    doc.PushUndo(kUndoTypedOther, 0, 0);
    // -1 matches no position in the ring, so no undo or redo can make the document look saved
    // again.
    EXPECT_EQ(doc.undoSaved(), -1);
    EXPECT_EQ(doc.undoFirst(), 1);  // the oldest step was lost
    int undone = 0;
    // Undo accepts a null callback and still moves one step back, returning false once the oldest
    // kept record is reached.
    while (doc.Undo(nullptr))
        ++undone;
    EXPECT_EQ(undone, CMEditDoc::kUndoCapacity - 1);
    EXPECT_TRUE(doc.IsModified());  // stays modified until saved
    EXPECT_EQ(g_ModifiedDocCount, 1);
}

TEST_F(EditorTest, ProjectDocumentsCountForTheBuild)
{
    const std::string path = dir.File("p.asm");
    WriteFileBytes(path, "A");
    // The index has to be known to the host before Open, which looks the path up there.
    host.projectIndexes[path] = 2;
    CMEditDoc doc;
    ASSERT_TRUE(doc.Open(path));
    EXPECT_EQ(doc.projectIndex(), 2);
    doc.PushUndo(kUndoTypedOther, 0, 0);
    EXPECT_EQ(g_SourcesEdited, 1);
    EXPECT_EQ(g_BreakpointsUnbound.load(), 2);
    // Cleared by hand so that the next check shows the save setting it again, not the value left
    // by the edit.
    g_SourcesEdited = 0;
    ASSERT_TRUE(doc.DoFileSave());
    EXPECT_EQ(g_SourcesEdited, 1);
    EXPECT_EQ(g_ModifiedDocCount, 0);
    // Saving an unmodified project document counts as a saved edit.
    ASSERT_TRUE(doc.DoFileSave());
    EXPECT_EQ(g_SavedEditCount, 1);
    EXPECT_EQ(g_BreakpointsUnbound.load(), 3);
    doc.PushUndo(kUndoTypedOther, 0, 0);
    // Closing with an unsaved edit has to take the document out of the modified count, or the
    // count would stay too high for the rest of the session.
    doc.OnCloseDocument();
    EXPECT_EQ(g_ModifiedDocCount, 0);
    EXPECT_EQ(g_BreakpointsUnbound.load(), 4);
}

// ---- protected sources ------------------------------------------------------------------------------------------

TEST_F(EditorTest, ProtectedSourceSavesWithANewPasswordAndOpensWithIt)
{
    const std::string plain = dir.File("src.asm");
    WriteFileBytes(plain, "MOV A,B\r\n;\"x\r\n");
    CMEditDoc doc;
    ASSERT_TRUE(doc.Open(plain));
    // The second answer differs only in case: equal; the check value is the hash of the first.
    host.replies = {"Secret", "secret"};
    const std::string path = dir.File("src.SCR");
    ASSERT_TRUE(doc.DoSave(path));
    EXPECT_EQ(host.prompts, (std::vector<std::string>{"Input new passwords", "Input again"}));
    const std::string file = ReadFileBytes(path);
    // The body is 12 bytes: 7 for the first line, 2 for CR LF and 3 for the second line. The last
    // line end of the plain file is left off in a protected save.
    ASSERT_EQ(file.size(), 48u + 12u);
    EXPECT_EQ(Le32(file, 0), 0x0102FE04u);
    // Only the XOR is checked, because the format fixes neither A nor B on its own.
    EXPECT_EQ(Le32(file, 8) ^ Le32(file, 12), 0x6372C378u);
    EXPECT_EQ(Le32(file, 4), ~Le32(file, 28));
    EXPECT_EQ(Decipher(file), "MOV A,B\r\n;\"x");
    EXPECT_EQ(doc.checkValue(), 0x6372C378u);

    // Saving again keeps the password without asking.
    host.prompts.clear();
    ASSERT_TRUE(doc.DoFileSave());
    EXPECT_TRUE(host.prompts.empty());
    EXPECT_EQ(Decipher(ReadFileBytes(path)), "MOV A,B\r\n;\"x");

    // Opening asks once; the exact first answer opens it.
    CMEditDoc reopened;
    // Unlike the confirmation during the save, opening compares hashes, so here the case of the
    // letters matters.
    host.replies = {"Secret"};
    ASSERT_TRUE(reopened.Open(path));
    EXPECT_EQ(host.prompts.back(), "Input your passwords");
    EXPECT_EQ(TextsOf(reopened.lines()), (std::vector<std::string>{"MOV A,B", ";\"x"}));
}

TEST_F(EditorTest, DifferentPasswordsAskAgain)
{
    CMEditDoc doc;
    doc.OnNewDocument();
    // The first pair differs and starts the questions over; the second differs only in case and is
    // accepted. The hash expected below is that of "abc", the first answer of the accepted pair.
    host.replies = {"one", "two", "abc", "ABC"};
    ASSERT_TRUE(doc.DoSave(dir.File("n.scr")));
    EXPECT_EQ(host.prompts,
              (std::vector<std::string>{"Input new passwords", "Input again", "Input new passwords", "Input again"}));
    ASSERT_EQ(boxes.texts, (std::vector<std::string>{"The passwords is not equal"}));
    EXPECT_EQ(boxes.types[0], kMbIconWarning);
    EXPECT_EQ(doc.checkValue(), EditHashPassword("abc"));
}

TEST_F(EditorTest, CancellingTheNewPasswordCancelsTheSave)
{
    const std::string path = dir.File("keep.scr");
    WriteFileBytes(path, "OLD");
    CMEditDoc doc;
    doc.OnNewDocument();
    doc.PushUndo(kUndoTypedOther, 0, 0);
    // The escape character stands for a cancelled prompt, here at the second question, when a
    // first password has already been given.
    host.replies = {"pw", "\x1b"};
    EXPECT_FALSE(doc.DoSave(path));
    // The password has to be settled before the target is opened for writing; otherwise a
    // cancelled save would already have emptied the old file.
    EXPECT_EQ(ReadFileBytes(path), "OLD");
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.path().empty());
}

struct ProtectedOpenCase {
    const char* name;
    // The header words A and B. Their XOR is the check value that the hash of the typed password
    // must equal.
    uint32_t a, b;
    std::vector<std::string> replies;
    bool opens;
    // How many times the host is asked; a refused or password-free file must open no prompt.
    size_t prompts;
};

// The masks 0x1234 and 0x77 cancel out in A ^ B, leaving the wanted hash. Equal words leave 0,
// which is refused at once. All ones is the hash of the empty password, so that file opens without
// a question.
const ProtectedOpenCase kProtectedOpens[] = {
    {"RightPassword", 0x6372C378u ^ 0x1234u, 0x1234u, {"Secret"}, true, 1},
    {"WrongPassword", 0x6372C378u ^ 0x1234u, 0x1234u, {"secret"}, false, 1},
    {"Cancelled", 0x6372C378u ^ 0x1234u, 0x1234u, {"\x1b"}, false, 1},
    {"AEqualsBIsRefusedWithoutAPrompt", 0x5555u, 0x5555u, {}, false, 0},
    {"NoPasswordNeeded", 0xFFFFFFFFu ^ 0x77u, 0x77u, {}, true, 0},
};

class ProtectedOpenTest : public EditorTest, public ::testing::WithParamInterface<ProtectedOpenCase> {};

TEST_P(ProtectedOpenTest, Open)
{
    const ProtectedOpenCase& c = GetParam();
    const std::string path = dir.File("p.Scr");
    // Only the header is needed from here; the body is enciphered below with the key that this
    // header yields.
    std::string file = MakeProtected(c.a, c.b, "");
    // Encipher the body with the header's key: deciphering is the same operation.
    file = file.substr(0, 48) + Decipher(file.substr(0, 48) + "NOP\r\nRET");
    WriteFileBytes(path, file);
    host.replies = c.replies;
    CMEditDoc doc;
    EXPECT_EQ(doc.Open(path), c.opens);
    EXPECT_EQ(host.prompts.size(), c.prompts);
    if (c.opens) {
        EXPECT_EQ(TextsOf(doc.lines()), (std::vector<std::string>{"NOP", "RET"}));
        EXPECT_EQ(doc.checkValue(), c.a ^ c.b);
    } else {
        // A wrong password, a cancelled prompt and a refused header all end in the same message.
        EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Can't open the security file '" + path + "'"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProtectedOpenTest, ::testing::ValuesIn(kProtectedOpens),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorTest, DamagedProtectedHeaders)
{
    // The magic with a header cut short is refused; a file without the magic is read as plain text.
    const std::string cut = dir.File("cut.scr");
    // Twenty bytes keep the magic, the guard, A and B but only the first material word, so the
    // file is recognised as protected but has no complete key.
    WriteFileBytes(cut, MakeProtected(1, 2, "").substr(0, 20));
    CMEditDoc a;
    EXPECT_FALSE(a.Open(cut));
    EXPECT_EQ(boxes.texts.back(), "Can't open the security file '" + cut + "'");
    const std::string plain = dir.File("plain.scr");
    WriteFileBytes(plain, "NOP\r\nRET");
    CMEditDoc b;
    ASSERT_TRUE(b.Open(plain));
    EXPECT_EQ(TextsOf(b.lines()), (std::vector<std::string>{"NOP", "RET"}));
    EXPECT_EQ(b.checkValue(), 0u);
    const std::string tiny = dir.File("tiny.scr");
    // These are the first two bytes of the magic as stored, so a file too short to hold the whole
    // magic must count as plain text.
    WriteFileBytes(tiny, "\x04\xfe");
    CMEditDoc c;
    ASSERT_TRUE(c.Open(tiny));
    EXPECT_EQ(c.lines().front().text, "\x04\xfe");
}

// ---- failed saves and read-only files ---------------------------------------------------------------------------

TEST_F(EditorTest, FailedSaveKeepsTheDocumentModified)
{
    CMEditDoc doc;
    doc.OnNewDocument();
    doc.PushUndo(kUndoTypedOther, 0, 0);
    // The folder doesn't exist, so the file can't be created.
    const std::string path = dir.File("no/such/folder/x.asm");
    EXPECT_FALSE(doc.DoSave(path));
    EXPECT_EQ(boxes.texts,
              (std::vector<std::string>{
                  path + "\n\nThe file be opened by other process. You must save to a different filename."}));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(g_ModifiedDocCount, 1);
    // The saved position must not move when writing fails, or the edit would look saved and could
    // be lost on closing.
    EXPECT_NE(doc.undoSaved(), doc.undoCurrent());
}

TEST_F(EditorTest, ReadOnlyFileAsksForAnotherName)
{
    const std::string path = dir.File("ro.asm");
    WriteFileBytes(path, "A");
    CMEditDoc doc;
    ASSERT_TRUE(doc.Open(path));
    // The file becomes read-only after it was loaded, so the state has to be tested at the time of
    // the save.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // The first other name is read-only too; the second is free.
    const std::string ro2 = dir.File("ro2.asm");
    WriteFileBytes(ro2, "B");
    ASSERT_EQ(chmod(ro2.c_str(), 0444), 0);
    // The names are handed out in order, one for each time the save asks for a name.
    host.saveNames = {ro2, dir.File("ok.asm")};
    ASSERT_TRUE(doc.DoFileSave());
    EXPECT_EQ(boxes.texts,
              (std::vector<std::string>{
                  path + "\n\nThe file is read-only. You must save to a different filename.",
                  ro2 + "\nThe file exists and is read-only.\nPlease use a different name."}));
    // The first box offers Cancel, so the user can give up before choosing another name.
    EXPECT_EQ(boxes.types[0], kMbOkCancel | kMbIconWarning);
    EXPECT_EQ(ReadFileBytes(path), "A");
    EXPECT_EQ(ReadFileBytes(ro2), "B");
    EXPECT_EQ(ReadFileBytes(dir.File("ok.asm")), "A");
    EXPECT_EQ(doc.path(), dir.File("ok.asm"));
    // Only the name that was written joins the recent file list.
    EXPECT_EQ(host.savedNames, std::vector<std::string>{dir.File("ok.asm")});
}

TEST_F(EditorTest, CancelOnTheReadOnlyQuestionSavesNothing)
{
    const std::string path = dir.File("ro.asm");
    WriteFileBytes(path, "A");
    CMEditDoc doc;
    ASSERT_TRUE(doc.Open(path));
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // Cancelling this box ends the save at once, before the host is asked for anything.
    boxes.answers = {kIdCancel};
    EXPECT_FALSE(doc.DoFileSave());
    EXPECT_TRUE(host.prompts.empty());
}

// ---- reload -----------------------------------------------------------------------------------------------------

TEST_F(EditorTest, UnmodifiedDocumentReloadsWithANotice)
{
    const std::string path = dir.File("r.asm");
    WriteFileBytes(path, "A");
    // The time is set before Open, because the document compares the file's later times with the
    // one it had when loaded.
    SetFileTime(path, 1000000);
    CMEditDoc doc;
    ASSERT_TRUE(doc.Open(path));
    doc.ReloadIfChanged();
    EXPECT_TRUE(boxes.texts.empty());  // unchanged
    WriteFileBytes(path, "B\r\nC");
    // This must follow the write, which itself sets the time to now.
    SetFileTime(path, 1000100);
    doc.ReloadIfChanged();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0],
              path + "\n\nThis file has been modified outside of the source editor, Now will be reload.");
    EXPECT_EQ(boxes.types[0], kMbIconInformation);
    EXPECT_EQ(TextsOf(doc.lines()), (std::vector<std::string>{"B", "C"}));
    // A deleted file is left alone.
    std::remove(path.c_str());
    doc.ReloadIfChanged();
    EXPECT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(TextsOf(doc.lines()), (std::vector<std::string>{"B", "C"}));
}

TEST_F(EditorTest, DeclinedReloadIsNotAskedAgainForTheSameTime)
{
    const std::string path = dir.File("d.asm");
    WriteFileBytes(path, "A");
    SetFileTime(path, 1000000);
    CMEditDoc doc;
    ASSERT_TRUE(doc.Open(path));
    doc.PushUndo(kUndoTypedOther, 0, 0);
    WriteFileBytes(path, "B");
    SetFileTime(path, 1000100);
    boxes.answers = {kIdNo};
    doc.ReloadIfChanged();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.types[0], kMbYesNo | kMbIconQuestion);
    EXPECT_EQ(boxes.texts[0], path +
                                  "\n\nThis file has been modified outside of the source editor,\nDo you want to "
                                  "reload it and lose the changes made\nin the source editor ?");
    // The declined time is remembered, so another check with the file unchanged since then opens
    // no box.
    doc.ReloadIfChanged();
    EXPECT_EQ(boxes.texts.size(), 1u);
    // Only the time moves here, not the bytes, and that is enough to bring the question back.
    SetFileTime(path, 1000200);
    boxes.answers = {kIdYes};
    doc.ReloadIfChanged();
    EXPECT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(TextsOf(doc.lines()), (std::vector<std::string>{"B"}));
    // A reload drops the edit, so the document also leaves the modified count.
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(g_ModifiedDocCount, 0);
}

TEST_F(EditorTest, WorkerRequestsDuringAPassMakeExactlyOneMorePass)
{
    const std::string path = dir.File("w.asm");
    WriteFileBytes(path, "A");
    SetFileTime(path, 1000000);
    CMEditDoc doc;
    ASSERT_TRUE(doc.Open(path));
    // The edit makes the document modified, so each pass that finds a new time asks instead of
    // reloading with a notice.
    doc.PushUndo(kUndoTypedOther, 0, 0);
    SetFileTime(path, 1000100);
    int shown = 0;
    // Every box declines and moves the file's time on, so that every pass that runs asks again.
    boxes.during = [&](const std::string&) {
        ++shown;
        SetFileTime(path, 1000100 + 100 * shown);
        // Requests are made only during the first box; if each box made new ones, the passes would
        // never end.
        if (shown == 1) {
            std::thread worker([] {
                EditRequestFileCheck();
                EditRequestFileCheck();
            });
            // Joining here makes sure that both requests are counted before the box returns and
            // the running pass looks at the counter.
            worker.join();
        }
    };
    // More answers than needed, so that surplus passes would also decline and show up in the
    // count.
    boxes.answers = {kIdNo, kIdNo, kIdNo, kIdNo};
    EditRequestFileCheck();
    // One box from the first pass and one from the extra pass: the two requests made meanwhile are
    // merged into one.
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(g_FileCheckRequests.load(), 0);
}

TEST_F(EditorTest, WorkerRequestIsPostedToTheUserInterfaceThread)
{
    std::vector<std::function<void()>> queued;
    // The poster only stores the callback, so the test decides when the user interface thread
    // would run it.
    EditSetUiThreadPoster([&](std::function<void()> f) { queued.push_back(std::move(f)); });
    std::thread worker([] { EditRequestFileCheck(); });
    worker.join();
    EXPECT_EQ(queued.size(), 1u);
    EditRequestFileCheck();  // the UI thread's own request joins the queued pass
    EXPECT_EQ(queued.size(), 1u);
    // Both requests are counted although only one pass is queued; that pass has to take the
    // counter back to 0.
    EXPECT_EQ(g_FileCheckRequests.load(), 2);
    queued.front()();
    EXPECT_EQ(g_FileCheckRequests.load(), 0);
    // The poster holds a reference to the local queue, so it must be removed before the test
    // returns.
    EditSetUiThreadPoster(nullptr);
}

TEST_F(EditorTest, ForEachDocFindsByPathIgnoringCase)
{
    const std::string path = dir.File("f.asm");
    WriteFileBytes(path, "A");
    CMEditDoc doc;
    ASSERT_TRUE(doc.Open(path));
    CMEditDoc other;
    other.OnNewDocument();
    std::string upper = path;
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // With a path, only the matching document is visited and the callback's result is returned: 7
    // shows that doc was found, while a visit to the other document would give 1.
    EXPECT_EQ(EditForEachDoc(upper.c_str(), [&](CMEditDoc& d) { return &d == &doc ? 7 : 1; }), 7);
    int all = 0;
    // With a null path every document is visited, the results 1 and 2 don't stop the walk, and the
    // return value is 0.
    EXPECT_EQ(EditForEachDoc(nullptr, [&](CMEditDoc&) { return ++all; }), 0);
    EXPECT_EQ(all, 2);
}

// Before a build every modified document is saved; under the BACKUP setting its old file goes to the backup folder
// first. Unmodified documents are left alone.
TEST_F(EditorTest, SaveWithBackupCopiesTheOldFileFirst)
{
    struct Case {
        const char* name;
        int backup;
        bool modified;
    };
    // The name is also the stem of the file, which keeps the backup copies of the three cases
    // apart in the shared folder.
    const Case cases[] = {{"backup", 1, true}, {"nobackup", 0, true}, {"unmodified", 1, false}};
    // Both settings are global, so they are kept here and put back after the loop for the tests
    // that follow.
    const int savedBackup = g_Cfg.backup;
    const std::string savedFolder = g_BackupFolder;
    const std::string backups = dir.File("BACKUP");
    std::filesystem::create_directory(backups);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(std::string(c.name) + ".asm");
        WriteFileBytes(path, "OLD\n");
        CMEditDoc doc;
        ASSERT_TRUE(doc.Open(path));
        if (c.modified) {
            // Replacing the lines does not mark the document as modified; the PushUndo below does
            // that.
            doc.lines() = MakeLines({"NEW"});
            doc.CurrentUndoRecord().text = "NEW";
            doc.PushUndo(kUndoTypedWord, 1, 0);
        }
        g_Cfg.backup = c.backup;
        // The folder needs its closing slash, because the file name is appended directly to it.
        g_BackupFolder = backups + "/";
        AppForEachDocument(AppSaveDocumentWithBackup);
        const std::string copy = backups + "/" + c.name + ".asm";
        EXPECT_EQ(std::filesystem::exists(copy), c.backup && c.modified);
        if (c.backup && c.modified) {
            // The old text in the copy proves that it was made before the save wrote over the
            // file.
            EXPECT_EQ(ReadFileBytes(copy), "OLD\n");
        }
        EXPECT_EQ(ReadFileBytes(path).find("NEW") != std::string::npos, c.modified);
        // This holds in all three cases: the edited documents were saved, with or without a
        // backup, and the third was never changed.
        EXPECT_FALSE(doc.IsModified());
    }
    g_Cfg.backup = savedBackup;
    g_BackupFolder = savedFolder;
}

}  // namespace
