/*
 * Builds the window's one Qt style sheet, a single literal that the window applies to itself so it
 * reaches every child control.
 */
#include "app/gui/zpSkin.h"

namespace tolvane {

// Slate panels with the emblem's blue and amber; compact, since the window
// is a small fixed strip.
QString SkinStyleSheet() {
    // The rules with #TForm1, #Label2 and #StatusPanel1 match the object names set in the window's
    // constructor and PlaceControls. If one of those names changes, that rule no longer applies.
    // The status bar rules style the panel and gauge added there.
    return QStringLiteral(R"(
QWidget { font-family: "Liberation Sans", "DejaVu Sans"; font-size: 11px; }
QWidget#TForm1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #eef2f6, stop:1 #d9e1ea); }
QLabel { color: #1f2d3a; }
QLabel#Label2 { color: #1f4e79; }
QPushButton {
    color: #ffffff; border: 1px solid #173b5c; border-radius: 3px; padding: 0 6px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3b74a8, stop:1 #1f4e79);
}
QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4a86bd, stop:1 #275d8f); }
QPushButton:pressed { background: #173b5c; }
QPushButton:disabled { color: #c8d2dc; background: #8a9bab; border-color: #7a8b9b; }
QLineEdit, QComboBox {
    color: #1f2d3a; background: #ffffff; border: 1px solid #8a9bab; border-radius: 2px; padding: 0 3px;
}
QLineEdit:focus, QComboBox:focus { border-color: #e07a1f; }
QComboBox::drop-down { border-left: 1px solid #8a9bab; width: 16px; }
QComboBox QAbstractItemView { background: #ffffff; selection-background-color: #1f4e79; }
QStatusBar { background: #c9d3de; border-top: 1px solid #a9b6c3; }
QStatusBar::item { border: none; }
QLabel#StatusPanel1 { padding-left: 4px; border-right: 1px solid #a9b6c3; }
QProgressBar { background: #eef2f6; border: 1px solid #a9b6c3; border-radius: 2px; text-align: center; height: 13px; }
QProgressBar::chunk { background: #e07a1f; }
)");
}

}  // namespace tolvane
