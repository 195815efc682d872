// How a phase of the run reports failure: the fixed console text and the
// exit status, handed back to the run driver, which prints and returns them.
#ifndef ORVANTIS_OUTCOME_H_
#define ORVANTIS_OUTCOME_H_

#include <optional>
#include <string>

namespace orv {

enum exitstatus { exitok = 0, exitusage = 1, exitfailure = 2 };

struct failure {
  std::string text;
  int status = exitfailure;
};

/// Empty when the phase succeeded.
using outcome = std::optional<failure>;

}  // namespace orv

#endif  // ORVANTIS_OUTCOME_H_
