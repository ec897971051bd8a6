// The Output bar's Find in Files panes as the pane a search writes into, and the wait on the user-interface thread
// that keeps delivering the search's lines; the shell hands both to the editor's views when it starts.
#pragma once

class FindInFilesPane;

// The pane of the Output bar's two Find in Files panes, reached from the search's thread through their wrappers.
FindInFilesPane& UiFindInFilesPane();
// Installs the pump that a wait for the search runs between its short waits.
void UiInstallFindInFilesWait();
