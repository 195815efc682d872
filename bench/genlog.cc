// genlog: writes an Ezymail-style log of a given size for the benchmark.
//
// One date header a day ("---------- 15 Jan 1993  Ezymail 1.02"), the days
// consecutive and the last one a given date (today by default). Between the
// headers, tosser sessions: bundles unpacked, packets processed, "Tossed 12
// messages to FIDO.SYSOP" and "Scanned 3 messages from WN_CHAT" entries,
// "Tossed Packet ..." lines, duplicates, notes. Lines end in CR LF. Tag
// popularity follows a Zipf law over a chosen number of distinct tags.
//
// With --expect it also writes what the reports must show: the window's two
// dates, then one line per tallied tag in the order of its first entry
// inside the window: group letter, tag, incoming, outgoing.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ezylog.h"
#include "tagset.h"

namespace {

namespace chr = std::chrono;

// No generated line is longer than this, CR LF included.
constexpr size_t kmaxline = 200;

struct options {
  uint64_t size = 1000ull * 1000 * 1000;
  uint64_t tags = 400;
  uint64_t days = 1000;
  uint64_t seed = 1;
  double skew = 1.0;
  chr::year_month_day end{};
  bool haveend = false;
  uint64_t nulrun = 0;
  bool shortlines = false;
  bool hub = false;
  std::string output;
  std::string expect;
};

void usage(std::FILE* to) {
  std::fputs(
      "usage: genlog [options] OUTPUT\n"
      "Writes an Ezymail-style log (CR LF lines) to OUTPUT, or to standard output for -.\n"
      "  --size N      bytes of log, default 1G; k, M, G are powers of 1000\n"
      "  --tags N      distinct echo tags, default 400\n"
      "  --days N      days covered, one date header a day, default 1000;\n"
      "                7 or fewer puts the whole log inside the reporting window\n"
      "  --in-window   the same as --days 7\n"
      "  --end Y-M-D   date of the last day, default today\n"
      "  --skew S      Zipf exponent of the tags' popularity, default 1.0\n"
      "  --seed N      default 1; the same options give the same bytes\n"
      "  --short-lines one entry a line and nothing else between the date headers:\n"
      "                \"  00:58:47 Tossed 3 messages into FIDO.SYSOP\"\n"
      "  --hub         a busy hub's log: time and text a line, some 85 %% of the lines\n"
      "                entries (\"  00:58:04 Tossed 46 messages into NET.NEWS202\"),\n"
      "                a packet's lines around every 8 to 16, a few duplicates\n"
      "  --nul-run N   N NUL bytes and a line end before the log, as a crash of the\n"
      "                machine can leave them; --size counts the log without them\n"
      "  --expect FILE writes the window and each tallied tag's counts to FILE\n",
      to);
}

[[noreturn]] void die(const std::string& msg) {
  std::fprintf(stderr, "genlog: %s\n", msg.c_str());
  std::exit(2);
}

options parseargs(int argc, char** argv) {
  options o;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    auto value = [&]() -> std::string_view {
      if (i + 1 >= argc) die("missing value after " + std::string(a));
      return argv[++i];
    };
    auto count = [&](uint64_t& v) {
      std::string_view s = value();
      if (!bench::parsesize(s, v)) die("not a number: " + std::string(s));
    };
    if (a == "--size") {
      count(o.size);
    } else if (a == "--tags") {
      count(o.tags);
    } else if (a == "--days") {
      count(o.days);
    } else if (a == "--nul-run") {
      count(o.nulrun);
    } else if (a == "--short-lines") {
      o.shortlines = true;
    } else if (a == "--hub") {
      o.hub = true;
    } else if (a == "--in-window") {
      o.days = 7;
    } else if (a == "--seed") {
      count(o.seed);
    } else if (a == "--skew") {
      std::string s(value());
      char* e = nullptr;
      o.skew = std::strtod(s.c_str(), &e);
      if (e == s.c_str() || *e != '\0' || !(o.skew >= 0 && o.skew <= 10)) die("bad skew: " + s);
    } else if (a == "--end") {
      std::string_view s = value();
      if (!ezylog::parseymd(std::string(s), o.end))
        die("bad date (want YYYY-MM-DD): " + std::string(s));
      o.haveend = true;
    } else if (a == "--expect") {
      o.expect = value();
    } else if (a == "-h" || a == "--help") {
      usage(stdout);
      std::exit(0);
    } else if (a.size() > 1 && a[0] == '-') {
      usage(stderr);
      die("unknown option " + std::string(a));
    } else if (o.output.empty()) {
      o.output = a;
    } else {
      die("more than one output file");
    }
  }
  if (o.output.empty()) {
    usage(stderr);
    std::exit(1);
  }
  if (o.tags == 0 || o.tags > 100'000'000) die("--tags must be 1 to 100000000");
  if (o.days == 0 || o.days > 1'000'000) die("--days must be 1 to 1000000");
  if (o.size / o.days < 1024) die("--size must allow at least 1024 bytes a day");
  if (!o.haveend) o.end = ezylog::today();
  return o;
}

