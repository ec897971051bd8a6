// ERRINFO.MSG: users replace message texts and add help lines. The file is a list of entries:
//
//   Message_Name
//   <TAB>replacement text
//   <TAB>help line            (any number; only the first is shown)
//
// Empty lines between entries are skipped. The file is read into a private copy; the message rows point into it
// until the next load.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "asm/base/messages.h"
#include "asm/base/report_internal.h"
#include "platform/message_box.h"
#include "platform/paths.h"

namespace {
std::vector<char> g_errInfoCopy;

struct Line {
    size_t start;   // offset of the first byte in the copy
    size_t length;  // bytes before the line end (CR and LF excluded)
    bool ended;     // a line end followed it
};

std::vector<Line> SplitLines(const std::vector<char>& bytes, size_t size)
{
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < size) {
        size_t end = pos;
        while (end < size && bytes[end] != '\n')
            ++end;
        bool ended = end < size;
        size_t length = end - pos;
        if (length > 0 && bytes[pos + length - 1] == '\r')
            --length;
        lines.push_back({pos, length, ended});
        pos = end + 1;
    }
    return lines;
}

void ReportBadLine(const std::vector<char>& bytes, const Line& line, size_t number)
{
    std::string text(bytes.data() + line.start, line.length);
    char head[32];
    std::snprintf(head, sizeof head, "Line %d error, ", static_cast<int>(number));
    AppMessageBox(head + text, kMbOk | kMbIconQuestion);
}
}  // namespace

void AsmLoadErrInfoFile()
{
    for (int i = 0; i < kMessageCount; ++i) {
        k_Messages[i].info = nullptr;
        AsmSetMessageHelp(i, nullptr);
    }
    g_errInfoCopy.clear();
    g_errInfoCopy.shrink_to_fit();

    std::string path = AppFindUnderProgramFolder("ERRINFO.MSG");
    if (path.empty())
        return;
    FILE* f = AppOpenRegularFile(path, "rb");
    if (!f)
        return;
    std::vector<char> bytes;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError)
        return;
    size_t size = bytes.size();
    bytes.push_back('\0');
    g_errInfoCopy = std::move(bytes);

    std::vector<Line> lines = SplitLines(g_errInfoCopy, size);
    // Each text ends at its line end: the CR or LF there becomes the text's terminating 0 (a last line without
    // a line end is terminated by the copy's own final 0).
    auto terminate = [](const Line& line) { g_errInfoCopy[line.start + line.length] = '\0'; };

    size_t i = 0;
    while (i < lines.size()) {
        const Line& nameLine = lines[i];
        if (nameLine.length == 0) {
            ++i;
            continue;
        }
        int id = AsmFindMessageByName(g_errInfoCopy.data() + nameLine.start, static_cast<int>(nameLine.length));
        if (id < 0 || i + 1 >= lines.size()) {
            ReportBadLine(g_errInfoCopy, nameLine, i + 1);
            return;
        }
        const Line& infoLine = lines[i + 1];
        if (infoLine.length == 0 || g_errInfoCopy[infoLine.start] != '\t') {
            ReportBadLine(g_errInfoCopy, infoLine, i + 2);
            return;
        }
        terminate(infoLine);
        k_Messages[id].info = g_errInfoCopy.data() + infoLine.start + 1;
        i += 2;
        bool firstHelp = true;
        while (i < lines.size() && lines[i].length > 0 && g_errInfoCopy[lines[i].start] == '\t') {
            terminate(lines[i]);
            if (firstHelp)
                AsmSetMessageHelp(id, g_errInfoCopy.data() + lines[i].start + 1);
            firstHelp = false;
            ++i;
        }
    }
}
