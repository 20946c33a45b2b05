// The program's window: choose a PDF file (Open, a drop, or the command
// line), type its password if it has one, choose an output type and press
// Convert. The conversion runs on its own thread (zpConversionThread.h);
// its status texts and gauge show in the status bar while the window stays
// live. One conversion runs at a time; closing the window stops it.
#pragma once

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QWidget>

#include "app/gui/zpConversionThread.h"
#include "app/gui/zpLogo.h"

namespace tolvane {

// The project's web page: the caption, the logo's hint and its link.
inline constexpr char kWebAddress[] = "https://tolvane.example.org";
// What the user is told when the typed password opens nothing.
inline constexpr char kWrongPasswordText[] = "The password is wrong: the document cannot be opened.";

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // conversions: the program's conversion thread, which outlives the window.
    explicit TForm1(TzpConversionThread& conversions, QWidget* parent = nullptr);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Shows the file as the chosen input, as Open does.
    void SelectFile(const QString& path);
    QString FileName() const { return FFileName; }
    bool Converting() const { return FConversion.Running(); }

signals:
    // The status panel shows a new text.
    void StatusShown(const QString& status);
    // A conversion has ended (done, failed or stopped).
    void ConversionEnded();

public slots:
    void Button1Click();
    void Button2Click();
    void Image1Click();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void PlaceControls();
    void FormActivate();
    void Convert();
    void ShowStatus(const QString& status);
    void ShowGauge(int value, int maximum);
    void AfterEndPage(int saved, int total);
    void AfterEndDoc();
    void zpPDFDocument1Warning(const QString& warning);
    void ShowMessage(QMessageBox::Icon icon, const QString& text);
    void ConversionFinished();

    QPushButton Button1{QStringLiteral("Open"), this};
    QLabel bsSkinStdLabel2{QStringLiteral("Select Output Type:"), this};
    QComboBox ComboBox1{this};
    QPushButton Button2{QStringLiteral("Convert"), this};
    QLabel bsSkinLabel1{QStringLiteral("Password ?"), this};
    QLineEdit PWEdit{this};
    QLabel Label2{QStringLiteral("<No File Selected>"), this};
    TzpClickableImage Image1{this};
    QStatusBar bsSkinStatusBar1{this};
    QLabel StatusPanel1;
    QProgressBar Gauge1;
    QFileDialog OpenDialog1{this, QStringLiteral("Select PDF"), QString(), QStringLiteral("Adobe PDF (*.pdf)")};

    QString FFileName;
    // Closing waits for the running conversion to stop.
    bool FCloseWhenStopped = false;
    TzpConversionThread& FConversion;
};

}  // namespace tolvane
