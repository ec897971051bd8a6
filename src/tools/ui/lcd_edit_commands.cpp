// The command bodies of the LCD editors: pick the file, load it or the picture, run the dialog, save on OK.
#include <QImage>

#include <cstdio>
#include <memory>
#include <new>
#include <set>

#include "builder/build_globals.h"
#include "chip/chip_record.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "sim/lcd_model.h"
#include "tools/lcd_edit_files.h"
#include "tools/lcd_edit_planes.h"
#include "tools/tool_services.h"
#include "platform/ui/text_codec.h"
#include "tools/ui/lcd_edit_dialog.h"

namespace {

// The document string of the LCD model's save prompt.
constexpr int kLcdFileStringId = 354;

bool IsPattern(const std::string& path)
{
    return path.find_first_of("*?") != std::string::npos;
}

// Saves directly over an existing file, else through the save prompt; an empty path when cancelled.
std::string SavePath(std::string path)
{
    if (!path.empty() && !IsPattern(path) && AppFileExists(path))
        return path;
    if (!ToolUi().PromptSaveFile(kLcdFileStringId, path))
        return {};
    return path;
}

// Reads a picture through Qt into the model: any format Qt reads with two colours, one of them white.
bool ImportPicture(const std::string& path)
{
    uint8_t head[34] = {};
    std::size_t headSize = 0;
    if (std::FILE* f = AppOpenRegularFile(path, "rb")) {
        headSize = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
    }
    // The decoder would expand a run-length picture; the plane editor refuses it before it is decoded.
    if (LcdCheckBmpHeaders(head, headSize) == LcdPictureResult::kCompressed) {
        AppMessageBox(LcdPictureMessage(path, LcdPictureResult::kCompressed), kMbIconQuestion);
        return false;
    }
    const QImage image(UiPathText(path));
    if (image.isNull()) {
        AppMessageBox(path + " is not a Bitmap file !!!", kMbIconQuestion);
        return false;
    }
    if (image.width() > kLcdMaxPictureSide || image.height() > kLcdMaxPictureSide) {
        AppMessageBox(LcdPictureMessage(path, LcdPictureResult::kTooLarge), kMbIconQuestion);
        return false;
    }
    std::vector<uint32_t> palette;
    for (QRgb colour : image.colorTable())
        palette.push_back(colour & 0xFFFFFF);
    std::vector<uint32_t> pixels(static_cast<size_t>(image.width()) * image.height());
    std::set<uint32_t> seen;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const uint32_t colour = image.pixel(x, y) & 0xFFFFFF;
            pixels[static_cast<size_t>(y) * image.width() + x] = colour;
            if (seen.size() < 3)
                seen.insert(colour);
        }
    }
    if (palette.empty())
        palette.assign(seen.begin(), seen.end());
    const LcdPictureResult result = LcdImportPicture(image.width(), image.height(), palette, pixels);
    if (result != LcdPictureResult::kOk) {
        AppMessageBox(LcdPictureMessage(path, result), kMbIconQuestion);
        return false;
    }
    return true;
}

}  // namespace

void ToolEditLcdPane()
{
    std::string path = LcdEditDotsDefaultName(g_TargetPath);
    // "Open" loads the picked model, "New" starts from the one in memory; Cancel (or Escape) leaves the command,
    // so that opening the dialog by mistake changes nothing.
    const int answer =
        ToolUi().BrowseFileLabelled("Open / New .LCD file", "Open", "New", "LCD File (*.lcd)|*.lcd||", path);
    if (answer == 0)
        return;
    if (answer == 1) {
        if (!AppFileExists(path) || !LcdEditLoadDots(path))
            return;
    } else {
        LcdResetMaxCom();
    }
    // A file name still holding wildcards names no file: the pattern source then asks for a save first.
    g_LcdFilePath = IsPattern(path) ? std::string() : path;

    std::unique_ptr<LcdEditGrid> grid;
    try {
        grid = std::make_unique<LcdEditGrid>();
    } catch (const std::bad_alloc&) {
        AppMessageBox("Allocate memory fail !!!", kMbIconQuestion);
        return;
    }
    if (const size_t skipped = grid->LoadDots(g_LcdInfo.dots, g_LcdComShift))
        AppMessageBox(std::to_string(skipped) + " pixels of the LCD model lie outside the 640 x 128 grid and are left out",
                      kMbIconWarning);

    CLcdEditDlg dialog(false, grid.get());
    if (dialog.exec() != QDialog::Accepted)
        return;
    g_LcdInfo.RemoveAllDots();
    g_LcdInfo.dots = grid->ToDots(g_LcdComShift);
    const std::string savePath = SavePath(path);
    if (!savePath.empty() && LcdEditSaveDots(savePath))
        g_LcdFilePath = savePath;
}

void ToolEditBmpPlanes()
{
    std::string path = LcdEditPlanesDefaultName(g_TargetPath);
    if (!ToolUi().BrowseFile("Open .LCD / BMP", "Screen File (*.lcd)|*.lcd|Bitmap (*.bmp)|*.bmp||", path) ||
        !AppFileExists(path))
        return;
    g_LcdFilePath = path;
    if (AppPathHasExt(path, {".LCD"})) {
        if (!LcdEditLoadPlanes(path))
            return;
    } else if (!ImportPicture(path)) {
        return;
    }
    // The dialog's surfaces: without memory for a picture of the model's size nothing is edited.
    const LcdGeometry& g = g_LcdInfo.geometry;
    if (QImage(std::max(g.x, 1), std::max(g.y, 1), QImage::Format_RGB32).isNull()) {
        AppMessageBox("The system memory is not enough,\n please close other applications !!!", kMbIconQuestion);
        return;
    }
    CLcdEditDlg dialog(true, nullptr);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::string savePath = SavePath(AppPathChangeExtTo(path, ".LCD"));
    if (!savePath.empty())
        LcdEditSavePlanes(savePath, g_CurrentChip.name, AppPathFileName(g_TargetPath));
}
