// The window driven as a person uses it, on the offscreen platform: Open
// answered by the test, each output type chosen, a password typed, Convert
// pressed; the files written, the status texts, the gauge and the boxes the
// user is shown are checked.
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include "app/gui/zpMainWindow.h"
#include "busy_pdf.h"

using tolvane::TForm1;

namespace {

// Folder of the fixture PDFs, fixed when the test is built.
const QString kFixtures = QStringLiteral(TOLVANE_FIXTURES);
// Pages of the busy document: a few seconds of pictures.
constexpr int kBusyPages = 12;

// Finds a child widget by object name; qFatal stops the whole run when it is missing, so a renamed
// control fails at once rather than through a null dereference.
template <typename T>
T& Control(TForm1& window, const char* name) {
    T* control = window.findChild<T*>(QLatin1String(name));
    if (control == nullptr) qFatal("no control %s", name);
    return *control;
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        // Returning false lets the paint still reach the widget.
        return false;
    }
};

// The message boxes the window shows, their texts.
QStringList MessageTexts(TForm1& window) {
    QStringList texts;
    // Only visible boxes count, so boxes that are already closed do not linger in the result.
    for (const QMessageBox* box : window.findChildren<QMessageBox*>())
        if (box->isVisible()) texts << box->text();
    return texts;
}

void CloseMessages(TForm1& window) {
    for (QMessageBox* box : window.findChildren<QMessageBox*>()) box->close();
}

}  // namespace

// QtTest runs each private slot as a test, with init before and cleanup after every one; a _data
// slot supplies the rows of the test with the same name.
class MainWindowTest : public QObject {
    Q_OBJECT

public slots:
    // The logo's link, caught instead of starting a browser.
    void OpenUrl(const QUrl& url) { FOpenedUrl = url; }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void ControlsAreInPlace();
    void ActivationHidesTheGaugePercent();
    void OpenTakesTheDialogsChoice();
    void ConvertWritesEveryType_data();
    void ConvertWritesEveryType();
    void EachPageKeepsItsSize();
    void PasswordIsTyped();
    void WrongPasswordIsToldInABox();
    void OpeningErrorIsShownAndWindowStaysUsable();
    void WarningsAreShownOnceEach();
    void WindowRepaintsDuringLongConversion();
    void ClosingStopsTheConversion_data();
    void ClosingStopsTheConversion();
    void DroppedPdfIsChosen();
    void LogoOpensTheWebPage();

private:
    QString Copy(const QString& fixture, const QString& name) const;
    // Chooses the type, presses Convert and waits for the end; returns the
    // status texts shown.
    QStringList ConvertAndWait(int typeIndex);

    // The conversion thread is created once and passed to every window, so it outlives each test's
    // window.
    std::unique_ptr<tolvane::TzpConversionThread> FConversions;
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TForm1> FWindow;
    QUrl FOpenedUrl;
};

// One conversion thread for all windows, as the program has.
void MainWindowTest::initTestCase() { FConversions = std::make_unique<tolvane::TzpConversionThread>(); }

void MainWindowTest::init() {
    FDir = std::make_unique<QTemporaryDir>();
    // A fresh folder and window for each test; waiting until the window is exposed lets the paint,
    // activation and input tests act on a window that is shown.
    FWindow = std::make_unique<TForm1>(*FConversions);
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
}

void MainWindowTest::cleanup() {
    // Boxes are closed before the window is destroyed, and the window goes before the folder it
    // writes into.
    CloseMessages(*FWindow);
    FWindow.reset();
    FDir.reset();
}

QString MainWindowTest::Copy(const QString& fixture, const QString& name) const {
    const QString target = FDir->filePath(name);
    // Output files are named after the input, so each test copies its fixture under a name of its
    // own choosing.
    if (!QFile::copy(kFixtures + QLatin1Char('/') + fixture, target)) qFatal("cannot copy %s", qPrintable(fixture));
    return target;
}

