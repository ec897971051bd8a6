// Where the editor draws the execution point: during a debug session, on the line of a document whose number (the
// line's number when the file was loaded) is the stopped PC's source line, when the PC's source file is that
// document's file in the project. Needs no display.
#pragma once

#include <cstdint>

#include "platform/edit_debug_hooks.h"

// The icons of a document line with this number in a document with this project index, from the session flag,
// the execution point and the run control's error flags. 0 when the line is not the execution point's.
unsigned EditExecutionPointIcons(int lineNumber, int projectIndex);

// Whether a document line carries the call-stack icon 371: the line of the call-stack entry the user chose in the
// Variable bar (none while entry 0 or nothing is chosen), matched as the execution point is, by the line's number
// and the document's project index. Like the execution point it belongs to a stopped target in a session: a run
// or the session's end takes it away.
bool EditIsCallStackLine(int lineNumber, int projectIndex);
