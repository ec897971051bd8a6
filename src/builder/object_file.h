// Module files: the result of assembling one source of a project, kept as <source folder>/OBJ/<name>.LIB and read
// back record by record by the link step. A module file is a snapshot of one assembly: its code words with their
// source records and word tags, the source files those records name, the segment and alignment tables that the
// code placement needs, the labels other modules may use or must supply with their pending references, the
// address references, the symbol sections and the simulator commands.
//
// Layout: u32 format version (8), u32 link mode, then records until the end of the file. Every record starts with
// a 12-byte header {3 zero bytes, u8 type, u32 count, u32 address}; a label symbol is written as its 12-byte
// symbol head instead, whose kind byte sits where the type byte sits. All values are little-endian and written
// field by field; a counted string is a length byte n and n characters.
//
// The reader trusts nothing in the file: every count, length and index is checked against the bytes that are
// left and against the tables it refers to before anything is taken into the image or the symbol table, and a
// damaged file is reported with its path. The writer builds the whole file in memory and puts it in place through
// a temporary file, so a failed write never leaves a truncated module file behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "asm/base/addr_refs.h"
#include "asm/directives/segment_directives.h"

struct SymbolRecord;

constexpr uint32_t kObjectFormatVersion = 8;
constexpr std::size_t kObjectRecordHeaderSize = 12;
constexpr uint32_t kObjectChunkMaxWords = 0x10000;   // words of one code chunk
constexpr std::size_t kObjectStringMax = 255;        // characters of a counted string
constexpr uint32_t kObjectLooseCount = kAddrRefLooseTarget;  // header count of the loose-reference record

// Record types. The label symbols use their kinds (43-46, 64, 70) in place of a type.
enum ObjectRecordType : uint8_t {
    kObjFileNames = 0,
    kObjChip = 1,
    kObjMainModule = 2,
    kObjFurtherModule = 3,
    kObjBinIncludes = 4,
    kObjSourceFolder = 5,
    kObjCodeChunk = 6,
    kObjByteChainPool = 7,
    kObjRefGroup = 8,
    kObjLooseRefs = 9,
    kObjDataPosition = 10,
    kObjProcedures = 11,
    kObjGlobalVariables = 12,
    kObjDataSymbols = 13,
    kObjChipRegisters = 14,
    kObjRegisterAliases = 15,
    kObjUserTypes = 16,
    kObjCarriedPairs = 17,
    kObjCodeRanges = 18,
    kObjRomRanges = 19,
    kObjOrgBlocks = 20,
    kObjAlignPoints = 21,
    kObjSimCommands = 22,
};

// Flag bit of a symbol entry in a module file: its reference entries are the long ones (with a source position).
constexpr uint8_t kObjFlagLongRefs = 0x20;

// ---- the lists a module file carries --------------------------------------------------------------------------
// The code ranges, fixed-address blocks and alignment points (asm/directives/segment_directives.h), and:
// Pairs that a module file may carry and that nothing else in the system fills or reads: kept only so that a
// module read and written again carries them on.
extern std::vector<AddressPairEntry> g_CarriedPairs;

// The five counters a module of an absolute project build starts and ends with: the next module continues where
// the previous one ended.
struct ModuleCounters {
    uint32_t location = 0;         // the location counter
    uint32_t highestLocation = 0;  // the highest location reached
    uint32_t highestEmitted = 0;   // one past the highest address that received a code word
    uint32_t codeSegPos = 0;       // the code-segment position
    uint32_t dataSegPos = 0;       // the data-segment position
    bool operator==(const ModuleCounters&) const = default;
};
ModuleCounters LinkCurrentCounters();
void LinkSetCurrentCounters(const ModuleCounters& counters);
// The counters the build reset found when the module's assembly began (all 0 for the first module of a project
// and outside a project build).
extern ModuleCounters g_LinkModuleStart;

// ---- bounded reading and writing --------------------------------------------------------------------------------
// Reads little-endian fields from the bytes of a module file. Every read checks the bytes that are left first and
// fails without moving when there are too few; nothing is ever read past the end.
class ObjReader {
public:
    explicit ObjReader(std::string_view bytes) : bytes_(bytes) {}

    bool U8(uint8_t& v);
    bool U16(uint16_t& v);
    bool U32(uint32_t& v);
    bool I32(int32_t& v);
    bool Bytes(void* out, std::size_t n);
    bool Skip(std::size_t n);
    // A counted string; fails when it is cut off.
    bool CountedString(std::string& out);
    // A counted string that may stand as a name or a path: it must not hold a NUL byte.
    bool CountedText(std::string& out);

