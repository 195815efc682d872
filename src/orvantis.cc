#include "orvantis.h"

#include <new>

#include "echotags.h"
#include "logread.h"
#include "msgareas.h"
#include "netlist.h"
#include "outcome.h"
#include "platform.h"
#include "reports.h"

#ifndef ORVANTIS_PHONE
#define ORVANTIS_PHONE "+1-555-0100"
#endif
#ifndef ORVANTIS_BOARD
#define ORVANTIS_BOARD "Ezycom BBS"
#endif

namespace orv {

namespace {

constexpr size_t systnamemax = 29;

// Phases 6 to 12; each failure comes back as its text and status.
outcome runphases(const runcontext& ctx) {
  doswriter& con = *ctx.console;
  if (ctx.args.size() != 1) {
    return failure{"Usage: ORVANTIS logfile\n\nlogfile is the Ezymail log file name.\n\n",
                   exitusage};
  }
  const std::string& logname = ctx.args[0];
  std::FILE* f = openread(logname);
  if (f == nullptr) return failure{"Error opening " + logname + " ! Orvantis Aborted!\n\n"};
  // The log stays open to the end of the run.
  filesource logsrc(f);
  dosreader log(logsrc);

  echotags table;
  window win = tallylog(log, ctx.today, table);

  con.put("\nReading Config file...\n");
  netlist nets;
  if (outcome o = readnetlist(nets)) return o;
  if (outcome o = assigngroups(table)) return o;
  reportinfo info{boardname(ctx.board), ORVANTIS_PHONE, win};
  if (outcome o = writereports(info, nets, table)) return o;
  con.put("\n\nORVANTIS 1.1 finished...\n");
  return std::nullopt;
}

}  // namespace

std::string boardname(const char* board) {
  if (board == nullptr || *board == '\0') return ORVANTIS_BOARD;
  return std::string(board).substr(0, systnamemax);
}

int run(const runcontext& ctx) {
  doswriter& con = *ctx.console;
  ctx.clearscreen();
  con.put("\nORVANTIS 1.1 - Ezycom 1.02 Echomail Statistic Generator\n\n");
  int status = exitok;
  try {
    if (outcome o = runphases(ctx)) {
      con.put(o->text);
      status = o->status;
    }
  } catch (const std::bad_alloc&) {
    con.put("Not enough memory! Orvantis Aborted!\n");
    status = exitfailure;
  }
  con.flush();
  return status;
}

}  // namespace orv
