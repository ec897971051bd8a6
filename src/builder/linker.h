// The linker: the last step of a project build reads the module files of the project's sources, in their LINK
// order, back into the assembler's state. Reading a module places its code words and source records in the program
// image, adds its file names to the build's file list and merges its labels with those already read: a label that
// another module declared extern gets its value, references are patched as soon as the value they use is known,
// and the others wait on their symbol until a later module defines it. After the last module the build goes on as
// after an assembly (the driver's checks, the checksum, the outputs).
//
// Two link modes: 0 absolute modules (each assembled at its final addresses, continuing where the previous one
// ended; references are patched while reading) and 1 relocatable modules (each assembled from address 0; the reader
// appends them one after another and keeps every code-address reference pending for the code placement).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "asm/base/addr_refs.h"
#include "builder/object_file.h"
#include "chip/program_image.h"

struct SymbolRecord;

// ---- link state -----------------------------------------------------------------------------------------------
// The chip every module of the project must name (the chip of its first module). Kept apart from g_CurrentChip on
// purpose: each later item's assembly selects its own chip there, a first module that is up to date is never
// assembled (its chip comes from its module file), and the link starts from no chip and selects this one.
extern std::string g_LinkProjectChip;
// The line of the CHIP statement in the project's first source, as its last assembly found it (0 when unknown).
extern uint32_t g_LinkMainChipLine;
// The base of the relative file names of the module being read.
extern std::string g_LinkModuleFolder;
// After a build of `source`: the line of its CHIP statement when that statement stands in `source` itself, else 0.
uint32_t LinkChipStatementLineIn(const std::string& source);

// The table of scope parents: the byte at a scope id is the id of its parent scope, 0 ends a chain, index 0 is
// never a scope. Every build starts it with the single byte 0; each module of a link appends its own bytes, so
// each module gets a scope id of its own. 256 bytes, so a link has room for 255 modules.
constexpr uint32_t kByteChainPoolSize = 256;
struct ByteChainPool {
    uint8_t bytes[kByteChainPoolSize] = {};
    uint32_t length = 0;
};
// The state of a link (and of a build, which the linker's part of the build reset starts afresh): what the module
// being read maps its addresses, file names, types and scopes through. LinkState{} is the state of a fresh build.
struct LinkState {
    // Added to every code address read from the current module: in link mode 1 the code-segment position at the
    // start of the module, in link mode 0 zero.
    int32_t base = 0;
    // The module file being read; messages about it name it.
    std::string modulePath;
    // One entry per name of the current module's file-name record: that name's index in g_AsmSourceFiles, or -1.
    std::vector<int32_t> fileIndexMap;
    // One entry per user type of the current module, in the module's numbering (type code 8 is entry 0): the code
    // the type has in the link. Every module numbers its types from 8, so each type code a module file holds goes
    // through this map before it is used.
    std::vector<uint16_t> typeMap;
    ByteChainPool byteChainPool{{}, 1};  // the single byte 0 every build starts with
    // The pool's length before the current module was read: the module's scope ids are moved up by it.
    uint32_t poolOffset = 0;
};
extern LinkState g_LinkState;

// ---- build steps ------------------------------------------------------------------------------------------------
// The linker's part of the build reset, at its start: notes the counters the module starts with (a project item
// of an absolute build that is not the first continues where the previous item ended) and empties the carried
// address pairs, the link state and the scope-parent table, which then holds the single byte 0. The assembler's
// tables that a module file also carries (code references, INCLUDEBIN files, simulator commands) are emptied by
// the assembler's own reset.
void LinkResetState();
// At the end of the build reset: makes the noted start counters the current ones.
void LinkApplyModuleStart();
// The link step of a project build: posts "Link ...", selects the project's chip and links the module file of
// every item (<item folder>/OBJ/<item name>.LIB) while the link is not stopped. Afterwards the highest location and
// the highest emitted address are the code-segment position.
void LinkProjectModules(const std::vector<std::string>& items);
// Links one module file: a file that cannot be read is File_Null (68) and stops the link; otherwise the file is
// read with the listing off and the linking flag on, and the location counter continues at the segment position.
// Returns true when the module was read without an error line.
bool LinkLibraryModule(const std::string& modulePath);
// After the link's symbol checks, while the build is valid: the code placement of a relocatable link, then the
// checksum report.
void LinkFinishLinkStep();

// ---- what the module reader and the section readers share ----------------------------------------------------------
// A position through the file-index map: 0 stays 0; a file index outside the map is a damaged file (false); a
// mapped index of -1 or above 4095 gives 0.
bool LinkMapPosition(uint32_t position, uint32_t* mapped);
// A source record of the module: its file index through the map (-1 gives file 0 and line 0xFFFFFFFF) and its
// scope id moved by the pool offset. false for a damaged record (index outside the map, scope id beyond 255).
bool LinkMapSourceRecord(AddressSourceRecord& record);
// The first word of a symbol's value block (the address of a label whose value is kept there); its plain value
// when it has none.
int32_t LinkSymbolValueWord(const SymbolRecord* symbol);