    std::size_t Remaining() const { return bytes_.size() - pos_; }
    std::size_t Position() const { return pos_; }
    bool AtEnd() const { return pos_ >= bytes_.size(); }
    // True when n items of at least `itemSize` bytes each can still follow (guards counts taken from the file).
    bool CanHold(uint64_t n, std::size_t itemSize) const { return n <= Remaining() / (itemSize ? itemSize : 1); }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// Collects the bytes of a module file. A string that does not fit its length byte makes the writer fail (the
// file is then not written): cutting it would store something else than the module holds.
class ObjWriter {
public:
    void U8(uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void Bytes(const void* data, std::size_t n);
    void CountedString(std::string_view text);
    // The 12-byte record header {0, 0, 0, type, count, address}.
    void RecordHeader(uint8_t type, uint32_t count, uint32_t address = 0);

    const std::string& bytes() const { return bytes_; }
    bool failed() const { return !overlong_.empty(); }
    const std::string& overlongText() const { return overlong_; }

private:
    std::string bytes_;
    std::string overlong_;  // the first string that was too long
};

// ---- symbol entries -------------------------------------------------------------------------------------------
// The head word {u16 aux, u8 flags, u8 kind}, then for a full head the value, then the position, then the name.
void ObjWriteSymbolHead(ObjWriter& out, const SymbolRecord& symbol, bool full, uint32_t value, uint8_t flags);
// The symbol's pending references in chain order, then the 8-byte end entry. Short entries: {i32 address, u32 kind
// word}; long entries add {u32 line, u16 file index, u16 0}. With `joined`, that symbol's pending references follow
// in the same list: a reader gives both the one value.
void ObjWriteReferenceList(ObjWriter& out, const SymbolRecord& symbol, bool longEntries,
                           const SymbolRecord* joined = nullptr);

// ---- slots of the symbol sections ---------------------------------------------------------------------------------
// The user types, global variables, chip register symbols, register aliases, RAM and bit variables (types 16, 12,
// 14, 15, 13) and the procedures (type 11) are written and read by the code that owns those tables. Until a slot is
// filled nothing is written for it, and a module file that holds such a record cannot be read.
struct ObjectSectionHooks {
    // Writes the section records in the order 16, 12, 14, 15, 13, then the procedure record 11.
    void (*writeSections)(ObjWriter& out) = nullptr;
    // Reads the `count` entries of a record of type 11 + i; false when the section fails.
    bool (*readSection[6])(ObjReader& in, uint32_t count) = {};
};
extern ObjectSectionHooks g_ObjectSectionHooks;

// ---- writing ------------------------------------------------------------------------------------------------------
// Writes the module file of the current assembly (a project item) to `path`: the whole file is built in memory and
// put in place through a temporary file. An output that cannot be opened is "Cannot open output file %s"; a failed
// write or a name too long for the format is reported as well; either way no file (and no truncated one) is left
// and the build fails. Returns true when the file was written.
bool LinkWriteObjectFile(const std::string& path);
// The bytes LinkWriteObjectFile writes for the module file at `path` (the path gives the module folder). false
// when the module holds a name or text too long for the format (its text is in *overlong).
bool LinkBuildObjectFile(const std::string& path, std::string* bytes, std::string* overlong);
// The word count of the next code chunk at or after *address (moved to its first word): a run of addresses whose
// source records are not empty, at most maxWords long and never past 0xFFFF; 0 when no such address is left below
// the highest location reached.
uint32_t LinkNextCodeChunk(uint32_t* address, uint32_t maxWords);
// The number of symbols in a list linked through the records' list-link field (a corrupt list ends the count).
uint32_t LinkCountSymbolChain(uint32_t head);

// ---- reading ------------------------------------------------------------------------------------------------------
// The two leading words: true when the version is 8 and the link mode is the current one (g_LinkMode).
bool LinkCheckObjectHeader(ObjReader& in);
// The counters of a marker record. A further module (mainFlag 0) carries its start counters first; with apply set
// they must equal the current ones (else false). Then the end counters, which with apply set become the current
// ones. false also when the record is cut off.
bool LinkReadModuleCounters(ObjReader& in, int mainFlag, int apply);
// The source-folder record's payload. With apply set the folder becomes the current module folder, prefixed with
// the project folder unless it is absolute (an empty one gets the prefix too).
bool LinkReadModuleFolder(ObjReader& in, std::string* buffer, int apply);
// One name of a file-name record, restored to a full path (LinkRestoreModuleFileName).
bool LinkReadModuleFileName(ObjReader& in, std::string* buffer);
// A stored file name as a full path: a leading byte 0x01 stands for the program folder; an absolute name (or one
// of at most one character) is taken as it is; any other name is relative to the current module folder.
std::string LinkRestoreModuleFileName(const std::string& stored);

// Reads one module file (its path and its bytes) into the image and the assembler's tables, record by record,
// with the link state of the current module (linker.h). Stops at the first damaged or refused record with an error
// line that names the file; what was read before stays. Returns true when every record was taken; otherwise
// *reason (when asked) says in a few words which check refused the file.
bool LinkReadObjectFile(const std::string& path, std::string_view bytes, std::string* reason = nullptr);
// Records why the module being read is refused (the first reason of a read counts) and returns false, so that a
// reading routine can end with `return LinkRefuse("...")`.
bool LinkRefuse(const char* why);
