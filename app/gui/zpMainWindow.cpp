/*
 * The fixed-size main window. It places its controls, takes a file from Open, a drop or
 * SelectFile, and passes a request with the typed password to the shared conversion thread.
 * Signals from that thread arrive queued on the window's thread and update the status panel, the
 * gauge and modal message boxes. Closing while a conversion runs only stops it; the window closes
 * when Finished arrives. The output type is the combo box index cast to TzpOutputType.
 */
#include "app/gui/zpMainWindow.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QScreen>
#include <QUrl>

#include <array>

#include "app/gui/zpSkin.h"
#include "app/zpOutputTypes.h"

namespace tolvane {

namespace {

// The client size matches the rectangles in PlaceControls; the status bar takes the bottom 21
// pixels.
constexpr int kClientWidth = 477;
constexpr int kClientHeight = 147;
constexpr int kStatusBarHeight = 21;
constexpr int kStatusPanelWidth = 120;

struct TzpPlace {
    QWidget* control;
    const char* name;
    QRect rect;
};

// The local PDF file a drag carries, or an empty text.
QString DraggedPdf(const QMimeData* data) {
    // Only a drag of exactly one URL is taken. Several files, or none, give an empty text.
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return {};
    const QUrl url = data->urls().constFirst();
    // The .pdf ending is checked without regard to case, so "A.PDF" is taken. The file's contents
    // are not looked at here.
    if (!url.isLocalFile() || !url.toLocalFile().endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) return {};
    return url.toLocalFile();
}

}  // namespace

TForm1::TForm1(TzpConversionThread& conversions, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      FConversion(conversions) {
    setObjectName(QStringLiteral("TForm1"));
    // The caption is the program name followed by kWebAddress; the logo's tooltip reuses the
    // caption below.
    setWindowTitle(QStringLiteral("Tolvane - ") + QLatin1String(kWebAddress));
    setWindowIcon(DrawEmblem(64));
    setStyleSheet(SkinStyleSheet());
    setAcceptDrops(true);
    PlaceControls();

    // The items are added in kOutputTypeNames order, because Convert casts the chosen index to
    // TzpOutputType. An index of -1 leaves no type chosen, which Button2Click refuses.
    for (const std::string_view name : kOutputTypeNames) ComboBox1.addItem(QString::fromLatin1(name));
    ComboBox1.setCurrentIndex(-1);
    PWEdit.setToolTip(QStringLiteral("Enter password (if any)"));
    Label2.setTextFormat(Qt::PlainText);
    Label2.setWordWrap(true);
    Label2.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The logo is drawn after PlaceControls, so Image1 already has its 130 by 32 size.
    Image1.setPixmap(DrawLogo(Image1.width(), Image1.height()));
    Image1.setCursor(Qt::PointingHandCursor);
    Image1.setToolTip(windowTitle());
    Gauge1.setMinimum(0);
    Gauge1.setTextVisible(false);
    OpenDialog1.setFileMode(QFileDialog::ExistingFile);
    OpenDialog1.setOption(QFileDialog::DontUseNativeDialog);

    connect(&Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(&Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(&Image1, &TzpClickableImage::Clicked, this, &TForm1::Image1Click);
    // Each signal is emitted on FThread and is queued here, so these slots touch the widgets on
    // the window's thread only.
    connect(&FConversion, &TzpConversionThread::StatusChanged, this, &TForm1::ShowStatus);
    connect(&FConversion, &TzpConversionThread::GaugeChanged, this, &TForm1::ShowGauge);
    connect(&FConversion, &TzpConversionThread::AfterEndPage, this, &TForm1::AfterEndPage);
    connect(&FConversion, &TzpConversionThread::AfterEndDoc, this, &TForm1::AfterEndDoc);
    connect(&FConversion, &TzpConversionThread::Warning, this, &TForm1::zpPDFDocument1Warning);
    connect(&FConversion, &TzpConversionThread::PasswordRefused, this,
            [this] { ShowMessage(QMessageBox::Warning, QLatin1String(kWrongPasswordText)); });
    connect(&FConversion, &TzpConversionThread::Failed, this,
            [this](const QString& message) { ShowMessage(QMessageBox::Critical, message); });
    connect(&FConversion, &TzpConversionThread::Finished, this, &TForm1::ConversionFinished);

    // The window is centred on the available area of its screen by subtracting half the client
    // size from the screen's centre.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - QPoint(kClientWidth / 2, kClientHeight / 2));
}

// A conversion of a window that goes is stopped: it would report to no one.
TForm1::~TForm1() {
    // If nothing is running, there is nothing to wait for. Otherwise Stop ends the conversion
    // before its next page, and WaitForEnd blocks until the worker's lambda has returned.
    if (!Converting()) return;
    FConversion.Stop();
    FConversion.WaitForEnd();
}

void TForm1::PlaceControls() {
    setFixedSize(kClientWidth, kClientHeight);
    // Each control gets the object name the style sheet selects on, together with its fixed
    // rectangle in client pixels.
    const std::array places{
        TzpPlace{&Button1, "Button1", {8, 7, 75, 25}},
        TzpPlace{&Image1, "Image1", {103, 4, 130, 32}},
        TzpPlace{&bsSkinStdLabel2, "bsSkinStdLabel2", {241, 12, 103, 15}},
        TzpPlace{&ComboBox1, "ComboBox1", {346, 9, 120, 20}},
        TzpPlace{&Button2, "Button2", {364, 33, 75, 21}},
        TzpPlace{&bsSkinLabel1, "bsSkinLabel1", {8, 42, 75, 22}},
        TzpPlace{&PWEdit, "PWEdit", {88, 41, 142, 18}},
        TzpPlace{&Label2, "Label2", {6, 85, 461, 32}},
        TzpPlace{&bsSkinStatusBar1, "bsSkinStatusBar1",
                 {0, kClientHeight - kStatusBarHeight, kClientWidth, kStatusBarHeight}},
    };
    for (const TzpPlace& place : places) {
        place.control->setObjectName(QLatin1String(place.name));
        place.control->setGeometry(place.rect);
    }
    // The status bar lays out its two parts; the dialog has no place.
    StatusPanel1.setObjectName(QStringLiteral("StatusPanel1"));
    Gauge1.setObjectName(QStringLiteral("Gauge1"));
    OpenDialog1.setObjectName(QStringLiteral("OpenDialog1"));
    bsSkinStatusBar1.setSizeGripEnabled(false);
    StatusPanel1.setFixedWidth(kStatusPanelWidth);
    // The panel keeps 120 pixels, and the gauge, added with stretch 1, takes the rest of the bar.
    bsSkinStatusBar1.addWidget(&StatusPanel1);
    bsSkinStatusBar1.addWidget(&Gauge1, 1);
}

void TForm1::SelectFile(const QString& path) {
    // The path is made absolute, so a relative path from the command line still names the same
    // file for the conversion.
    FFileName = QFileInfo(path).absoluteFilePath();
    Label2.setText(FFileName);
    ShowStatus(QStringLiteral("Ready"));
}

void TForm1::Button1Click() {
    if (OpenDialog1.exec() != QDialog::Accepted || OpenDialog1.selectedFiles().isEmpty()) return;
    SelectFile(OpenDialog1.selectedFiles().constFirst());
}

void TForm1::Button2Click() {
    // This needs no running conversion, a chosen type and an existing regular file; otherwise the
    // press does nothing.
    if (Converting() || ComboBox1.currentIndex() < 0 || !QFileInfo(FFileName).isFile()) return;
    Convert();
}

void TForm1::Image1Click() { QDesktopServices::openUrl(QUrl(QLatin1String(kWebAddress))); }

void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
    QWidget::changeEvent(event);
}

void TForm1::FormActivate() {
    // The gauge's text is hidden only when idle, so a running conversion keeps its display.
    if (!Converting()) Gauge1.setTextVisible(false);
}

// When no conversion runs, the window closes at once.
void TForm1::closeEvent(QCloseEvent* event) {
    if (!Converting()) {
        event->accept();
        return;
    }
    // The window goes when the conversion has stopped at its next page.
    FCloseWhenStopped = true;
    // The close is refused for now. ConversionFinished calls close() again once the stopped
    // conversion reports Finished.
    FConversion.Stop();
    Button2.setEnabled(false);
    event->ignore();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!DraggedPdf(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QString path = DraggedPdf(event->mimeData());
    if (path.isEmpty()) return;
    SelectFile(path);
    event->acceptProposedAction();
}

void TForm1::Convert() {
    TzpConversionRequest request;
    request.InputFile = FFileName.toStdString();
    request.Type = static_cast<TzpOutputType>(ComboBox1.currentIndex());
    // Start returns false while a conversion runs. The controls are then left as they are.
    if (!FConversion.Start(request, PWEdit.text().toStdString())) return;
    Button2.setEnabled(false);
    Gauge1.setValue(0);
    // The gauge text is shown only for the non-text output types.
    Gauge1.setTextVisible(request.Type != TzpOutputType::otText);
}

void TForm1::ShowStatus(const QString& status) {
    StatusPanel1.setText(status);
    // repaint draws the new text at once instead of at the next event loop pass.
    StatusPanel1.repaint();
    emit StatusShown(status);
}

void TForm1::ShowGauge(int value, int maximum) {
    // The maximum is set before the value, so the value is not clamped by the previous maximum.
    Gauge1.setMaximum(maximum);
    Gauge1.setValue(value);
}

void TForm1::AfterEndPage(int saved, int total) {
    Gauge1.setMaximum(total);
    Gauge1.setValue(saved);
}

void TForm1::AfterEndDoc() {
    Gauge1.setValue(0);
    Gauge1.setTextVisible(false);
}

void TForm1::zpPDFDocument1Warning(const QString& warning) { ShowMessage(QMessageBox::Information, warning); }

// A window-modal box: the conversion's events keep reaching the window
// while the user reads it.
void TForm1::ShowMessage(QMessageBox::Icon icon, const QString& text) {
    auto box = std::make_unique<QMessageBox>(icon, QStringLiteral("Tolvane"), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the window keeps handling queued conversion signals while the box
    // is up.
    box->open();
    // After release, the parent window and WA_DeleteOnClose own the box; the unique_ptr only
    // covered the steps before open.
    box.release();  // owned by the window, deleted when closed
}

void TForm1::ConversionFinished() {
    Gauge1.setValue(0);
    Gauge1.setTextVisible(false);
    Button2.setEnabled(true);
    emit ConversionEnded();
    // The thread's own Finished handler was connected first, so FRunning is already false here and
    // closeEvent accepts this close.
    if (FCloseWhenStopped) close();
}

}  // namespace tolvane
