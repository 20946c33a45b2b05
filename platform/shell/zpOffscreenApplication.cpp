/*
 * Creates the toolkit's GUI application for drawing without a display, forcing the offscreen
 * platform and a handler that passes only critical and fatal messages to standard error.
 */
#include "platform/shell/zpOffscreenApplication.h"

#include <QGuiApplication>
#include <cstdlib>
#include <iostream>

namespace tolvane {

namespace {

// Run before the application object exists: the platform is chosen then.
char* Prepare(char* program) {
    // Overwrites any platform the environment already names.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << message.toStdString() << '\n';
    });
    return program;
}

}  // namespace

TzpOffscreenApplication::TzpOffscreenApplication(char* program)
    : FArgv{Prepare(program), nullptr}, FApplication(std::make_unique<QGuiApplication>(FArgc, FArgv)) {}

TzpOffscreenApplication::~TzpOffscreenApplication() = default;

}  // namespace tolvane
