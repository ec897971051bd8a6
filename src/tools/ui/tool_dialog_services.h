// The Qt answers to the file tools' questions: the main frame's shared file dialogs, dialog 257 "Report" and the wait
// cursor, installed by the application at start-up in place of the headless answers.
#pragma once

class CTestReportDlg;

// The dialog the test image is showing (nullptr when none), so that tests can answer it.
CTestReportDlg* ToolActiveTestReportDialog();

// Installs the Qt answers to the tools' questions; Uninstall puts the headless ones back.
void InstallToolDialogs();
void UninstallToolDialogs();
