// The editor's document reader: any bytes, opened as an assembly source and as a protected source. Whatever
// opens, saved and opened again, gives the same lines, and a file with one kind of line end saves as it was; a
// protected save opens again with its password to the same lines. Nothing may crash, hang or leak, whatever the
// header holds.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/document_host.h"
#include "editor/edit_document.h"
#include "platform/message_box.h"

namespace {

class FuzzHost : public DocumentHost {
public:
    bool AskString(const std::string&, std::string* answer) override
    {
        *answer = "pw";
        return true;
    }
    void DocumentSaved(const std::string&) override {}  // the fuzzer keeps no recent list
};

std::vector<std::string> Texts(const CMEditDoc& doc)
{
    std::vector<std::string> out;
    for (const LineRecord& l : doc.lines())
        out.push_back(l.text.str());
    return out;
}

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "property failed: %s\n", what);
        abort();
    }
}

std::string& FolderPath()
{
    static std::string folder;
    return folder;
}

// The work folder goes when the process ends (a run that fails a check keeps it, for a look at its files).
void RemoveFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(FolderPath(), ec);
}

const std::string& Folder()
{
    std::string& folder = FolderPath();
    if (folder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/k7fuzzdocXXXXXX";
        const char* made = mkdtemp(pattern.data());
        Check(made != nullptr, "a work folder");
        folder = made;
        std::atexit(RemoveFolder);
    }
    return folder;
}

// The file's line ends are all of one kind (CR LF, CR or LF), or it has none.
bool OneKindOfLineEnd(const std::string& bytes)
{
    std::string first;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        std::string end(1, bytes[i]);
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            end += bytes[++i];
        if (first.empty())
            first = end;
        else if (end != first)
            return false;
    }
    return true;
}

std::string ReadFile(const std::string& path)
{
    std::string bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    Check(f != nullptr, "the saved file can be read");
    char block[4096];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, f)) != 0)
        bytes.append(block, got);
    std::fclose(f);
    return bytes;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    Check(f != nullptr, "the input file can be written");
    if (size != 0)
        Check(std::fwrite(data, 1, size, f) == size, "the input file is written whole");
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzHost host;
    SetDocumentHost(&host);
    SetMessageBoxHandler([](const std::string&, const std::string&, unsigned type) {
        return MessageBoxDefaultAnswer(type);
    });
    const std::string plain = Folder() + "/in.asm";
    const std::string scr = Folder() + "/in.scr";
    WriteFile(plain, data, size);
    WriteFile(scr, data, size);

    {
        CMEditDoc doc;
        Check(doc.Open(plain), "a readable file opens");
        const std::vector<std::string> lines = Texts(doc);
        Check(!lines.empty(), "a document has a line");
        Check(doc.DoFileSave(), "the document saves");
        // A file with one kind of line end is written back as it was, byte for byte.
        const std::string bytes(reinterpret_cast<const char*>(data), size);
        if (OneKindOfLineEnd(bytes))
            Check(ReadFile(plain) == bytes, "a file with one kind of line end is saved as it was");
        CMEditDoc again;
        Check(again.Open(plain), "the saved file opens");
        Check(Texts(again) == lines, "saved and opened again, the lines are the same");
        // Saved under a protected name with a password, it opens with that password.
        Check(doc.DoSave(scr), "a protected save succeeds");
        CMEditDoc secured;
        Check(secured.Open(scr), "the protected file opens with its password");
        Check(Texts(secured) == lines, "the protected file holds the same lines");
        doc.OnCloseDocument();
        again.OnCloseDocument();
        secured.OnCloseDocument();
    }
    {
        WriteFile(scr, data, size);
        CMEditDoc doc;
        if (doc.Open(scr))
            Check(!doc.lines().empty(), "a protected document has a line");
        doc.OnCloseDocument();
    }
    SetMessageBoxHandler(nullptr);
    SetDocumentHost(nullptr);
    return 0;
}
