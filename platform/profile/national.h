// "PM_National" from the user's locale.
//
// On OS/2 the system fills the user profile's "PM_National" application from
// the country settings; on Linux the locale is that setting. Where the
// profile holds no value for a key, the profile answers from the locale that
// dates and times follow: the first of LC_ALL, LC_TIME and LANG that is set
// and not empty (LOCPATH is honoured, as by the C library). Its date and
// time formats (nl_langinfo D_FMT, T_FMT, T_FMT_AMPM, AM_STR) give
//
//   iDate  the order of the date: "0" month-day-year, "1" day-month-year,
//          "2" year-month-day;
//   sDate  the character between day, month and year;
//   iTime  the clock: "1" 24-hour, "0" 12-hour (a 12-hour format and an AM
//          text);
//   sTime  the character between hours and minutes.
//
// A key is left out when the locale's format does not say it in this form:
// a date in another order, a separator that is not one printable ASCII
// character (or is a letter, digit or blank). The C and POSIX locales (and
// C.UTF-8), and a locale that is not installed, give nothing, so the
// programs' own fall-backs hold.
#pragma once

#include "profile_text.h"

namespace os2profile {

// The application name answered from the locale.
inline constexpr const char* nationalApp = "PM_National";

// The keys and values that the current locale gives, as above.
Keys nationalFromLocale();

// The same, from the formats themselves (exposed for tests).
Keys nationalFromFormats(const char* dateFormat, const char* timeFormat, const char* amPmTimeFormat,
                         const char* amText);

}  // namespace os2profile