// Output through one large buffer written in big blocks.
class blockwriter {
 public:
  static constexpr size_t capacity = 8u << 20;

  explicit blockwriter(std::FILE* f) : f_(f), buf_(new char[capacity]), p_(buf_.get()) {}

  uint64_t pos() const { return done_ + static_cast<uint64_t>(p_ - buf_.get()); }

  // Makes room for one more line.
  void room() {
    if (static_cast<size_t>(p_ - buf_.get()) > capacity - 4 * kmaxline) flush();
  }
  void flush() {
    size_t n = static_cast<size_t>(p_ - buf_.get());
    if (n != 0 && std::fwrite(buf_.get(), 1, n, f_) != n) die("write failed");
    done_ += n;
    p_ = buf_.get();
  }

  // Takes back what was written since `at`, which must be in the buffer.
  void rewind(uint64_t at) { p_ = buf_.get() + (at - done_); }

  void put(std::string_view s) {
    std::memcpy(p_, s.data(), s.size());
    p_ += s.size();
  }
  void put(char c) { *p_++ = c; }
  void num(uint64_t v) {
    char tmp[20];
    int n = 0;
    do {
      tmp[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (n > 0) *p_++ = tmp[--n];
  }
  void hex8(uint64_t v) {
    static constexpr char digits[] = "0123456789ABCDEF";
    for (int i = 7; i >= 0; --i) *p_++ = digits[(v >> (4 * i)) & 15];
  }
  void blanks(size_t n) {
    std::memset(p_, ' ', n);
    p_ += n;
  }
  void eol() {
    *p_++ = '\r';
    *p_++ = '\n';
  }

 private:
  std::FILE* f_;
  std::unique_ptr<char[]> buf_;
  char* p_;
  uint64_t done_ = 0;
};

// Free-text lines between sessions. None holds the words Tossed or Scanned
// or a run of ten hyphens.
constexpr std::string_view knotes[] = {
    "Sysop note: pack the message base on Sunday night",
    "Nodelist compiled: 1843 nodes, 212 points, 0 errors",
    "Warning: only 4123 KB free on drive C:",
    "Message base locked by node 2, waiting 5 seconds",
    "Rescan requested by 3:633/267 for 2 areas, 118 messages tossed later",
    "Areafix: 1:234/56 linked to 3 areas, unlinked from 1",
    "Purged 312 old messages from 14 areas, 0 errors",
    "Mail event ended, back to the BBS; last caller Jim Hart at 2400 bps",
    "Netmail for the sysop: 2 messages, see the netmail area",
};

constexpr std::string_view kbundleext[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};

class loggen {
 public:
  loggen(const options& o, blockwriter& out) : o_(o), out_(out), r_(o.seed) {
    tags_.reserve(o.tags);
    for (uint64_t n = 0; n < o.tags; ++n) tags_.push_back(bench::tagname(n));
    // Popularity rank k has weight 1 / (k + 1)^skew; ranks are given to the
    // tags in a shuffled order so that the busy areas are spread over the
    // networks.
    cdf_.resize(o.tags);
    double sum = 0;
    for (uint64_t k = 0; k < o.tags; ++k) {
      sum += 1.0 / std::pow(static_cast<double>(k + 1), o.skew);
      cdf_[k] = sum;
    }
    rank_ = bench::shuffled(o.tags, o.seed * 31 + 7);
    cover_ = bench::shuffled(o.tags, o.seed * 31 + 8);
    if (!o.expect.empty()) {
      in_.assign(o.tags, 0);
      outc_.assign(o.tags, 0);
      seen_.assign(o.tags, 0);
    }
  }

  void run() {
    chr::sys_days last{o_.end};
    chr::sys_days first = last - chr::days{static_cast<int64_t>(o_.days) - 1};
    chr::sys_days winfirst = last - chr::days{6};
    for (uint64_t i = 0; i < o_.days; ++i) {
      chr::sys_days day = first + chr::days{static_cast<int64_t>(i)};
      startday(day, day >= winfirst);
      // size * (i + 1) / days without overflow: days is at most 10^6.
      dayend_ = o_.size / o_.days * (i + 1) + o_.size % o_.days * (i + 1) / o_.days;
      header(day);
      state_ = st::start;
      if (i + 1 < o_.days) {
        while (out_.pos() < dayend_) nextline();
      } else {
        // Whole lines while they fit, then one line of the exact rest.
        for (;;) {
          out_.room();
          uint64_t at = out_.pos();
          nextline();
          // The rest is then 0 or at least the 2 bytes of a line end.
          if (out_.pos() > o_.size || out_.pos() + 1 == o_.size) {
            out_.rewind(at);
            untally();
            break;
          }
        }
        filler(o_.size - out_.pos());
      }
    }
    out_.flush();
    if (!o_.expect.empty()) writeexpect(winfirst, last);
  }

 private:
  enum class st { start, packet, tossing, closepacket, scanstart, scanning, pack, finish };

  void startday(chr::sys_days day, bool inwindow) {
    day_ = chr::year_month_day{day};
    tallying_ = inwindow;
    daystart_ = out_.pos();
  }

  void header(chr::sys_days day) {
    out_.room();
    ezylog::header(out_, chr::year_month_day{day});
    out_.eol();
  }

  // "  15-Jan 01:23:45  ", the time running through the day with the bytes.
  // The stamp's time is that of its ninth byte, where the time begins.
  void stamp() { ezylog::stamp(out_, day_, second(9)); }

  // The time `ahead` bytes on: it runs through the day with the bytes.
  unsigned second(uint64_t ahead = 0) const {
    uint64_t span = dayend_ > daystart_ ? dayend_ - daystart_ : 1;
    uint64_t done = std::min(out_.pos() + ahead - daystart_, span);
    return static_cast<unsigned>(done * 86399 / span);
  }

  void node() {
    out_.num(1 + r_.below(4));
    out_.put(':');
    out_.num(100 + r_.below(900));
    out_.put('/');
    out_.num(1 + r_.below(999));
  }

  uint64_t count() {
    uint64_t v = r_.next();
    uint64_t c = 1 + (v & 7);
    if (((v >> 8) & 15) == 0) c += (v >> 16) % 200;
    return c;
  }

  // A tag for an entry (`entry` true) or for a line that only names it.
  uint32_t picktag(bool entry) {
    // Inside the window every tag gets an entry early on, so the table holds
    // all of them even when the log is short.
    if (entry && tallying_ && covered_ < cover_.size() && (r_.next() & 1) != 0) {
      return cover_[covered_++];
    }
    double u = r_.unit() * cdf_.back();
    size_t k = static_cast<size_t>(std::upper_bound(cdf_.begin(), cdf_.end(), u) - cdf_.begin());
    return rank_[std::min(k, cdf_.size() - 1)];
  }

  void entry(bool tossed) {
    uint32_t t = picktag(true);
    uint64_t c = count();
    ezylog::entry(out_, tossed, c, tags_[t]);
    if (tossed) {
      sessiontossed_ += c;
    } else {
      sessionscanned_ += c;
    }
    tallyentry(tossed, t, c);
  }

  void tallyentry(bool tossed, uint32_t t, uint64_t c) {
    if (tallying_ && !in_.empty()) {
      last_ = {true, seen_[t] == 0, tossed, t, c};
      if (seen_[t] == 0) {
        seen_[t] = 1;
        order_.push_back(t);
      }
      (tossed ? in_ : outc_)[t] += static_cast<int64_t>(c);
    }
  }

  // Takes the last line's entry, if it had one, out of the tally again.
  void untally() {
    if (!last_.valid) return;
    (last_.tossed ? in_ : outc_)[last_.tag] -= static_cast<int64_t>(last_.count);
    if (last_.first) {
      seen_[last_.tag] = 0;
      order_.pop_back();
    }
    last_.valid = false;
  }

  void nextline() {
    last_.valid = false;
    out_.room();
    if (o_.shortlines) {
      shortline();
      return;
    }
    if (o_.hub) {
      hubline();
      return;
    }
    stamp();
    switch (state_) {
      case st::start:
        out_.put("Ezymail 1.02 started: toss and scan");
        packets_ = 1 + static_cast<unsigned>(r_.below(4));
        sessiontossed_ = sessionscanned_ = dupes_ = 0;
        unpacked_ = false;
        state_ = st::packet;
        break;
      case st::packet:
        if (!unpacked_ && r_.below(3) == 0) {
          out_.put("Unpacking ARCmail bundle ");
          bundle();
          out_.put(" from ");
          node();
          unpacked_ = true;
          break;
        }
        packet_ = r_.next();
        out_.put("Processing packet ");
        out_.hex8(packet_);
        out_.put(".PKT from ");
        node();
        out_.put(".0, ");
        out_.num(2000 + r_.below(60000));
        out_.put(" bytes");
        entries_ = 1 + static_cast<unsigned>(r_.below(25));
        packetmsgs_ = 0;
        state_ = st::tossing;
        break;
      case st::tossing:
        if (r_.below(40) == 0) {
          out_.put("Duplicate message in ");
          out_.put(tags_[picktag(false)]);
          out_.put(" from ");
          node();
          out_.put(", moved to DUPES");
          ++dupes_;
          break;
        }
        entry(true);
        ++packetmsgs_;
        if (--entries_ == 0) state_ = st::closepacket;
        break;
      case st::closepacket:
        out_.put("Tossed Packet ");
        out_.hex8(packet_);
        out_.put(".PKT (");
        out_.num(packetmsgs_);
        out_.put(" areas, ");
        out_.num(dupes_);
        out_.put(" dupes)");
        unpacked_ = false;
        state_ = --packets_ == 0 ? st::scanstart : st::packet;
        break;
      case st::scanstart:
        out_.put("Scanning message base for outbound echomail");
        entries_ = static_cast<unsigned>(r_.below(12));
        state_ = entries_ == 0 ? st::finish : st::scanning;
        break;
      case st::scanning:
        entry(false);
        if (--entries_ == 0) state_ = st::pack;
        break;
      case st::pack:
        out_.put("Packed ");
        out_.num(sessionscanned_);
        out_.put(" messages for ");
        node();
        out_.put(".0 into ");
        bundle();
        state_ = st::finish;
        break;
      case st::finish:
        if (!noted_ && r_.below(12) == 0) {
          out_.put(knotes[r_.below(std::size(knotes))]);
          noted_ = true;
          break;
        }
        noted_ = false;
        out_.put("Ezymail finished: ");
        out_.num(sessiontossed_);
        out_.put(" tossed, ");
        out_.num(sessionscanned_);
        out_.put(" scanned, ");
        out_.num(dupes_);
        out_.put(" dupes, ");
        out_.num(1 + r_.below(30));
        out_.put('.');
        out_.num(r_.below(10));
        out_.put(" seconds");
        state_ = st::start;
        break;
    }
    out_.eol();
  }

  // "  00:58:47 Tossed 3 messages into FIDO.SYSOP": a time and an entry, a
  // quarter of them outgoing.
  void shortline() {
    out_.put("  ");
    ezylog::clock(out_, second());
    out_.put(' ');
    const bool tossed = (r_.next() & 3) != 0;
    const uint32_t t = picktag(true);
    const uint64_t c = count();
    ezylog::entry(out_, tossed, c, tags_[t], "into");
    tallyentry(tossed, t, c);
    out_.eol();
  }

  // A busy hub's line: "  00:58:04 " and a packet's first line, an entry
  // (a fifth of them outgoing), a duplicate, or the packet's last line.
  void hubline() {
    out_.put("  ");
    ezylog::clock(out_, second());
    out_.put(' ');
    if (entries_ == 0) {
      packet_ = r_.next();
      out_.put("Processing packet ");
      out_.hex8(packet_);
      out_.put(".PKT from ");
      node();
      entries_ = 9 + static_cast<unsigned>(r_.below(9));
    } else if (--entries_ == 0) {
      out_.put("Tossed Packet ");
      out_.hex8(packet_);
      out_.put(".PKT");
    } else if (r_.below(50) == 0) {
      out_.put("Duplicate message in ");
      out_.put(tags_[picktag(false)]);
      out_.put(" skipped");
    } else {
      const bool tossed = r_.below(5) != 0;
      const uint32_t t = picktag(true);
      const uint64_t c = count();
      ezylog::entry(out_, tossed, c, tags_[t], "into");
      tallyentry(tossed, t, c);
    }
    out_.eol();
  }

  void bundle() {
    out_.hex8(r_.next());
    out_.put('.');
    out_.put(kbundleext[r_.below(std::size(kbundleext))]);
    out_.num(r_.below(10));
  }

  // The last line, exactly `n` bytes long so the log has the size asked for.
  void filler(uint64_t n) {
    if (n == 0) return;
    out_.room();
    constexpr std::string_view text = "Ezymail log closed";
    uint64_t at = out_.pos();
    if (n >= 19 + text.size() + 2) {
      stamp();
      out_.put(text);
    }
    uint64_t used = out_.pos() - at;
    out_.blanks(static_cast<size_t>(n - used - 2));
    out_.eol();
  }

  void writeexpect(chr::sys_days winfirst, chr::sys_days last) {
    std::FILE* f = std::fopen(o_.expect.c_str(), "wb");
    if (f == nullptr) die("cannot create " + o_.expect);
    auto dmy = [](chr::sys_days d) { return ezylog::dmy(chr::year_month_day{d}); };
    std::fprintf(f, "window %s %s\n", dmy(winfirst).c_str(), dmy(last).c_str());
    for (uint32_t t : order_) {
      std::fprintf(f, "%c %s %lld %lld\n", bench::networkof(t).group, tags_[t].c_str(),
                   static_cast<long long>(in_[t]), static_cast<long long>(outc_[t]));
    }
    if (std::fclose(f) != 0) die("write failed: " + o_.expect);
  }

  const options& o_;
  blockwriter& out_;
  bench::rng r_;
  std::vector<std::string> tags_;
  std::vector<double> cdf_;
  std::vector<uint32_t> rank_;
  std::vector<uint32_t> cover_;
  size_t covered_ = 0;

  chr::year_month_day day_{};
  bool tallying_ = false;
  uint64_t daystart_ = 0;
  uint64_t dayend_ = 0;

  st state_ = st::start;
  unsigned packets_ = 0;
  unsigned entries_ = 0;
  uint64_t packet_ = 0;
  uint64_t packetmsgs_ = 0;
  uint64_t sessiontossed_ = 0;
  uint64_t sessionscanned_ = 0;
  uint64_t dupes_ = 0;
  bool unpacked_ = false;
  bool noted_ = false;

  std::vector<int64_t> in_;
  std::vector<int64_t> outc_;
  std::vector<char> seen_;
  std::vector<uint32_t> order_;
  struct {
    bool valid = false;
    bool first = false;  // the tag's first entry in the window
    bool tossed = false;
    uint32_t tag = 0;
    uint64_t count = 0;
  } last_;  // the entry of the line written last
};

}  // namespace

int main(int argc, char** argv) {
  if (!bench::prefixfree()) die("internal error: the tag parts are not prefix-free");
  options o = parseargs(argc, argv);
  std::FILE* f = o.output == "-" ? stdout : std::fopen(o.output.c_str(), "wb");
  if (f == nullptr) die("cannot create " + o.output);
  if (o.nulrun != 0) {
    std::vector<char> zeros(1u << 20, 0);
    for (uint64_t left = o.nulrun; left != 0;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(left, zeros.size()));
      if (std::fwrite(zeros.data(), 1, n, f) != n) die("write failed: " + o.output);
      left -= n;
    }
    if (std::fputs("\r\n", f) == EOF) die("write failed: " + o.output);
  }
  blockwriter out(f);
  loggen gen(o, out);
  gen.run();
  if (std::fflush(f) != 0 || std::ferror(f) != 0) die("write failed: " + o.output);
  if (f != stdout && std::fclose(f) != 0) die("write failed: " + o.output);
  return 0;
}
