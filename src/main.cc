// The command: gathers the command line, the date and the environment, and
// hands them to the run.
#include <optional>
#include <string>

#include "orvantis.h"
#include "platform.h"

int main(int argc, char** argv) {
  orv::doswriter console(orv::consoleout());
  orv::runcontext ctx;
  ctx.args = orv::arguments(argc, argv);
  ctx.today = orv::systemdate();
  const std::optional<std::string> board = orv::envvar("ORVANTIS_BOARD");
  ctx.board = board ? board->c_str() : nullptr;
  const std::optional<std::string> phone = orv::envvar("ORVANTIS_PHONE");
  ctx.phone = phone ? phone->c_str() : nullptr;
  ctx.console = &console;
  ctx.clearscreen = orv::clearscreen;
  return orv::run(ctx);
}