QStringList MainWindowTest::ConvertAndWait(int typeIndex) {
    // The spies are set up before the click, so no signal sent during the conversion is missed.
    QSignalSpy statuses(FWindow.get(), &TForm1::StatusShown);
    QSignalSpy ended(FWindow.get(), &TForm1::ConversionEnded);
    Control<QComboBox>(*FWindow, "ComboBox1").setCurrentIndex(typeIndex);
    QTest::mouseClick(&Control<QPushButton>(*FWindow, "Button2"), Qt::LeftButton);
    // A timeout only warns, leaving it to the caller's checks to report what went wrong.
    if (!ended.wait(60000)) qWarning("the conversion did not end");
    QStringList texts;
    // The first argument of each StatusShown emission is the text shown.
    for (const QList<QVariant>& arguments : statuses) texts << arguments.at(0).toString();
    return texts;
}

void MainWindowTest::ControlsAreInPlace() {
    TForm1& window = *FWindow;
    QCOMPARE(window.size(), QSize(477, 147));
    // Equal minimum and maximum sizes keep the window from being resized.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QCOMPARE(window.windowTitle(), QStringLiteral("Tolvane - https://tolvane.example.org"));
    QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    const struct {
        const char* name;
        QRect rect;
        QString text;
    } places[] = {
        {"Button1", {8, 7, 75, 25}, "Open"},
        {"ComboBox1", {346, 9, 120, 20}, ""},
        {"Button2", {364, 33, 75, 21}, "Convert"},
        {"bsSkinLabel1", {8, 42, 75, 22}, "Password ?"},
        {"PWEdit", {88, 41, 142, 18}, ""},
        {"Label2", {6, 85, 461, 32}, "<No File Selected>"},
    };
    for (const auto& place : places) {
        const QWidget& control = Control<QWidget>(window, place.name);
        QCOMPARE(control.geometry(), place.rect);
        // Controls without a text property give an invalid variant and skip the text check.
        const QVariant text = control.property("text");
        if (text.isValid()) QCOMPARE(text.toString(), place.text);
    }
    QCOMPARE(Control<QLabel>(window, "bsSkinStdLabel2").text(), QStringLiteral("Select Output Type:"));
    QCOMPARE(Control<QLabel>(window, "bsSkinStdLabel2").pos(), QPoint(241, 12));
    QCOMPARE(Control<QWidget>(window, "Image1").pos(), QPoint(103, 4));
    QCOMPARE(Control<QWidget>(window, "Image1").toolTip(), window.windowTitle());
    QCOMPARE(Control<QWidget>(window, "Image1").cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(Control<QLineEdit>(window, "PWEdit").toolTip(), QStringLiteral("Enter password (if any)"));
    QCOMPARE(Control<QLineEdit>(window, "PWEdit").echoMode(), QLineEdit::Normal);
    QVERIFY(Control<QLabel>(window, "Label2").wordWrap());
    QVERIFY(Control<QLabel>(window, "Label2").isVisible());

    const QComboBox& combo = Control<QComboBox>(window, "ComboBox1");
    QStringList items;
    for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
    // The item order fixes the indexes the other tests pass: 0 is TEXT, 2 is PNG, 8 is TIF.
    QCOMPARE(items, QStringList({"TEXT", "EMF", "PNG", "JPEG", "BMP", "GIF", "WMF", "SVG", "TIF"}));
    // No type is chosen when the window opens.
    QCOMPARE(combo.currentIndex(), -1);

    const QStatusBar& bar = Control<QStatusBar>(window, "bsSkinStatusBar1");
    QCOMPARE(bar.geometry(), QRect(0, 126, 477, 21));
    QCOMPARE(Control<QLabel>(window, "StatusPanel1").width(), 120);
    const QProgressBar& gauge = Control<QProgressBar>(window, "Gauge1");
    QCOMPARE(gauge.minimum(), 0);
    QVERIFY(!gauge.isTextVisible());
    // The gauge sits to the right of the 120-pixel status panel and reaches across most of the
    // bar.
    QVERIFY(gauge.x() >= 120 && gauge.geometry().right() > 400);
}

void MainWindowTest::ActivationHidesTheGaugePercent() {
    QProgressBar& gauge = Control<QProgressBar>(*FWindow, "Gauge1");
    // Activating another window and then this one again triggers the window's activation; the
    // percent made visible in between must be hidden again.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    // Activation happens asynchronously, hence the QTRY checks.
    QTRY_VERIFY(!FWindow->isActiveWindow());
    gauge.setTextVisible(true);
    QApplication::setActiveWindow(FWindow.get());
    QTRY_VERIFY(FWindow->isActiveWindow());
    QVERIFY(!gauge.isTextVisible());
}

void MainWindowTest::OpenTakesTheDialogsChoice() {
    const QString first = Copy("lo_pages.pdf", "first.pdf");
    const QString second = Copy("lo_pages.pdf", "second.pdf");
    QString title;
    QStringList filters;
    // Answers the next file dialog: the single-shot timer fires inside the dialog's modal loop,
    // which the following click enters, and it records the title and filters before cancelling or
    // accepting.
    const auto answer = [&](const QString& file) {
        QTimer::singleShot(0, this, [&, file] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // A failed QVERIFY here returns only from the lambda, but it still marks the test as
            // failed.
            QVERIFY(dialog != nullptr);
            title = dialog->windowTitle();
            filters = dialog->nameFilters();
            if (file.isEmpty()) {
                dialog->reject();
                return;
            }
            // As a person types the name into the dialog's name box.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name != nullptr);
            name->setText(file);
            static_cast<QDialog*>(dialog)->accept();
        });
    };
    answer(first);
    QTest::mouseClick(&Control<QPushButton>(*FWindow, "Button1"), Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("Select PDF"));
    QCOMPARE(filters, QStringList({"Adobe PDF (*.pdf)"}));
    QCOMPARE(Control<QLabel>(*FWindow, "Label2").text(), first);
    QCOMPARE(Control<QLabel>(*FWindow, "StatusPanel1").text(), QStringLiteral("Ready"));

    // A cancelled second Open keeps the first file; a confirmed one replaces it.
    answer(QString());
    QTest::mouseClick(&Control<QPushButton>(*FWindow, "Button1"), Qt::LeftButton);
    QCOMPARE(FWindow->FileName(), first);
    answer(second);
    QTest::mouseClick(&Control<QPushButton>(*FWindow, "Button1"), Qt::LeftButton);
    QCOMPARE(Control<QLabel>(*FWindow, "Label2").text(), second);
}

