// The command: gathers the command line, the date and the environment, and
// hands them to the run.
#include <cstdio>
#include <cstdlib>

#include "orvantis.h"
#include "platform.h"

int main(int argc, char** argv) {
  orv::doswriter console(stdout);
  orv::runcontext ctx;
  for (int i = 1; i < argc; ++i) ctx.args.emplace_back(argv[i]);
  ctx.today = orv::systemdate();
  ctx.board = std::getenv("ORVANTIS_BOARD");
  ctx.console = &console;
  ctx.clearscreen = orv::clearscreen;
  return orv::run(ctx);
}
