// The application object of a program that draws without a display: fonts
// and painting need one, on the offscreen platform. The toolkit's own
// notices (runtime folders, font fallbacks) are kept off the program's
// error output; only critical ones are shown.
#pragma once

#include <memory>

class QGuiApplication;

namespace tolvane {

class TzpOffscreenApplication {
public:
    // program: the program's name (argv[0]), kept for the object's lifetime.
    explicit TzpOffscreenApplication(char* program);
    ~TzpOffscreenApplication();
    TzpOffscreenApplication(const TzpOffscreenApplication&) = delete;
    TzpOffscreenApplication& operator=(const TzpOffscreenApplication&) = delete;

private:
    // The application object keeps references to these for its lifetime.
    int FArgc = 1;
    char* FArgv[2];
    std::unique_ptr<QGuiApplication> FApplication;
};

}  // namespace tolvane
