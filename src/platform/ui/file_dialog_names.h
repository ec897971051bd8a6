// Names that Qt's file dialogs cannot list. Qt reads a folder's names as UTF-8 and leaves out every entry whose
// bytes are not valid UTF-8 (its folder listing skips them before the dialog sees them), so such a file would
// silently be missing from the dialog. The dialog names them under its list instead, with the replacement
// character for each byte that is not UTF-8, each as a link that chooses it; UiDialogPath then hands back the
// entry's own bytes.
#pragma once

#include <QStringList>

#include <string>

class QFileDialog;

// The entries of `folder` (the file system's bytes) whose names are not valid UTF-8, as UiPathText shows them,
// sorted (names that show alike in the order of their bytes).
QStringList UiUnlistableNames(const std::string& folder);

// Adds the line that names the unlistable entries of the folder shown to a file dialog of Qt's own kind (none
// while the folder has none) and keeps it up to date as the user moves between folders.
void UiNoteUnlistableNames(QFileDialog* dialog);

// The path a file dialog of Qt's own kind ended with, as the file system's bytes: the entry chosen from the line
// of unlistable names as it stands on disk, else the dialog's first selected file through UiPathBytes. Empty when
// the dialog has none.
std::string UiDialogPath(const QFileDialog& dialog);