void MainWindowTest::ConvertWritesEveryType_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("files");
    const QStringList pages = {"1", "2", "3", "4", "5"};
    // Expected names are the input's base name, dots and all, then the page number, then the
    // extension, as in report.final3.png; TEXT and TIF write one file for all pages.
    const auto perPage = [&pages](const char* extension) {
        QStringList files;
        for (const QString& page : pages) files << "report.final" + page + extension;
        return files;
    };
    QTest::newRow("TEXT") << 0 << QStringList({"report.final.txt"});
    QTest::newRow("EMF") << 1 << perPage(".emf");
    QTest::newRow("PNG") << 2 << perPage(".png");
    QTest::newRow("JPEG") << 3 << perPage(".jpg");
    QTest::newRow("BMP") << 4 << perPage(".bmp");
    QTest::newRow("GIF") << 5 << perPage(".gif");
    QTest::newRow("WMF") << 6 << perPage(".wmf");
    QTest::newRow("SVG") << 7 << perPage(".svg");
    QTest::newRow("TIF") << 8 << QStringList({"report.final.tif"});
}

void MainWindowTest::ConvertWritesEveryType() {
    QFETCH(int, type);
    QFETCH(QStringList, files);
    // SelectFile takes the place of the Open dialog.
    FWindow->SelectFile(Copy("lo_pages.pdf", "report.final.pdf"));
    // Spied before converting, so every gauge value set during the run is seen.
    QSignalSpy gauge(&Control<QProgressBar>(*FWindow, "Gauge1"), &QProgressBar::valueChanged);
    const QStringList statuses = ConvertAndWait(type);

    for (const QString& file : files) {
        const QFileInfo info(FDir->filePath(file));
        QVERIFY2(info.exists() && info.size() > 0, qPrintable(file));
    }
    const QStringList written = QDir(FDir->path()).entryList(QDir::Files);
    // SVG pages may have image files beside them; other types write only their pages.
    if (type != 7) QCOMPARE(written.size(), files.size() + 1);
    // No temporary .part file is left behind.
    QVERIFY(QDir(FDir->path()).entryList({"*.part"}, QDir::Files).isEmpty());
    // Text extraction reports each page and ends on Ready; the other types check and save each
    // page and end on Done after the last save.
    if (type == 0) {
        QCOMPARE(statuses.first(), QStringLiteral("Extracting page 1 of 5"));
        QVERIFY(statuses.contains("Extracting page 5 of 5"));
        QCOMPARE(statuses.last(), QStringLiteral("Ready"));
    } else {
        QCOMPARE(statuses.first(), QStringLiteral("Checking page 1 of 5"));
        QVERIFY(statuses.contains("Checking page 5 of 5"));
        QVERIFY(statuses.contains("Saved page 2 of 5"));
        QVERIFY(statuses.indexOf("Saved page 5 of 5") < statuses.indexOf("Done"));
        QCOMPARE(statuses.last(), QStringLiteral("Done"));
    }
    QList<int> values;
    for (const QList<QVariant>& arguments : gauge) values << arguments.at(0).toInt();
    // The gauge reached the page count during the run, then went back to 0 with its percent
    // hidden.
    QVERIFY(values.contains(5));
    QCOMPARE(Control<QProgressBar>(*FWindow, "Gauge1").maximum(), 5);
    QCOMPARE(Control<QProgressBar>(*FWindow, "Gauge1").value(), 0);
    QVERIFY(!Control<QProgressBar>(*FWindow, "Gauge1").isTextVisible());
    QVERIFY(MessageTexts(*FWindow).isEmpty());
    // Convert is enabled again once the run has ended.
    QVERIFY(Control<QPushButton>(*FWindow, "Button2").isEnabled());
}

