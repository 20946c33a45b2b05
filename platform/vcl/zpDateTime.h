// The present date and time as the page texts show them: the year, and the
// date and time written in the user's locale with its short and long formats
// (the stand-ins of the VCL's date formatting).
#pragma once

#include <string>

namespace tolvane {

struct TzpDateTimeTexts {
    std::u16string ShortDate;
    std::u16string ShortTime;
    std::u16string LongDate;
    std::u16string LongTime;
};

// All four of one moment, now.
TzpDateTimeTexts CurrentDateTimeTexts();

// The year of today's date.
int CurrentYear();

}  // namespace tolvane
