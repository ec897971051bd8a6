// The trace navigation commands of the main frame (Next Trace, Prev Trace, Prev Single Trace): the trace moves
// by 64 records or one, forward or back, then the stop is handled as after a run.
#pragma once

// Whether the command is one of them.
bool DbgIsTraceCommand(int id);
// Enabled while the program is loaded into the target, the target idle and the trace able to move in the
// command's direction.
bool DbgTraceCommandEnabled(int id);
void DbgRunTraceCommand(int id);
