// The command: gathers the command line, the clock and the environment, and
// hands them to the run.
#include <optional>
#include <string>

#include "orvantis.h"
#include "platform.h"
#include "post.h"

int main(int argc, char** argv) {
  orv::doswriter console(orv::consoleout());
  orv::doswriter errors(orv::consoleerr());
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
  ctx.errors = &errors;
  ctx.clearscreen = orv::clearscreen;
  ctx.waitpast = orv::waitpastsecond;
  return orv::run(ctx);
}
