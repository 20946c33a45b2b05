/*
 * Turns a local path into a file URL and asks the desktop services to open it.
 */
#include "platform/shell/zpShell.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace tolvane {

void ShellOpen(const std::string& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path))); }

}  // namespace tolvane
