/*
 * Turns a block of the dot grid into assembly text and writes it beside the model file.
 * LcdTransferCode finds the block, has LcdPatText render it row by row, and commits the file only
 * after the whole text is written.
 */
#include "tools/pat_source.h"

#include <cstdio>
#include <set>

#include "platform/message_box.h"
#include "platform/paths.h"

namespace {

constexpr int kMinRunLength = 10;

std::string Format(const char* format, unsigned a, unsigned b = 0, unsigned c = 0)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

}  // namespace

LcdTransferBlock LcdFindTransferBlock(const LcdEditGrid& grid)
{
    for (int y = 0; y < kLcdGridHeight; ++y) {
        int runStart = 0;
        // Runs one column past the edge, where the cell counts as unset, so that a run touching
        // the right border is closed too.
        for (int x = 0; x <= kLcdGridWidth; ++x) {
            const bool set = x < kLcdGridWidth && grid.At(x, y) != kLcdCellEmpty;
            if (set)
                continue;
            // Cells 5..16 set give runStart 5 and x 17: a run of 12, stored as x0 5 and x1 17.
            if (x - runStart >= kMinRunLength) {
                LcdTransferBlock block{runStart, x, y, 0};
                while (y + block.rows < kLcdGridHeight && grid.At(runStart, y + block.rows) != kLcdCellEmpty)
                    ++block.rows;
                return block;
            }
            runStart = x + 1;
        }
    }
    return {};
}

std::string LcdPatText(const LcdEditGrid& grid, const LcdTransferBlock& block)
{
    const int width = block.x1 - block.x0;
    std::set<uint32_t> banks;
    // The bank is the top two bits of SEG: SEG 130 lies in bank 2.
    for (int r = 0; r < block.rows; ++r)
        for (int c = 0; c < width; ++c)
            if (const uint32_t v = grid.At(block.x0 + c, block.y0 + r); v != kLcdCellEmpty)
                banks.insert((v >> 22) & 3);

    std::string text = "@LP2DP\tmacro\tlp, dp\n\tb0bts0\tdp0x.lp\n\tbset\tdp\n\tendm\n\n";
    // Bank bits of the current RAM bank; none is current before the first dot when the block leaves bank 0.
    int64_t currentBank = 0;
    if (!banks.empty() && (banks.size() > 1 || *banks.begin() != 0)) {
        text += "@SET_RBANK\tmacro\trb\n\tb0mov\trbank, #rb\n\tendm\n\n";
        // Matches no bank, so the first dot always emits a select line. A block wholly in bank 0
        // keeps 0 and emits none.
        currentBank = -1;
    }
    const int rowBytes = (width + 7) / 8;
    for (int r = 0; r < block.rows; ++r) {
        int lastByte = -1;
        for (int c = 0; c < width; ++c) {
            const uint32_t v = grid.At(block.x0 + c, block.y0 + r);
            if (v == kLcdCellEmpty)
                continue;
            // Each row starts on a new byte: with 12 columns a row takes 2 bytes, so row 3, column
            // 9 is byte 7. Bytes without set cells emit nothing.
            const int byte = r * rowBytes + c / 8;
            if (byte != lastByte) {
                text += Format("\n\tb0mov\tl, #0x%02X\n", static_cast<unsigned>(byte));
                lastByte = byte;
            }
            if (static_cast<int64_t>(v & 0xC00000) != currentBank) {
                text += Format("\t@SET_RBANK\t%X\n", v >> 22);
                currentBank = v & 0xC00000;
            }
            // The low six bits of SEG form the address, COM bits 3 and 4 become address bits 6 and
            // 7, and the low three bits of COM pick the bit. SEG 130, COM 13 gives 0x42.5.
            const unsigned address = ((v >> 16) & 0x3F) | ((v & 0x18) << 3);
            text += Format("\t@LP2DP\t%X, 0x%X.%X\n", static_cast<unsigned>(c % 8), address, v & 7);
        }
    }
    return text;
}

bool LcdTransferCode(const LcdEditGrid& grid, const std::string& lcdPath)
{
    const LcdTransferBlock block = LcdFindTransferBlock(grid);
    // A run with no set cell below its first column has one row and is refused like an empty grid.
    if (block.rows < 2) {
        AppMessageBox("Can't find a block to transfer ...", kMbIconQuestion);
        return false;
    }
    if (lcdPath.empty()) {
        AppMessageBox("Please save data before transfer ...", kMbOk);
        return false;
    }
    const std::string path = AppPathChangeExtTo(lcdPath, ".PAT");
    AtomicFileWriter out(path);
    if (!out.Open() || !out.Write(LcdPatText(grid, block)) || !out.Commit()) {
        AppMessageBox("Can't write to transfer file ...", kMbOk);
        return false;
    }
    AppMessageBox(path + " be generated ...", kMbOk);
    return true;
}