// Among A4 pages, a page turned by 90 degrees, a landscape page and a small
// page turned by 270 keep their own sizes and turns.
void MainWindowTest::EachPageKeepsItsSize() {
    FWindow->SelectFile(Copy("qpdf_rotate_lo.pdf", "sizes.pdf"));
    ConvertAndWait(2);
    const struct {
        const char* file;
        QSize size;
    } pages[] = {{"sizes1.png", {794, 1123}}, {"sizes2.png", {1123, 794}}, {"sizes3.png", {1056, 816}},
                 {"sizes4.png", {794, 559}}};
    for (const auto& page : pages) {
        const QSize size = QImageReader(FDir->filePath(page.file)).size();
        // At 96 pixels per inch, A4's 595 by 842 points are 793.3 by 1122.7 pixels; the one-pixel
        // tolerance absorbs the rounding.
        QVERIFY2(qAbs(size.width() - page.size.width()) <= 1 && qAbs(size.height() - page.size.height()) <= 1,
                 qPrintable(QStringLiteral("%1: %2 x %3").arg(page.file).arg(size.width()).arg(size.height())));
    }
}

void MainWindowTest::PasswordIsTyped() {
    // The encrypted fixture is opened with the user password, typed as keystrokes.
    FWindow->SelectFile(Copy("lo_enc_rc4_128.pdf", "locked.pdf"));
    QTest::keyClicks(&Control<QLineEdit>(*FWindow, "PWEdit"), "user");
    const QStringList statuses = ConvertAndWait(0);
    QCOMPARE(statuses.last(), QStringLiteral("Ready"));
    // Type 0 writes the text beside the input, under the input's base name.
    QVERIFY(QFileInfo(FDir->filePath("locked.txt")).size() > 0);
    QVERIFY(MessageTexts(*FWindow).isEmpty());
}

