#include "orvantis.h"

#include <new>
#include <string_view>
#include <vector>

#include "check.h"
#include "dostext.h"
#include "echotags.h"
#include "logread.h"
#include "msgareas.h"
#include "netlist.h"
#include "outcome.h"
#include "platform.h"
#include "post.h"
#include "postcfg.h"
#include "reports.h"

#ifndef ORVANTIS_PHONE
#define ORVANTIS_PHONE "+1-555-0100"
#endif
#ifndef ORVANTIS_BOARD
#define ORVANTIS_BOARD "Ezycom BBS"
#endif
// The version has one source, project() in CMakeLists.txt.
#if !defined(ORVANTIS_VERSION) || !defined(ORVANTIS_VERSION_MAJOR) || \
    !defined(ORVANTIS_VERSION_MINOR)
#error "the version is set by CMakeLists.txt"
#endif
// The name and version as the banner, the closing line and the PID give it.
#define ORVANTIS_PROGRAM "ORVANTIS " ORVANTIS_VERSION

namespace orv {

namespace {

constexpr size_t systnamemax = 29;

constexpr const char* helptext =
    "Usage: ORVANTIS logfile\n"
    "\n"
    "Writes the week's echomail statistics of an Ezycom BBS. Run it in the\n"
    "board's directory: it reads the Ezymail log named on the command line,\n"
    "ORVANTIS.CFG (one network a line: its echo-area group letter, then its\n"
    "name) and MESSAGES.EZY (with CONFIG.EZY, which tells its layout, on\n"
    "Ezycom 1.10 and later), and writes one report a network, <letter>ECHO.TXT,\n"
    "in the current directory. Today and the six days before it are counted.\n"
    "With ORVPOST.CFG beside them, each network listed there is also posted to\n"
    "its statistics echo, as a FidoNet packet in the tosser's inbound.\n"
    "\n"
    "Settings, in the environment (unset or empty: the built-in value):\n"
    "  ORVANTIS_BOARD  the board's name in the reports, at most 29 bytes\n"
    "                  (built-in: " ORVANTIS_BOARD
    ")\n"
    "  ORVANTIS_PHONE  the telephone number of the reports' closing line\n"
    "                  (built-in: " ORVANTIS_PHONE
    ")\n"
    "\n"
    "Exit status: 0 done; 1 wrong command line; 2 a file could not be opened,\n"
    "read or written, ORVANTIS.CFG or ORVPOST.CFG is malformed, a packet could\n"
    "not be posted, or memory ran out.\n"
    "\n"
    "  --check logfile  write nothing; tell what a run on logfile would do and\n"
    "                   what looks wrong (warnings also on standard error);\n"
    "                   status 0 when the run would succeed, 2 when it would fail\n"
    "  -h, --help       show this help\n"
    "  --version        show the version\n"
    "\n";

// The help names the longest board name; it is systnamemax's number.
consteval bool helpnames(std::string_view help, size_t longest) {
  constexpr std::string_view before = "ORVANTIS_BOARD  the board's name in the reports, at most ";
  const size_t at = help.find(before);
  if (at == std::string_view::npos) return false;
  size_t n = 0;
  size_t i = at + before.size();
  for (; i < help.size() && help[i] >= '0' && help[i] <= '9'; ++i) n = n * 10 + (help[i] - '0');
  return i > at + before.size() && help.substr(i).starts_with(" bytes") && n == longest;
}
static_assert(helpnames(helptext, systnamemax), "the help names another longest board name");

constexpr const char* versiontext = "ORVANTIS " ORVANTIS_VERSION
                                    " - Ezycom 1.02 Echomail Statistic Generator\n"
                                    "Board name: " ORVANTIS_BOARD
                                    "\n"
                                    "Telephone: " ORVANTIS_PHONE
                                    "\n"
                                    "\n"
                                    "ORVANTIS_BOARD and ORVANTIS_PHONE in the environment "
                                    "take their place.\n";

// The text of --help or --version, or "" for any other command line. The
// help ends in the system's own words (helpclosing).
std::string infotext(const std::vector<std::string>& args) {
  if (args.size() != 1) return "";
  if (args[0] == "--help" || args[0] == "-h") return std::string(helptext) + helpclosing;
  if (args[0] == "--version") return versiontext;
  return "";
}

// The run from the command line's check to the posting, after the banner;
// each failure comes back as its text and status.
outcome runphases(const runcontext& ctx) {
  doswriter& con = *ctx.console;
  if (ctx.args.size() != 1) {
    return failure{"Usage: ORVANTIS logfile\n\nlogfile is the Ezymail log file name.\n\n",
                   exitusage};
  }
  const std::string& logname = ctx.args[0];
  std::FILE* f = openread(logname);
  if (f == nullptr) return logopenfailure(logname);
  // The log stays open to the end of the run.
  filesource logsrc(f);
  dosreader log(logsrc);

  echotags table;
  window win = tallylog(log, ctx.clock.today, table);

  con.put("\nReading Config file...\n");
  netlist nets;
  if (outcome o = readnetlist(nets)) return o;
  if (outcome o = assigngroups(table)) return o;
  reportinfo info{boardname(ctx.board), phonenumber(ctx.phone), win};
  // With ORVPOST.CFG the reports are kept for posting; its settings are read
  // once they are written, so that bad settings leave the week's reports.
  const bool posting = havepostcfg();
  std::vector<writtenreport> written;
  if (outcome o = writereports(info, nets, table, posting ? &written : nullptr)) return o;
  if (posting) {
    std::optional<postsettings> cfg;
    if (outcome o = readpostcfg(nets, info.systname, cfg)) return o;
    if (cfg) {
      if (outcome o =
              postreports(*cfg, written, ctx.clock, ORVANTIS_PROGRAM, ORVANTIS_VERSION_MAJOR,
                          ORVANTIS_VERSION_MINOR, con, ctx.waitpast)) {
        return o;
      }
    }
  }
  con.put("\n\n" ORVANTIS_PROGRAM " finished...\n");
  return std::nullopt;
}

}  // namespace

failure logopenfailure(const std::string& logname) {
  return failure{"Error opening " + logname + " ! Orvantis Aborted!\n\n"};
}

std::string boardname(const char* board) {
  if (board == nullptr || *board == '\0') return ORVANTIS_BOARD;
  std::string_view name(board);
  if (name.size() <= systnamemax) return std::string(name);
  size_t cut = systnamemax;
  // A UTF-8 name is cut before the character that does not fit whole; names
  // in a DOS code page are cut at the byte.
  if (isutf8(name)) {
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  }
  return std::string(name.substr(0, cut));
}

std::string phonenumber(const char* phone) {
  if (phone == nullptr || *phone == '\0') return ORVANTIS_PHONE;
  return phone;
}

int run(const runcontext& ctx) {
  doswriter& con = *ctx.console;
  // --help and --version touch neither the screen nor any file.
  if (const std::string text = infotext(ctx.args); !text.empty()) {
    con.put(text);
    con.flush();
    return exitok;
  }
  // --check reads what the run reads and writes nothing; it leaves the
  // screen as it is.
  if (!ctx.args.empty() && ctx.args[0] == "--check") {
    int status = exitusage;
    std::string err;
    try {
      if (ctx.args.size() == 2) {
        status = checkboard({ctx.args[1], ctx.clock.today, ctx.board, ctx.phone, &con, &err});
      } else {
        con.put("Usage: ORVANTIS --check logfile\n");
      }
    } catch (const std::bad_alloc&) {
      con.put("Not enough memory! Orvantis Aborted!\n");
      status = exitfailure;
    }
    con.flush();
    ctx.errors(err);
    return status;
  }
  ctx.clearscreen();
  con.put("\n" ORVANTIS_PROGRAM " - Ezycom 1.02 Echomail Statistic Generator\n\n");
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
