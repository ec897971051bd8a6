// The debugger's jumps into the editor windows: a file's view found or opened, its window brought forward with the
// focus, and a line of it shown (by its 1-based line, or by the number the line had when the file was loaded, as
// the program image's source records hold it). Also the margins repainted when the execution point moves.
#pragma once

#include <cstdint>
#include <string>

class CMEditView;

// The editor view of a file: the window that shows it, else the file opened in a new one (a name may differ from
// the disk's in case or separators). Null when it cannot be opened or there is no main window.
CMEditView* AppGetFileView(const std::string& path);
// AppGetFileView, with the view's window restored when it is minimised, made the active window, and the view
// given the focus. Null passes through.
CMEditView* AppActivateEditView(const std::string& path);
// The file's view activated and the caret on the 1-based line (clamped to the last line).
void EditShowFileLine(const std::string& path, int line);
// Source file number fileIndex of the last build activated and the caret on the first line that carries this
// line number; a file index that the last build does not have shows nothing.
void EditShowSourcePosition(uint32_t line, int fileIndex);
// The icon margins of every editor window repainted (asked from a worker thread: on the user-interface thread).
void EditRepaintAllMargins();
