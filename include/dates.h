// Calendar dates and the seven-day reporting window.
#ifndef ORVANTIS_DATES_H_
#define ORVANTIS_DATES_H_

#include <cstdint>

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

/// The reporting window: its first day (dlimit, mlimit, ylimit) and today
/// (d_day, d_mon, d_year).
struct window {
  date first;
  date today;
};

}  // namespace orv

#endif  // ORVANTIS_DATES_H_
