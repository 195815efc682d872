// The run: the whole job once, phase after phase, as a function, so that it
// can be driven in-process as well as from main().
#ifndef ORVANTIS_ORVANTIS_H_
#define ORVANTIS_ORVANTIS_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dates.h"
#include "doswriter.h"
#include "outcome.h"

namespace orv {

/// Everything a run takes from outside.
struct runcontext {
  std::vector<std::string> args;  // the command line without the program name
  clockreading clock;             // the run's one reading of the clock
  const char* board = nullptr;    // ORVANTIS_BOARD, or null when unset
  const char* phone = nullptr;    // ORVANTIS_PHONE, or null when unset
  doswriter* console = nullptr;   // all console text goes here
  // Standard error, LF-ended lines: only --check writes there.
  std::function<void(std::string_view)> errors = [](std::string_view) {};
  std::function<void()> clearscreen = [] {};
  // Returns once the clock has passed the given second (see msgidserial()).
  std::function<void(int64_t)> waitpast = [](int64_t) {};
};

/// Runs the job in the current directory. Returns the exit status: 0 done,
/// 1 usage error, 2 a file or configuration error.
int run(const runcontext& ctx);

/// The run's failure when the log `logname` cannot be opened.
failure logopenfailure(const std::string& logname);

/// The board name for the reports: `board` when set and not empty, cut to
/// 29 bytes, else the built-in default.
std::string boardname(const char* board);

/// The telephone number of the reports' closing line: `phone` as it is when
/// set and not empty, else the built-in number.
std::string phonenumber(const char* phone);

}  // namespace orv

#endif  // ORVANTIS_ORVANTIS_H_