void MainWindowTest::WrongPasswordIsToldInABox() {
    FWindow->SelectFile(Copy("lo_enc_rc4_128.pdf", "locked.pdf"));
    QTest::keyClicks(&Control<QLineEdit>(*FWindow, "PWEdit"), "not this one");
    const QStringList statuses = ConvertAndWait(2);
    // Exactly one box, holding the window's wrong-password text, and no output written.
    QCOMPARE(MessageTexts(*FWindow), QStringList({tolvane::kWrongPasswordText}));
    QVERIFY(!statuses.contains("Done"));
    QCOMPARE(QDir(FDir->path()).entryList(QDir::Files), QStringList({"locked.pdf"}));

    // The right password then converts.
    CloseMessages(*FWindow);
    // The owner password is accepted in place of the user password.
    Control<QLineEdit>(*FWindow, "PWEdit").setText("owner");
    QCOMPARE(ConvertAndWait(2).last(), QStringLiteral("Done"));
    QVERIFY(QFileInfo::exists(FDir->filePath("locked1.png")));
}

void MainWindowTest::OpeningErrorIsShownAndWindowStaysUsable() {
    const QString broken = FDir->filePath("broken.pdf");
    // A file with no PDF structure at all.
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("this is not a PDF file\n");
    file.close();
    FWindow->SelectFile(broken);
    ConvertAndWait(2);
    const QStringList messages = MessageTexts(*FWindow);
    QCOMPARE(messages.size(), 1);
    // The box text must mention PDF, and the window must no longer be converting.
    QVERIFY2(messages.first().contains("PDF"), qPrintable(messages.first()));
    QVERIFY(!FWindow->Converting());

    CloseMessages(*FWindow);
    // The same window then converts a good file, so the failure left no state behind.
    FWindow->SelectFile(Copy("lo_pages.pdf", "good.pdf"));
    QCOMPARE(ConvertAndWait(2).last(), QStringLiteral("Done"));
    QVERIFY(QFileInfo::exists(FDir->filePath("good5.png")));
}

// The page tree lists its page twice: the reader warns (once, though it
// meets the page twice) and the conversion goes on.
void MainWindowTest::WarningsAreShownOnceEach() {
    const QString input = FDir->filePath("twice.pdf");
    // Length 25 is the byte count of the content line: 9 for the colour and 16 for the rectangle
    // and fill.
    tolvane::test::WritePdf(input.toStdString(),
                            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>",
                             "<< /Length 25 >>\nstream\n0 0 1 rg 10 10 50 50 re f\nendstream"});
    FWindow->SelectFile(input);
    const QStringList statuses = ConvertAndWait(2);
    // Comparing the whole list rules out a second copy of the warning.
    QCOMPARE(MessageTexts(*FWindow), QStringList({"Page tree refers to object 3 more than once"}));
    QCOMPARE(statuses.last(), QStringLiteral("Done"));
}

// While pages are written the window paints, its timers run and a second
// Convert starts nothing.
void MainWindowTest::WindowRepaintsDuringLongConversion() {
    const QString input = FDir->filePath("busy.pdf");
    tolvane::test::WriteBusyPdf(input.toStdString(), kBusyPages);
    FWindow->SelectFile(input);
    // Counting the status panel's paints and the ticks of a 5 ms timer shows whether the event
    // loop runs while pages are drawn.
    PaintCounter counter;
    QWidget& panel = Control<QWidget>(*FWindow, "StatusPanel1");
    panel.installEventFilter(&counter);
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(5);
    QSignalSpy ended(FWindow.get(), &TForm1::ConversionEnded);
    QSignalSpy statuses(FWindow.get(), &TForm1::StatusShown);

    Control<QComboBox>(*FWindow, "ComboBox1").setCurrentIndex(2);
    // Button2Click is called directly; the second call comes while converting, with the button
    // disabled, and must start nothing, which ended.size() == 1 checks later.
    FWindow->Button2Click();
    QVERIFY(FWindow->Converting());
    QVERIFY(!Control<QPushButton>(*FWindow, "Button2").isEnabled());
    FWindow->Button2Click();
    // "Checking page 1", "Checking page 2", "Saved page 1", "Checking page 3".
    QTRY_VERIFY_WITH_TIMEOUT(statuses.size() >= 4, 30000);
    // Paints and ticks before the end, and more paints afterwards, show that the window kept
    // drawing throughout the run.
    const int paintsSoFar = counter.paints;
    const int ticksSoFar = ticks;
    QVERIFY2(FWindow->Converting(), "the conversion was too short to watch");
    QVERIFY(paintsSoFar > 0);
    QVERIFY(ticksSoFar > 0);
    QVERIFY(ended.wait(120000));
    QCOMPARE(ended.size(), 1);
    QVERIFY(counter.paints > paintsSoFar);
    // The last page's file shows that the run went to the end.
    QVERIFY(QFileInfo::exists(FDir->filePath(QStringLiteral("busy%1.png").arg(kBusyPages))));
}

