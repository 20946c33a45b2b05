/*
 * CurrentDateTimeTexts reads the clock once and formats that moment with the system locale's short
 * and long date and time formats. CurrentYear reads today's date on its own.
 */
#include "platform/vcl/zpDateTime.h"

#include <QDateTime>
#include <QLocale>

namespace tolvane {

TzpDateTimeTexts CurrentDateTimeTexts() {
    const QLocale locale = QLocale::system();
    // A single read keeps all four texts on the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    return {locale.toString(now.date(), QLocale::ShortFormat).toStdU16String(),
            locale.toString(now.time(), QLocale::ShortFormat).toStdU16String(),
            locale.toString(now.date(), QLocale::LongFormat).toStdU16String(),
            locale.toString(now.time(), QLocale::LongFormat).toStdU16String()};
}

int CurrentYear() { return QDate::currentDate().year(); }

}  // namespace tolvane
