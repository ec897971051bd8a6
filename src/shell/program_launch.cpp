/*
 * Starts programs of the program folder, and runs Swift Writer with hooks through which the
 * launcher asks about the debug session, stops it and reports its end.
 */
#include "shell/program_launch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include "debugger/run_control.h"
#include "platform/child_process.h"
#include "platform/paths.h"
#include "platform/run_state.h"
#include "tools/writer_launcher.h"

void AppStartProgramInFolder(const std::string& name, const char* ext)
{
    AppLaunchProcess(AppProgramFilePath(nullptr, name, ext));
}

void AppRunSwiftWriter()
{
    SwiftWriterHooks hooks;
    hooks.sessionOpen = [] { return g_DebugSessionOpen.load() != 0; };
    hooks.stopDebugging = DbgStopDebugging;
    QPointer<QCoreApplication> app = QCoreApplication::instance();
    hooks.deliver = [app](std::function<void()> end) {
        // The guarded pointer turns null once the application object is destroyed; the end then
        // runs directly on the calling thread.
        if (app)
            QMetaObject::invokeMethod(app.data(), std::move(end), Qt::QueuedConnection);
        else
            end();
    };
    ToolRunSwiftWriter(hooks);
}