// The 12-byte head of a symbol entry as it stands in the file.
struct ObjSymbolHead {
    uint16_t aux = 0;       // scope number
    uint8_t flags = 0;
    uint8_t kind = 0;
    uint32_t value = 0;
    uint32_t position = 0;  // in the module's file numbering
};
// Reads the name that follows a symbol head into the place where the next symbol record goes and gives that record
// the head's fields, the position mapped. The record is not linked yet: it becomes a symbol only through
// LinkInsertModuleSymbol. Null for a damaged entry (name cut off, empty or holding a NUL byte; position outside the
// map) and when the pool is full (reported).
SymbolRecord* LinkReadModuleSymbol(ObjReader& in, const ObjSymbolHead& head);
// The same for a name read already.
SymbolRecord* LinkPrepareModuleSymbol(const std::string& name, const ObjSymbolHead& head);
// LinkPrepareModuleSymbol with `size` bytes carved from the pool right in front of the record and filled from
// `front` (the local-variable header, the type link that the assembler keeps there).
SymbolRecord* LinkPrepareModuleSymbolBehind(const void* front, std::size_t size, const std::string& name,
                                            const ObjSymbolHead& head);
// A type code of the current module as a code of the link: codes 0 to 7 stay, a user type code goes through
// g_LinkState.typeMap. false for a user type code the module does not declare.
bool LinkMapTypeCode(uint16_t code, uint16_t* mapped);
// Links the prepared record at the head of its name's bucket, keeping its fields; null when the pool is full.
SymbolRecord* LinkInsertModuleSymbol(SymbolRecord* prepared);
// Kinds that a module's symbol never joins by name: deleted, PROC-local, file-local and the link's own
// address-symbol kinds.
bool LinkNeverMatchedByName(int kind);
// The symbol of that name (case ignored) that a module's symbol can join: records of the kinds that are never
// matched by name here are passed over. Null when none.
SymbolRecord* LinkFindSymbol(const char* name);
// LinkFindSymbol for the prepared record: found, the symbol becomes g_Tok.curSymbol and the result is 1; not found,
// the prepared record becomes the symbol (*symbol) and the result is 0; -1 when the pool is full.
int LinkLookupOrInsert(SymbolRecord* prepared, SymbolRecord** symbol);
// A label symbol of the kinds 43 to 46 (and a procedure's local label): a new symbol without looking for an earlier
// one; its references are applied with g_Patch.value, or in placement mode attached to it. Null for a damaged entry.
SymbolRecord* LinkReadLabelSymbol(ObjReader& in, const ObjSymbolHead& head);
// A code label (kind 64, relocated kind 43) or typed data label (70, 45): joined with the label of the same name
// that earlier modules declared or defined. Conflicts are 224 and 225 (the build fails, reading goes on). false
// for a damaged entry.
bool LinkResolveLabel(ObjReader& in, const ObjSymbolHead& head, int kind, int relocatedKind);

// Reference-list readers. Each reads entries up to the end entry, moves every code address by g_LinkState.base and
// returns false for a damaged list (cut off, a fixup kind outside the registry, an address outside the image, a
// file index outside the map).
bool LinkApplyShortReferences(ObjReader& in);                       // AsmApplyFixup with g_Patch.value
bool LinkApplyLongReferences(ObjReader& in);
bool LinkAttachShortReferences(ObjReader& in, SymbolRecord* symbol);  // the references wait on the symbol
bool LinkAttachLongReferences(ObjReader& in, SymbolRecord* symbol);
bool LinkSkipShortReferences(ObjReader& in);
bool LinkSkipLongReferences(ObjReader& in);
bool LinkReadLooseReferences(ObjReader& in);                        // each entry's own address is the value
using LinkRefRoutine = void (*)(int32_t address, int kind);
bool LinkReadGroupReferences(ObjReader& in, LinkRefRoutine routine);

// Reports a label (or section symbol) that conflicts with the table: 224 LIB_Symbol (the module path, the kind
// word, the name) or any other id as 225 LIB_Symbol2 (the kind word, the name, the module path), without a source
// position; the build fails; then the see-declaration lines of both symbols.
void AsmReportLinkSymbolError(int id, const char* kindWord, const SymbolRecord* moduleSymbol,
                              const SymbolRecord* tableSymbol);

// The kind words of the label messages.
constexpr const char* kLinkKindLabel = "LABEL";
constexpr const char* kLinkKindPublicLabel = "public LABEL";
constexpr const char* kLinkKindExternLabel = "extern LABEL";
