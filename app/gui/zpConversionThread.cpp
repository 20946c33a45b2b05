/*
 * Runs each conversion on one worker thread and turns its progress into Qt signals. Start, called
 * on the owning thread, queues a lambda to FContext, which lives on FThread. The lambda converts,
 * clears FBusy under FBusyMutex, wakes WaitForEnd and emits Finished. FRunning is written on the
 * owning thread: Start sets it, and the queued Finished handler or WaitForEnd clears it. Stop only
 * requests a stop on the token, which the driver checks before each page.
 */
#include "app/gui/zpConversionThread.h"

#include <new>
#include <utility>

#include "app/zpOutputExceptions.h"
#include "app/zpTextConversion.h"
#include "render/zpPDFDoc.h"

namespace tolvane {

TzpConversionThread::TzpConversionThread(QObject* parent) : QObject(parent) {
    FThread.setObjectName(QStringLiteral("conversion"));
    FContext.moveToThread(&FThread);
    // Queued to this object, so it is up to date before the window hears of the end.
    connect(this, &TzpConversionThread::Finished, this, [this] { FRunning = false; });
    FThread.start();
}

TzpConversionThread::~TzpConversionThread() {
    Stop();
    FThread.quit();
    FThread.wait();
}

bool TzpConversionThread::Start(TzpConversionRequest request, std::string password) {
    // A Start before the last conversion is seen to end is refused, so one conversion at a time
    // uses FPassword and FWarningsShown.
    if (FRunning) return false;
    FRunning = true;
    {
        const std::lock_guard lock(FBusyMutex);
        FBusy = true;
    }
    // Each conversion gets a fresh stop source, so a Stop aimed at an earlier conversion cannot
    // end this one at its first page.
    FStop = std::stop_source();
    request.Stop = FStop.get_token();
    QMetaObject::invokeMethod(&FContext, [this, request = std::move(request), password = std::move(password)] {
        FPassword = password;
        FWarningsShown.clear();
        Run(request);
        {
            const std::lock_guard lock(FBusyMutex);
            FBusy = false;
        }
        // The notify comes before Finished is emitted, so a caller blocked in WaitForEnd wakes
        // even when its thread's event loop is not running.
        FBusyEnded.notify_all();
        emit Finished();
    });
    return true;
}

void TzpConversionThread::WaitForEnd() {
    std::unique_lock lock(FBusyMutex);
    FBusyEnded.wait(lock, [this] { return !FBusy; });
    FRunning = false;
}

void TzpConversionThread::Stop() { FStop.request_stop(); }

// The typed password is offered once: the document asks again for as long
// as a password fails, and the same text would fail forever.
void TzpConversionThread::PDFDocPassword(TzpCustomPDFDocument&, std::string& password, bool& doContinue,
                                         int tries) const {
    // For example, tries 0 hands over the typed text. At tries 1 the loader is told to give up,
    // and Convert then sees PasswordRefused.
    if (tries > 0) {
        doContinue = false;
        return;
    }
    password = FPassword;
}

void TzpConversionThread::zpPDFDocument1Warning(TzpCustomPDFDocument&, const std::string& warning) {
    // The insert fails for a text already shown in this conversion, and the set is cleared at each
    // Start.
    if (FWarningsShown.insert(warning).second) emit Warning(QString::fromStdString(warning));
}

void TzpConversionThread::Run(const TzpConversionRequest& request) {
    try {
        Convert(request);
    } catch (const EConversionStopped&) {
        // The window is closing: nothing to tell.
    } catch (const std::bad_alloc&) {
        // This handler comes before std::exception, which also matches bad_alloc. The driver
        // rethrows bad_alloc from a page, so it ends the whole conversion here.
        emit Failed(QStringLiteral("Out of memory"));
    } catch (const std::exception& error) {
        emit Failed(QString::fromStdString(error.what()));
    }
}

void TzpConversionThread::Convert(const TzpConversionRequest& request) {
    TzpPDFDocument document;
    document.CustomRenderText = true;
    document.OnWarning = [this](TzpCustomPDFDocument& sender, const std::string& warning) {
        zpPDFDocument1Warning(sender, warning);
    };
    document.OnPassword = [this](TzpCustomPDFDocument& sender, std::string& password, bool& doContinue, int tries) {
        PDFDocPassword(sender, password, doContinue, tries);
    };
    document.LoadFromFile(request.InputFile);
    if (document.PasswordRefused()) {
        emit PasswordRefused();
        return;
    }
    const auto status = [this](const std::string& text) { emit StatusChanged(QString::fromStdString(text)); };
    const auto gauge = [this](int value, int maximum) { emit GaugeChanged(value, maximum); };
    // Text output goes around the driver, so it never emits AfterEndPage or AfterEndDoc.
    if (request.Type == TzpOutputType::otText) {
        TzpTextConversion conversion;
        conversion.OnStatus = status;
        conversion.OnGauge = gauge;
        conversion.Convert(document, request);
        return;
    }
    TzpConversionDriver driver;
    driver.OnStatus = status;
    driver.OnGauge = gauge;
    driver.OnAfterEndPage = [this](int saved, int total) { emit AfterEndPage(saved, total); };
    driver.OnAfterEndDoc = [this] { emit AfterEndDoc(); };
    // A page whose content fails is ended with what it drew; the others
    // are still written.
    driver.Convert(document, request);
}

}  // namespace tolvane
