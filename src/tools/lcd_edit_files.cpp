/*
 * Loads and saves the two forms of an LCD model, the dot list and the bitmap planes, for their
 * editors. The models are globals that a load fills in place, so Load first takes a ModelSnapshot
 * and puts it back when the archive cannot be read. Saving goes through Save, and the g_LcdState
 * marks change only after the file has been written. The two default-name functions only suggest a
 * name for the file dialog.
 */
#include "tools/lcd_edit_files.h"

#include <filesystem>
#include <system_error>

#include "platform/archive.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "sim/lcd_model.h"
#include "tools/lcd_edit_planes.h"

namespace {

// Everything a load of either form may change, so that a failed load can be undone.
struct ModelSnapshot {
    // The initialisers copy the globals at the moment a snapshot is declared, so it has to be
    // declared before anything is cleared or loaded.
    LcdGeometry geometry = g_LcdInfo.geometry;
    std::vector<std::optional<std::vector<uint32_t>>> dots = g_LcdInfo.dots;
    int32_t byteCount = g_BmpInfo.byteCount, planes = g_BmpInfo.planes, bitsPerPixel = g_BmpInfo.bitsPerPixel;
    std::vector<std::optional<LcdBitmap>> planeBitmaps = g_BmpInfo.planeBitmaps;
    LcdBitmap base = g_LcdBaseBitmap;
    int maxCom = g_LcdMaxCom, comShift = g_LcdComShift;

    // Moves the saved lists back into the globals, so it may be called only once for a snapshot.
    void Restore()
    {
        g_LcdInfo.geometry = geometry;
        g_LcdInfo.dots = std::move(dots);
        g_BmpInfo.byteCount = byteCount;
        g_BmpInfo.planes = planes;
        g_BmpInfo.bitsPerPixel = bitsPerPixel;
        g_BmpInfo.planeBitmaps = std::move(planeBitmaps);
        g_LcdBaseBitmap = std::move(base);
        g_LcdMaxCom = maxCom;
        g_LcdComShift = comShift;
    }
};

bool IsEmptyFile(const std::string& path)
{
    std::error_code error;
    // A path that is missing or cannot be examined does not count as empty; it goes on to the
    // archive loader and fails there.
    return std::filesystem::is_regular_file(path, error) && std::filesystem::file_size(path, error) == 0 && !error;
}

// The flag must match the object: true with g_BmpInfo, false with g_LcdInfo. It chooses which list
// is cleared first and whether the planes are padded at the end.
bool Load(const std::string& path, ArchiveObject& object, bool planes)
{
    ModelSnapshot snapshot;
    if (planes)
        g_BmpInfo.RemoveAllPlanes();
    else
        g_LcdInfo.RemoveAllDots();
    if (IsEmptyFile(path)) {
        // Nothing in it: an empty model of this form.
        g_LcdInfo.geometry = LcdGeometry{};
        LcdResetMaxCom();
        if (planes) {
            g_LcdBaseBitmap = LcdBitmap{};
            g_BmpInfo.byteCount = 0;
        }
    } else if (!AppLoadArchiveChecked(path, object)) {
        snapshot.Restore();
        return false;
    }
    // An empty or short file still leaves kLcdMinPlanes entries, the added ones without a bitmap;
    // a longer list is not cut.
    if (planes && g_BmpInfo.planeBitmaps.size() < kLcdMinPlanes)
        g_BmpInfo.planeBitmaps.resize(kLcdMinPlanes);
    return true;
}

bool Save(const std::string& path, ArchiveObject& object)
{
    if (AppSaveArchiveChecked(path, object))
        return true;
    AppMessageBox("Can't write " + path + " !!!", kMbIconWarning);
    return false;
}

bool Exists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::string LcdEditDotsDefaultName(const std::string& targetPath)
{
    return targetPath.empty() ? "*.LCD" : AppPathChangeExtTo(targetPath, ".LCD");
}

std::string LcdEditPlanesDefaultName(const std::string& targetPath)
{
    if (targetPath.empty())
        return "*.BM?";
    // The first of the two names that exists as a file wins, so a .BMP is offered only when there
    // is no .LCD beside the target.
    for (const char* ext : {".LCD", ".BMP"}) {
        const std::string path = AppPathChangeExtTo(targetPath, ext);
        if (Exists(path))
            return path;
    }
    return "*.*";
}

bool LcdEditLoadDots(const std::string& path)
{
    // Nothing in the file tells the two forms apart, but a dot-list file never reads as planes: a file that does
    // is the plane editor's, and read as dots it would show as an empty model that OK would save over it.
    if (!IsEmptyFile(path)) {
        // The trial load writes into the live plane model, so the snapshot is put back whether it
        // succeeds or not, and before Load takes its own. An empty file skips the trial because it
        // is a valid empty model in either form.
        ModelSnapshot snapshot;
        const bool planeForm = AppLoadArchive(path, g_BmpInfo) == 0;
        snapshot.Restore();
        if (planeForm) {
            AppMessageBox(path + " is a bitmap-plane LCD file: open it with \"Edit the BMP / BMS plane\" !!!",
                          kMbIconQuestion);
            return false;
        }
    }
    return Load(path, g_LcdInfo, false);
}

bool LcdEditLoadPlanes(const std::string& path)
{
    return Load(path, g_BmpInfo, true);
}

bool LcdEditSaveDots(const std::string& path)
{
    if (!Save(path, g_LcdInfo))
        return false;
    // Element 1 tells which form was saved last: 0 for dots here, 1 for planes in
    // LcdEditSavePlanes. After a failed save the earlier marks stand.
    g_LcdState[0] = 1;
    g_LcdState[1] = 0;
    return true;
}

bool LcdEditSavePlanes(const std::string& path, const std::string& chipName, const std::string& targetFileName)
{
    if (!Save(path, g_BmpInfo))
        return false;
    g_LcdState[0] = 1;
    g_LcdState[1] = 1;
    // Kept with the marks of a plane save only; saving dots leaves both names as they were.
    g_LcdPlaneChip = chipName;
    g_LcdPlaneTarget = targetFileName;
    return true;
}
