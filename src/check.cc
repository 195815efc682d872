/*
 * Rehearses a run on the board in the current directory and prints an account of what it would do,
 * then returns the exit status that goes with it. The log is read twice, first for its date
 * headers and then for the week's counts. The tags counted get their groups from the area file,
 * and each network's report is composed in memory from the tags of its group. The stages build on
 * one another, so their order matters, and most failures end the account where they are met. Lines
 * go out at once, while warnings are gathered and put just before the closing verdict.
 */
#include "check.h"

#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "dostext.h"
#include "echotags.h"
#include "logread.h"
#include "msgareas.h"
#include "netlist.h"
#include "orvantis.h"
#include "outcome.h"
#include "platform.h"
#include "post.h"
#include "postcfg.h"
#include "reports.h"

namespace orv {

namespace {

// The two overloads cover signed and size_t numbers. An argument of another integer type, such as
// int64_t where that is long, converts equally well to both and would not compile, hence the casts
// at some calls.
std::string num(long long n) { return std::to_string(n); }
std::string num(size_t n) { return std::to_string(n); }

std::string datetext(const date& d) {
  return std::to_string(d.day) + "-" + std::to_string(d.mon) + "-" + std::to_string(d.year);
}

std::string layouttext(ezy::arealayout l) {
  return l == ezy::arealayout::ezy110 ? "272-byte records (Ezycom 1.10 or later)"
                                      : "177-byte records (Ezycom 1.02)";
}

// Whether `name` is a file of the current directory: no directory in it.
bool incurrentdir(const std::string& name) {
  // Where the separator is not a slash, a backslash or a colon counts too: "C:X.LOG" names a
  // drive, so it is not taken as a file of the current directory.
  return name.find_first_of(pathsep == '/' ? "/" : "/\\:") == std::string::npos;
}

// The account: lines on standard output, warnings gathered for the end.
class account {
 public:
  // ctx.out must not be null. ctx.err may be: warnings then go to the output alone, and the reason
  // given to fail() is dropped.
  explicit account(const checkcontext& ctx) : out_(*ctx.out), err_(ctx.err) {}

  void line(std::string_view s) {
    // One empty line between parts, however they end.
    if (s.empty() && blank_) return;
    blank_ = s.empty();
    out_.put(s);
    out_.put("\n");
  }
  // The number of warnings gathered here also picks the closing sentence in succeed().
  void warn(std::string s) { warnings_.push_back(std::move(s)); }

  // The warnings, on standard output and standard error.
  void putwarnings() {
    // The list is not emptied afterwards, so an ending must call this once or the warnings appear
    // twice.
    if (warnings_.empty()) return;
    line("");
    for (const std::string& w : warnings_) {
      line("warning: " + w);
      if (err_ != nullptr) {
        err_->append("orvantis: warning: " + w + "\n");
      }
    }
  }

  // The end of an account whose run would succeed.
  int succeed() {
    putwarnings();
    line("");
    line(warnings_.empty() ? "The run would succeed, and nothing looks wrong."
                           : "The run would succeed, with " + num(warnings_.size()) +
                                 (warnings_.size() == 1 ? " warning." : " warnings."));
    return exitok;
  }

  // The end of an account whose run would fail with `f`, for `reason`
  // (standard error only; none when empty).
  int fail(const failure& f, const std::string& reason) {
    putwarnings();
    line("");
    line("The run would fail with:");
    // The failure's text brings its own line end, as "Can't open ...!\n" does in checkboard(), so
    // it bypasses line(), which would add another.
    out_.put(f.text);
    if (err_ != nullptr && !reason.empty()) err_->append("orvantis: " + reason + "\n");
    return f.status;
  }

