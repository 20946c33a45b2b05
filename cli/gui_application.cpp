#include "cli/gui_application.h"

#include <cstdlib>
#include <iostream>

namespace tolvane::cli {

namespace {

// Run before the application object exists: the platform is chosen then.
char* Prepare(char* program) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt's own notices (runtime folders, font fallbacks) are not ours to show.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << message.toStdString() << '\n';
    });
    return program;
}

}  // namespace

GuiApplication::GuiApplication(char* program)
    : FArgv{Prepare(program), nullptr}, FApplication(FArgc, FArgv) {}

}  // namespace tolvane::cli
