// `orvantis --check LOGFILE`: what a run in the current directory would do,
// and what looks wrong, without writing anything. Every file is read by the
// run's own readers; the account goes to standard output, each warning
// ("warning: ...", one a line) to standard output and standard error, and
// where the run would fail its own error text to standard output and the
// reason (the file, the system's words, the directory) to standard error.
// Standard error is plain text in the system's own line ends, as journals
// and cron mails take it.
#ifndef ORVANTIS_CHECK_H_
#define ORVANTIS_CHECK_H_

#include <string>

#include "dates.h"
#include "doswriter.h"

namespace orv {

/// What the check of a board takes.
struct checkcontext {
  std::string logname;          // as typed
  date today;                   // the run's date
  const char* board = nullptr;  // ORVANTIS_BOARD, or null when unset
  const char* phone = nullptr;  // ORVANTIS_PHONE, or null when unset
  doswriter* out = nullptr;     // the account, warnings and the run's errors
  std::string* err = nullptr;   // standard error's lines, LF ended; may be null
};

/// Checks the board of the current directory for a run on `ctx.logname`.
/// Returns 0 when the run would succeed (with warnings or without), 2 when
/// it would fail.
int checkboard(const checkcontext& ctx);

}  // namespace orv

#endif  // ORVANTIS_CHECK_H_