 private:
  doswriter& out_;
  std::string* err_;
  std::vector<std::string> warnings_;
  bool blank_ = false;  // the last line was empty
};

// "NAME: the system's words (in DIR)" for a file that cannot be used; the
// directory when the file is one of the current directory.
std::string reasonfor(const std::string& name, std::string why) {
  // The reason is asked for after the open has failed, and by then the system may have none to
  // give.
  if (why.empty()) why = "cannot be opened";
  std::string s = cuttext(name) + ": " + why;
  if (incurrentdir(name)) {
    const std::string dir = currentdir();
    if (!dir.empty()) s += " (in " + cuttext(dir) + ")";
  }
  return s;
}

// What the survey of the log's date headers found.
struct headersurvey {
  // While this is 0, first and last hold no header's date and must not be shown.
  size_t headers = 0;
  size_t inwindow = 0;  // on or after the window's first day
  date first;
  date last;
};

// Takes over f: the filesource closes it on return, so the caller has to open the log again to
// read it once more.
headersurvey surveyheaders(std::FILE* f, const date& windowfirst) {
  headersurvey s;
  filesource src(f);
  dosreader log(src);
  // Declared outside the loop because nextheader() keeps the previous header's value for a field
  // it cannot read.
  date hdr;
  while (nextheader(log, hdr)) {
    if (s.headers++ == 0) s.first = hdr;
    s.last = hdr;
    // There is no upper bound, so a header dated after today counts as well.
    if (opensthewindow(hdr, windowfirst)) ++s.inwindow;
  }
  return s;
}

}  // namespace

// Returns exitok, the status of the failure the run would meet, or exitfailure when posting is
// impossible.
int checkboard(const checkcontext& ctx) {
  account acc(ctx);
  const std::string& logname = ctx.logname;
  const std::string systname = boardname(ctx.board);
  // The window is seven days with today included. On 10-3-2024 it starts on 4-3-2024; on 3-3-2024
  // the day is 3 - 6 + 29 = 26, so it starts on 26-2-2024.
  const window win{windowstart(ctx.today), ctx.today};
  acc.line("ORVANTIS check of the board in the current directory");
  acc.line("");
  acc.line("Board name: " + systname);
  acc.line("Today: " + datetext(win.today) + "; the week: " + datetext(win.first) + " to " +
           datetext(win.today));

  // The log: its dated headers, then the tally the run makes.
  acc.line("");
  std::FILE* f = openread(logname);
  if (f == nullptr) {
    return acc.fail(logopenfailure(logname), reasonfor(logname, whynotreadable(logname)));
  }
  const long long logsize = filesize(logname);
  const headersurvey hs = surveyheaders(f, win.first);
  acc.line("The log " + cuttext(logname) + ": " +
           (logsize >= 0 ? num(logsize) + " bytes" : std::string("its size not known")));
  // A log without headers is no failure: tallylog() finds no place to start and leaves the table
  // empty, so this ends as a warning.
  if (hs.headers == 0) {
    acc.line("  no dated header");
    acc.warn("the log has no dated header on or after " + datetext(win.first) +
             ", the week's first day: the reports will count nothing (it has no dated header at "
             "all)");
  } else {
    acc.line("  dated headers: " + num(hs.headers) + ", the first of " + datetext(hs.first) +
             ", the last of " + datetext(hs.last));
    acc.line("  dated headers on or after the week's first day: " + num(hs.inwindow));
    if (hs.inwindow == 0) {
      acc.warn("the log has no dated header on or after " + datetext(win.first) +
               ", the week's first day: the reports will count nothing (its last day is " +
               datetext(hs.last) + ")");
    } else if (opensthewindow(hs.first, win.first) && !(hs.first == win.first)) {
      // With a week from 4-3 to 10-3, a log that begins on 6-3 lacks two days and is warned about,
      // while one that begins on 4-3 or earlier is not.
      acc.warn("the log begins on " + datetext(hs.first) +
               ", inside the week (trimmed, rotated or new): the week's counts are short");
    }
  }
  // The survey read the log to its end and closed it, so the tally needs a fresh handle at the
  // start.
  f = openread(logname);
  if (f == nullptr) {
    return acc.fail(logopenfailure(logname), reasonfor(logname, whynotreadable(logname)));
  }
  echotags table;
  {
    // The inner block closes the log as soon as the tally is done.
    filesource logsrc(f);
    dosreader log(logsrc);
    // Counting starts at the first header inside the week and takes every complete entry behind
    // it, whatever dates later headers bear.
    tallylog(log, ctx.today, table);
  }
  int64_t tossed = 0;
  int64_t scanned = 0;
  // Tags are numbered from 1, since slot 0 marks an empty place in the table's index.
  for (size_t x = 1; x <= table.numoftags(); ++x) {
    // Element 0 counts tossed messages and element 1 scanned ones; the reports below call them
    // incoming and outgoing.
    tossed += table.status(x)[0];
    scanned += table.status(x)[1];
  }
  acc.line("  messages of the week: " + num(static_cast<long long>(tossed)) + " tossed, " +
           num(static_cast<long long>(scanned)) + " scanned, under " + num(table.numoftags()) +
           (table.numoftags() == 1 ? " tag" : " tags"));

  // The network list, as the run reads it.
  netlist nets;
  // Runs parallel to the networks of nets, so places[y] belongs to nets.grp[y], both counted from
  // 1.
  std::vector<netplace> places;
  if (outcome o = readnetlist(nets, &places)) {
    const std::string name = findfixedname(netlistfile);
    const std::string whyread = whynotreadable(name);
    // A file that gives a reason could not be read; with no reason, the fault is taken to lie in
    // its contents.
    if (!whyread.empty()) return acc.fail(*o, reasonfor(name, whyread));
    return acc.fail(*o, name + ": the line named has no group letter in its first column");
  }

  // The areas.
  layoutchoice choice;
  // Writes the groups into the table, so it must follow the tally and come before any use of
  // table.group() or rowsbygroup().
  if (outcome o = assigngroups(table, &choice)) {
    const std::string name = findfixedname(messagesfile);
    return acc.fail(*o, reasonfor(name, whynotreadable(name)));
  }
  // One count for each value of the group byte, so any letter is a valid index. All stay 0 if the
  // file cannot be opened here.
  std::array<size_t, 256> areas{};
  if (std::FILE* m = openfixed(messagesfile)) {
    filesource src(m);
    areas = areasbygroup(src, choice.layout);
  }
  size_t withoutarea = 0;
  for (size_t x = 1; x <= table.numoftags(); ++x) {
    // A tag starts with group 0 when the tally adds it, and keeps it when no area claims it.
    if (table.group(x) == 0) ++withoutarea;
  }
  acc.line("  tags of the week without an area: " + num(withoutarea));
  // Without the first test a week with no tags would compare 0 with 0 and be warned about.
  if (table.numoftags() > 0 && withoutarea == table.numoftags()) {
    acc.warn("none of the week's " + num(table.numoftags()) +
             (table.numoftags() == 1 ? " tag" : " tags") +
             " has an area in MESSAGES.EZY: every report will count nothing");
  }

  acc.line("");
  std::string why;
  switch (choice.why) {
    case layoutreason::config:
      why = "as CONFIG.EZY's version tells, which the size bears out";
      break;
    case layoutreason::configonly:
      why = "as CONFIG.EZY's version tells; the size fits neither layout";
      break;
    case layoutreason::size:
      why = "by the file's size, CONFIG.EZY telling nothing";
      break;
    case layoutreason::sizeoverconfig:
      // told is dereferenced under this reason alone, here and in the warning below, so whatever
      // sets the reason must set told too.
      why = "by the file's size, which fits only these; CONFIG.EZY's version tells " +
            layouttext(*choice.told);
      break;
  }
  acc.line("MESSAGES.EZY: " + layouttext(choice.layout) + ", " + why);
  const size_t recsize = recordsize(choice.layout);
  if (choice.size >= 0) {
    // The division drops an incomplete last record: 1000 bytes of 272-byte records show as 3, and
    // the warning below names the 184 bytes left over. A negative size means it is not known.
    acc.line("  records: " + num(static_cast<size_t>(choice.size) / recsize) + " (" +
             num(choice.size) + " bytes)");
  }
  std::string groups;
  size_t noletter = 0;
  // The counter is wider than a byte, as an unsigned char would wrap from 255 to 0 and the loop
  // would not end.
  for (unsigned c = 0; c < 256; ++c) {
    if (areas[c] == 0) continue;
    // Groups that are no letter are summed into one figure at the end, as in "A 12, B 3, no letter
    // 2".
    if (!isletter(static_cast<unsigned char>(c))) {
      noletter += areas[c];
      continue;
    }
    if (!groups.empty()) groups += ", ";
    groups += std::string(1, static_cast<char>(c)) + " " + num(areas[c]);
  }
  if (noletter != 0)
    groups += (groups.empty() ? "" : ", ") + std::string("no letter ") + num(noletter);
  acc.line("  areas by group: " + (groups.empty() ? std::string("none") : groups));
  if (choice.why == layoutreason::sizeoverconfig) {
    // For example, 354 bytes are two 177-byte records but no whole number of 272-byte ones.
    acc.warn("CONFIG.EZY tells " + layouttext(*choice.told) + ", but MESSAGES.EZY's " +
             num(choice.size) + " bytes are a whole number of " + num(recsize) +
             "-byte records only: it is read as those (is CONFIG.EZY another board's, or left "
             "from an upgrade?)");
  } else if (choice.size >= 0 && !wholerecords(choice.size, choice.layout)) {
    acc.warn("MESSAGES.EZY's " + num(choice.size) + " bytes are no whole number of " +
             num(recsize) + "-byte records: its last " +
             num(static_cast<size_t>(choice.size) % recsize) + " bytes are no area");
  }

  // The networks and their reports.
  acc.line("");
  acc.line("ORVANTIS.CFG: " + num(nets.numgroups()) +
           (nets.numgroups() == 1 ? " network" : " networks"));
  const reportinfo info{systname, phonenumber(ctx.phone), win};
  const grouprows rows = rowsbygroup(table);
  std::map<unsigned char, size_t> firstline;
  std::map<unsigned char, writtenreport> reports;  // the later of a letter given twice
  unsigned long long reportbytes = 0;
  // Holds the first report that cannot be written. The failure waits until every network has been
  // listed, so that one account shows all the trouble.
  std::optional<failure> cannotopen;
  std::string cannotopenwhy;
  for (size_t y = 1; y <= nets.numgroups(); ++y) {
    const unsigned char letter = nets.grp[y];
    const std::string name = cuttext(nets.grpname[y]);
    const netplace& at = places[y];
    const std::string l(1, static_cast<char>(letter));
    writtenreport r{letter, reportname(letter), {}, {}};
    doswriter w(&r.bytes);
    // Composes the report in r.bytes. Its size serves the disk check and its parts the message
    // counts under posting, so r moves into the map only once this is done.
    writereport(w, info, nets.grpname[y], table, rows[letter], &r.shape);
    int64_t incoming = 0;
    int64_t outgoing = 0;
    for (size_t x : rows[letter]) {
      incoming = addcount(incoming, table.status(x)[0]);
      outgoing = addcount(outgoing, table.status(x)[1]);
    }
    const std::string whynot = whynotwritable(r.file);
    std::string can;
    if (whynot.empty()) {
      can = pathexists(r.file) ? "it is there and can be replaced" : "it can be made";
    } else {
      can = "it cannot be written: " + whynot;
      acc.warn(r.file + " cannot be written: " + whynot);
      if (!cannotopen) {
        cannotopen = failure{"Can't open " + r.file + "!\n"};
        cannotopenwhy = reasonfor(r.file, whynot);
      }
    }
    acc.line("  line " + num(at.letterline) + ": " + l + " " + name + ", " + num(areas[letter]) +
             (areas[letter] == 1 ? " area" : " areas") + "; " + r.file + " with " +
             num(static_cast<long long>(incoming)) + " incoming, " +
             num(static_cast<long long>(outgoing)) + " outgoing: " + can);
    if (at.nameline != at.letterline) {
      acc.warn("ORVANTIS.CFG line " + num(at.letterline) + ": the letter " + l + " took its name " +
               name + " from line " + num(at.nameline));
    }
    if (y > 1 && at.letterline == places[y - 1].nameline) {
      acc.warn("ORVANTIS.CFG line " + num(at.letterline) + " gave two networks, " +
               std::string(1, static_cast<char>(nets.grp[y - 1])) + " " +
               cuttext(nets.grpname[y - 1]) + " and " + l + " " + name +
               ": a network's name is one word");
    }
    if (auto [i, fresh] = firstline.try_emplace(letter, at.letterline); !fresh) {
      acc.warn("ORVANTIS.CFG lists the letter " + l + " twice (lines " + num(i->second) + " and " +
               num(at.letterline) + "): the later report replaces the earlier");
    }
    if (areas[letter] == 0) {
      acc.warn("no area of MESSAGES.EZY has the group " + l + " of " + name +
               " (ORVANTIS.CFG line " + num(at.letterline) + "): its report lists nothing");
    }
    reports[letter] = std::move(r);
  }
  // Summed from the map and not in the loop, so a letter given twice counts once, with its later
  // report.
  for (const auto& [letter, r] : reports) reportbytes += r.bytes.size();
  if (!reports.empty()) {
    const std::optional<unsigned long long> room = freespace(".");
    if (!room) {
      acc.line("  the disk's free space is not known");
    } else if (*room >= reportbytes) {
      acc.line("  the disk has room for the reports");
    } else {
      acc.line("  the disk lacks room for the reports");
      acc.warn("the reports take " + num(static_cast<long long>(reportbytes)) +
               " bytes and the disk has " + num(static_cast<long long>(*room)) + " bytes free");
    }
  }
  if (cannotopen) return acc.fail(*cannotopen, cannotopenwhy);

  // Posting.
  acc.line("");
  // Posting is optional, so the lack of its settings file ends the check as a success.
  if (!havepostcfg()) {
    acc.line("ORVPOST.CFG: none, so nothing is posted");
    return acc.succeed();
  }
  std::optional<postsettings> cfg;
  if (outcome o = readpostcfg(nets, systname, cfg)) {
    const std::string name = findfixedname(postcfgfile);
    const std::string whyread = whynotreadable(name);
    // fail() ends the reason with a line end of its own, so those of the text come off first.
    std::string line = o->text;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    return acc.fail(*o, whyread.empty() ? line : reasonfor(name, whyread));
  }
  acc.line("ORVPOST.CFG:");
  const std::string inbound = cuttext(cfg->inbound);
  acc.line("  Inbound " + inbound);
  acc.line("  From " + cuttext(cfg->from) + "; To " + cuttext(cfg->to));
  acc.line("  Subject " + cuttext(cfg->subject));
  acc.line("  Origin " + cuttext(cfg->origin.empty() ? systname : cfg->origin));
  // Tells whether a password is set and keeps its text out of the account.
  acc.line(std::string("  Password ") + (cfg->password.empty() ? "none" : "set"));
  for (const postarea& a : cfg->areas) {
    const auto r = reports.find(a.letter);
    // find() is used because indexing the map would add an empty report for a letter that no
    // network has.
    const size_t parts = r == reports.end() ? 0 : reportparts(r->second).size();
    acc.line("  Area " + std::string(1, static_cast<char>(a.letter)) + " " +
             cuttext(a.tag) + " from " + addrtext(a.addr) + ": " + num(parts) +
             (parts == 1 ? " message" : " messages"));
  }
  if (cfg->areas.empty()) acc.line("  no Area line, so nothing is posted");
  // The name stands in for a packet's, to ask whether a file could be made in the inbound. The
  // answer matters only when there is an Area line to post for.
  const std::string inwhy = whynotwritable(joinpath(cfg->inbound, "ORVCHECK.PKT"));
  if (inwhy.empty()) {
    acc.line("  a packet can be made in the inbound");
  } else if (!cfg->areas.empty()) {
    acc.line("  no packet can be made in the inbound");
    acc.warn("no packet can be made in the inbound " + inbound + ": " + inwhy);
    // This ending does not go through fail(), as there is no failure text to show, so it puts the
    // warnings itself.
    acc.putwarnings();
    acc.line("");
    acc.line("The run would fail: it cannot post.");
    return exitfailure;
  }
  return acc.succeed();
}

}  // namespace orv
