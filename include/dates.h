// Calendar dates and the seven-day reporting window.
#ifndef ORVANTIS_DATES_H_
#define ORVANTIS_DATES_H_

#include <cstdint>
#include <optional>

namespace orv {

/// A calendar date: day of month, month 1-12, four-digit year. Dates read
/// from a log may hold any value a number read gives.
struct date {
  int64_t day = 0;
  int64_t mon = 0;
  int64_t year = 0;
  friend bool operator==(const date&, const date&) = default;
};

/// A local time of day.
struct timeofday {
  int64_t hour = 0;
  int64_t minute = 0;
  int64_t second = 0;
  friend bool operator==(const timeofday&, const timeofday&) = default;
};

/// The months' names as the Ezymail log's dates and the packets' message
/// dates write them: monthnames[0] is January.
inline constexpr const char* monthnames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

/// The clock of a run, read once: the time in seconds since 1970 (UTC), the
/// local date and time of day it makes, and the local offset from UTC in
/// minutes (east positive) where the system knows it. POSIX and Windows
/// always know it; a system that keeps local time only (DOS without TZ)
/// does not. The reports' date and the posted messages' time are this one
/// reading.
struct clockreading {
  int64_t now = 0;
  date today;
  timeofday time;
  std::optional<int> utcoffset;
};

/// The reporting window: its first day (dlimit, mlimit, ylimit) and today
/// (d_day, d_mon, d_year).
struct window {
  date first;
  date today;
};

}  // namespace orv

#endif  // ORVANTIS_DATES_H_
