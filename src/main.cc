// The command: gathers the command line, the clock and the environment, and
// hands them to the run.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "orvantis.h"
#include "platform.h"
#include "post.h"

int main(int argc, char** argv) {
  orv::doswriter console(orv::consoleout());
  orv::runcontext ctx;
  ctx.args = orv::arguments(argc, argv);
  // The clock is read once, here: the date of the reports and the time of
  // the posted messages are one reading.
  ctx.clock = orv::readclock();
  const std::optional<std::string> board = orv::envvar("ORVANTIS_BOARD");
  ctx.board = board ? board->c_str() : nullptr;
  const std::optional<std::string> phone = orv::envvar("ORVANTIS_PHONE");
  ctx.phone = phone ? phone->c_str() : nullptr;
  ctx.console = &console;
  // Standard error stays in the system's text mode: LF lines on POSIX, CR
  // LF on DOS and Windows.
  ctx.errors = [](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  };
  ctx.clearscreen = orv::clearscreen;
  ctx.waitpast = orv::waitpastsecond;
  return orv::run(ctx);
}
