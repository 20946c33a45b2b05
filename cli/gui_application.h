// The Qt application object of a conversion that draws: fonts and drawing
// need it, on the offscreen platform, which needs no display. Conversions
// that only extract text go without it and start faster.
#pragma once

#include <QGuiApplication>

namespace tolvane::cli {

class GuiApplication {
public:
    explicit GuiApplication(char* program);
    GuiApplication(const GuiApplication&) = delete;
    GuiApplication& operator=(const GuiApplication&) = delete;

private:
    // QGuiApplication keeps references to these for its lifetime.
    int FArgc = 1;
    char* FArgv[2];
    QGuiApplication FApplication;
};

}  // namespace tolvane::cli
