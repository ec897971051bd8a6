// The breakpoint rows pinned to the lines of open documents: the markers' passes (after a load, after a save,
// before a close) read and update the debugger's table through these clients, and the table asks for its markers
// to be pinned again when rows change outside an editor (Remove All, a load, a failed re-apply).
#pragma once

// Installs the clients over the ones installed before (the location lists keep the other kinds) and the table's
// marker hook. Done once.
void AppInstallBreakpointMarkers();
// Pins the markers again: of every document (row -1) or of the document of the row's file.
void AppRefreshBreakpointMarkers(int row);