void MainWindowTest::ClosingStopsTheConversion_data() {
    QTest::addColumn<int>("type");
    // How many status texts to see before closing: text pages go too fast
    // to close among them, pictures are closed in the middle.
    QTest::addColumn<int>("statusesBeforeClose");
    // With 0 the window is closed right after Convert.
    QTest::newRow("TEXT") << 0 << 0;
    QTest::newRow("TIF") << 8 << 4;
}

// The file being written is discarded: nothing under a final name is partial.
void MainWindowTest::ClosingStopsTheConversion() {
    QFETCH(int, type);
    QFETCH(int, statusesBeforeClose);
    const QString input = FDir->filePath("busy.pdf");
    tolvane::test::WriteBusyPdf(input.toStdString(), kBusyPages);
    FWindow->SelectFile(input);
    QSignalSpy ended(FWindow.get(), &TForm1::ConversionEnded);
    QSignalSpy statuses(FWindow.get(), &TForm1::StatusShown);
    Control<QComboBox>(*FWindow, "ComboBox1").setCurrentIndex(type);
    FWindow->Button2Click();
    QTRY_VERIFY_WITH_TIMEOUT(statuses.size() >= statusesBeforeClose, 30000);
    QVERIFY(FWindow->Converting());
    // Closing is refused while converting; the window hides itself once the conversion has ended.
    QVERIFY(!FWindow->close());
    QVERIFY(ended.wait(60000));
    QTRY_VERIFY(!FWindow->isVisible());
    QVERIFY(!Control<QLabel>(*FWindow, "StatusPanel1").text().startsWith("Done"));
    // Only the input remains: both types write all pages into one file, and that file is
    // discarded.
    QCOMPARE(QDir(FDir->path()).entryList(QDir::Files), QStringList({"busy.pdf"}));
}

void MainWindowTest::DroppedPdfIsChosen() {
    const QString pdf = Copy("lo_pages.pdf", "dropped.pdf");
    // Sends a drag-enter, and sends the drop only when the enter was accepted; returns whether the
    // window accepted it.
    const auto drop = [this](const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(200, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(FWindow.get(), &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(QPointF(200, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(FWindow.get(), &dropped);
        return true;
    };
    // A path that is not a PDF is refused at drag-enter and leaves the label unchanged.
    QVERIFY(!drop(FDir->filePath("notes.txt")));
    QCOMPARE(Control<QLabel>(*FWindow, "Label2").text(), QStringLiteral("<No File Selected>"));
    QVERIFY(drop(pdf));
    QCOMPARE(Control<QLabel>(*FWindow, "Label2").text(), pdf);
    QCOMPARE(Control<QLabel>(*FWindow, "StatusPanel1").text(), QStringLiteral("Ready"));
}

void MainWindowTest::LogoOpensTheWebPage() {
    // QDesktopServices calls the named slot for https URLs instead of starting a browser; the
    // handler is removed before the check.
    QDesktopServices::setUrlHandler("https", this, "OpenUrl");
    QWidget& logo = Control<QWidget>(*FWindow, "Image1");
    // (10, 10) falls inside the logo.
    QTest::mouseClick(&logo, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QDesktopServices::unsetUrlHandler("https");
    QCOMPARE(FOpenedUrl, QUrl("https://tolvane.example.org"));
}

// Creates the QApplication and runs the slots; the moc include below is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
