// `tolvane-gui [FILE.pdf]`: the window, with FILE chosen as if by Open (the
// way a desktop entry passes a file). --help and --version answer without a
// display.
#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

#include "app/gui/zpMainWindow.h"

namespace {

constexpr const char* kUsage =
    "usage: tolvane-gui [FILE.pdf]\n"
    "Opens the Tolvane window; FILE is shown as the chosen file.\n"
    "Convert writes the pages beside FILE as text, EMF, PNG, JPEG, BMP, GIF,\n"
    "WMF, SVG or TIFF files. The command line is `tolvane` (tolvane --help).\n";

}  // namespace

int main(int argc, char** argv) {
    // The help and version options are scanned before QApplication is built, so they answer
    // without a display; the first one found wins.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tolvane-gui %s\n", TOLVANE_VERSION);
            return 0;
        }
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    QApplication::setApplicationVersion(QStringLiteral(TOLVANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("tolvane"));
    // The conversion object is declared before the window, so it is destroyed after it. The window
    // keeps only a reference to it.
    tolvane::TzpConversionThread conversions;
    tolvane::TForm1 window(conversions);
    const QStringList arguments = QApplication::arguments();
    // More than one file argument prints the usage to stderr and exits with 2, before anything is
    // shown.
    if (arguments.size() > 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (arguments.size() == 2) window.SelectFile(arguments.at(1));
    window.show();
    return QApplication::exec();
}
