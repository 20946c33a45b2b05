// The window's conversions, run one at a time on a thread of their own so
// that the window keeps repainting and answering while pages are written.
// A conversion opens the document, runs the conversion driver and reports
// the driver's status texts, gauge and engine events as signals, which reach
// the window on its own thread.
//
// The program makes one of these, before its window, and every conversion
// runs on its one thread: Qt's FreeType faces belong to the thread that
// loads them, and the font service keeps the faces it has loaded for the
// program's life.
#pragma once

#include <QObject>
#include <QString>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>

#include "app/zpConversionDriver.h"

namespace tolvane {

class TzpCustomPDFDocument;

class TzpConversionThread : public QObject {
    Q_OBJECT

public:
    explicit TzpConversionThread(QObject* parent = nullptr);
    // Stops a running conversion and waits for the thread to end.
    ~TzpConversionThread() override;
    TzpConversionThread(const TzpConversionThread&) = delete;
    TzpConversionThread& operator=(const TzpConversionThread&) = delete;

    // Starts converting; false (and nothing started) while a conversion
    // runs. password: the text of the password box when Convert was pressed.
    bool Start(TzpConversionRequest request, std::string password);
    // Ends the conversion before its next page; whole files stay, the file
    // being written is discarded.
    void Stop();
    // From Start until Finished has been delivered (or WaitForEnd returned).
    bool Running() const { return FRunning; }
    // Blocks until the conversion started last has ended.
    void WaitForEnd();

signals:
    void StatusChanged(const QString& status);
    void GaugeChanged(int value, int maximum);
    void AfterEndPage(int saved, int total);
    void AfterEndDoc();
    // A warning of the document, once for each text in a conversion.
    void Warning(const QString& warning);
    // The typed password opens the document neither as owner nor as user.
    void PasswordRefused();
    // The conversion ended with an error (opening the file, a page's text).
    void Failed(const QString& message);
    // The conversion has ended, whatever its outcome.
    void Finished();

private:
    // On the thread.
    void Run(const TzpConversionRequest& request);
    void Convert(const TzpConversionRequest& request);
    void PDFDocPassword(TzpCustomPDFDocument& sender, std::string& password, bool& doContinue, int tries) const;
    void zpPDFDocument1Warning(TzpCustomPDFDocument& sender, const std::string& warning);

    QThread FThread;
    // Lives on FThread: the calls queued to it run there.
    QObject FContext;
    std::stop_source FStop;
    bool FRunning = false;
    // Whether a conversion is on the thread; guarded by FBusyMutex.
    bool FBusy = false;
    std::mutex FBusyMutex;
    std::condition_variable FBusyEnded;
    // Used only on FThread, during one conversion.
    std::string FPassword;
    std::set<std::string> FWarningsShown;
};

}  // namespace tolvane
