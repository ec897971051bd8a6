// The live-update launcher: starts the updater program that sits in the program folder, named by QlLU.ini there
// (section "General": AppName, the updater's file name; AutoRun, nonzero to start it at every start of the
// program). The file is read once, when the launcher is made with the main frame; a change takes effect at the
// next start. The updater runs beside the program: nothing waits for it, and a failed start is not reported.
#pragma once

#include <string>

class CLiveUpdateLauncher {
public:
    // Reads QlLU.ini of the program folder (g_ProgramFolder when none is given).
    CLiveUpdateLauncher();
    explicit CLiveUpdateLauncher(const std::string& programFolder);
    virtual ~CLiveUpdateLauncher() = default;

    // At start-up: the updater with the single argument "/RunByIDS", when AutoRun is on.
    void RunAtStartup() const;
    // "Check Live Update": the updater without arguments, whenever QlLU.ini was found.
    void RunNow() const;

    bool IsConfigured() const { return m_bConfigured; }
    bool IsAutoRun() const { return m_bAutoRun; }
    // The updater's path: the program folder followed by AppName, as the name is found on disk. AppName is a file
    // name of the program folder: a name that holds a folder (a separator, "..") is not taken, and the path is
    // then the bare folder, which starts nothing.
    const std::string& UpdaterPath() const { return m_updater; }

private:
    std::string m_updater;
    bool m_bConfigured = false;
    bool m_bAutoRun = false;
};
