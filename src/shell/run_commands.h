// The debug commands of the main frame (Reset, Single, Step Over, Step Out, Go, Go-or-Break, Break, Stop Debugging,
// Run to Cursor, PC to Cursor, Animate, Show Next Statement, the trace commands) with their enable rules, and the
// debugger's window services on the main frame: the execution point, the Run window and the editor through the
// program's services, the session's accelerators and bar mode, the close of the scripted run, the waits that keep
// delivering what worker threads send, and the keyboard filter of simulator runs.
#pragma once

class CommandMap;
class CMainFrame;

void AppInstallRunCommands(CommandMap& map);
// Installs the window services, the main frame's notification handler and the keyboard filter for the frame;
// the uninstall takes them back (the frame's destruction).
void AppInstallDebuggerFrame(CMainFrame& frame);
void AppUninstallDebuggerFrame();
