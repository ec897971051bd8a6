// Why a file cannot be read or written, as a message tells the user.
#pragma once

#include <string>
#include <string_view>

// The reason for an errno that an open, a read or a write of `path` left: the system's text, and for a file that is
// no regular file (EINVAL from the readers of paths.h) what it is instead (a FIFO, a device).
std::string AppFileErrorText(const std::string& path, int err);
// Why the file (looked up as AppFindFileNoCase does) cannot be opened for reading, after an open that failed.
std::string AppOpenFailureReason(std::string_view path);
