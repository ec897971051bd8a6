#include "platform/ui/file_dialog_names.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "platform/ui/text_codec.h"

namespace {

// The folder's bytes and the bytes of each unlistable entry, as the line shows them.
constexpr const char* kChosenBytes = "k7ChosenPathBytes";

std::vector<std::string> UnlistableEntries(const std::string& folder, bool foldersOnly)
{
    std::vector<std::string> entries;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return entries;
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + '/';
    while (const dirent* entry = readdir(dir)) {
        struct stat st {};
        if (!UiDecodeUtf8(entry->d_name) &&
            (!foldersOnly || (stat((prefix + entry->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))))
            entries.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const std::string& a, const std::string& b) {
                  const QString shownA = UiPathText(a), shownB = UiPathText(b);
                  return shownA != shownB ? shownA < shownB : a < b;  // names that show alike in byte order
              });
    return entries;
}

void ShowFor(QFileDialog* dialog, QLabel* line, const QString& folder)
{
    const std::string bytes = UiPathBytes(folder);
    const std::vector<std::string> entries = UnlistableEntries(bytes, dialog->fileMode() == QFileDialog::Directory);
    line->setVisible(!entries.empty());
    line->setProperty("folder", QByteArray::fromStdString(bytes));
    QStringList links;
    QList<QByteArray> names;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        links << QString("<a href=\"%1\">%2</a>").arg(i).arg(UiPathText(entries[i]).toHtmlEscaped());
        names << QByteArray::fromStdString(entries[i]);
    }
    line->setProperty("entries", QVariant::fromValue(names));
    line->setText(entries.empty() ? QString()
                                  : QString("Not listed above, as their names are not valid UTF-8: %1")
                                        .arg(links.join(", ")));
}

}  // namespace

QStringList UiUnlistableNames(const std::string& folder)
{
    QStringList names;
    for (const std::string& entry : UnlistableEntries(folder, false))
        names << UiPathText(entry);
    return names;
}

void UiNoteUnlistableNames(QFileDialog* dialog)
{
    auto* grid = qobject_cast<QGridLayout*>(dialog->layout());
    if (!grid)
        return;  // the desktop's own dialog: nothing of ours goes into it
    auto* line = new QLabel(dialog);
    line->setObjectName("unlistableNames");
    line->setWordWrap(true);
    line->setTextFormat(Qt::RichText);
    line->setTextInteractionFlags(Qt::TextBrowserInteraction);  // the links reached with Tab as well
    grid->addWidget(line, grid->rowCount(), 0, 1, grid->columnCount());
    // A name chosen here goes into the name field and ends the dialog as Open would; Qt's own check that the file
    // exists would look for the replacement character's bytes, so the dialog is accepted past it.
    QObject::connect(line, &QLabel::linkActivated, dialog, [dialog, line](const QString& link) {
        const auto entries = line->property("entries").value<QList<QByteArray>>();
        const qsizetype i = link.toLongLong();
        if (i < 0 || i >= entries.size())
            return;
        std::string folder = line->property("folder").toByteArray().toStdString();
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        dialog->setProperty(kChosenBytes, QByteArray::fromStdString(folder + entries[i].toStdString()));
        for (auto* view : dialog->findChildren<QAbstractItemView*>())
            view->clearSelection();
        if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
            edit->setText(UiPathText(entries[i].toStdString()));
        dialog->QDialog::accept();
    });
    // The dialog tells a folder entered from its list or its history (directoryEntered), but not one it moved to
    // because a folder's path was typed into the name field: its model's root, which every move changes, is
    // followed as well.
    QObject::connect(dialog, &QFileDialog::directoryEntered, line,
                     [dialog, line](const QString& folder) { ShowFor(dialog, line, folder); });
    if (auto* model = dialog->findChild<QFileSystemModel*>())
        QObject::connect(model, &QFileSystemModel::rootPathChanged, line,
                         [dialog, line](const QString& folder) { ShowFor(dialog, line, folder); });
    ShowFor(dialog, line, dialog->directory().absolutePath());
}

std::string UiDialogPath(const QFileDialog& dialog)
{
    const QVariant chosen = dialog.property(kChosenBytes);
    if (chosen.isValid())
        return chosen.toByteArray().toStdString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? std::string() : UiPathBytes(files.front());
}
