// The Tools-menu commands of the image tools, by the ids the main frame's menu gives them, and the one entry
// that runs them.
#pragma once

enum : int {
    kCmdOutputHex = 32791,        // "translate .QL3/.BIN to .HEX file"
    kCmdOutputMap = 32793,        // .MAP of the last build
    kCmdOutputRom = 32794,        // word .ROM dump
    kCmdReport = 32796,           // "translate .QL3/.BIN to .RPT file\nReport"
    kCmdOutputEprom = 32797,      // "Generate the .EPM file"
    kCmdOutputTst = 32799,        // "translate .QL3 fot test (include test pattern)"
    kCmdSplit = 32813,            // "Split .BIN file"
    kCmdChipInformation = 32836,  // "The H/W information of chips"
    kCmdOpenShort = 33036,        // "Open Short"
    kCmdByteRom = 33046,          // byte .ROM dump
};

// The image tools' command ids, in menu order.
inline constexpr int kToolCommandIds[] = {kCmdOutputHex, kCmdOutputMap, kCmdOutputRom, kCmdByteRom, kCmdOutputEprom,
                                          kCmdSplit,     kCmdOutputTst, kCmdReport,    kCmdOpenShort, kCmdChipInformation};

// Runs an image tool's command to its end; false when the id is none of them.
bool ToolRunCommand(int id);
