// genareas: writes a board's MESSAGES.EZY and ORVANTIS.CFG for the benchmark.
//
// MESSAGES.EZY holds one echo area for each of the tags 0 to N - 1 of the
// tag set genlog draws from, in a shuffled order, each with its network's
// group letter; local areas without a tag may come first. ORVANTIS.CFG lists
// every network of the tag set, one "letter name" line each, CR LF.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ezy/messages.h"
#include "tagset.h"

namespace {

namespace f = orv::ezy::messagefield;
constexpr size_t kreclen = orv::ezy::messagerecordsize;

struct options {
  uint64_t areas = 400;
  uint64_t local = 0;
  uint64_t seed = 1;
  std::string dir;
};

void usage(std::FILE* to) {
  std::fputs(
      "usage: genareas [options] DIR\n"
      "Writes DIR/MESSAGES.EZY and DIR/ORVANTIS.CFG.\n"
      "  --areas N   echo areas, one for each of the first N tags genlog uses, default 400\n"
      "  --local N   local areas without an echo tag, written first, default 0\n"
      "  --seed N    order of the areas, default 1\n",
      to);
}

[[noreturn]] void die(const std::string& msg) {
  std::fprintf(stderr, "genareas: %s\n", msg.c_str());
  std::exit(2);
}

options parseargs(int argc, char** argv) {
  options o;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    auto count = [&](uint64_t& v) {
      if (i + 1 >= argc) die("missing value after " + std::string(a));
      std::string_view s = argv[++i];
      if (!bench::parsesize(s, v)) die("not a number: " + std::string(s));
    };
    if (a == "--areas") {
      count(o.areas);
    } else if (a == "--local") {
      count(o.local);
    } else if (a == "--seed") {
      count(o.seed);
    } else if (a == "-h" || a == "--help") {
      usage(stdout);
      std::exit(0);
    } else if (a.size() > 1 && a[0] == '-') {
      usage(stderr);
      die("unknown option " + std::string(a));
    } else if (o.dir.empty()) {
      o.dir = a;
    } else {
      die("more than one directory");
    }
  }
  if (o.dir.empty()) {
    usage(stderr);
    std::exit(1);
  }
  if (o.areas > 100'000'000 || o.local > 1'000'000) die("too many areas");
  return o;
}

// A length byte, then up to `width` - 1 characters, the rest zero.
void putpascal(unsigned char* rec, size_t at, size_t width, std::string_view s) {
  size_t n = std::min(s.size(), width - 1);
  rec[at] = static_cast<unsigned char>(n);
  std::copy(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n), rec + at + 1);
}

void put16(unsigned char* rec, size_t at, unsigned v) {
  rec[at] = static_cast<unsigned char>(v & 0xFF);
  rec[at + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

// An area with ordinary settings; `tag` empty for a local area.
void fillrecord(unsigned char* rec, std::string_view name, std::string_view tag, char group) {
  static_assert(f::name == f::namelength + 1 && f::areatag == f::arealength + 1);
  putpascal(rec, f::namelength, f::name_w + 1, name);
  putpascal(rec, f::arealength, f::areatag_w + 1, tag);
  putpascal(rec, f::qwkname, f::qwkname_w, tag.empty() ? name : tag);
  rec[f::typ] = tag.empty() ? 0 : 1;
  rec[f::dayskill] = 60;
  rec[f::recvkill] = 14;
  put16(rec, f::countkill, 500);
  put16(rec, f::readsecurity, 10);
  put16(rec, f::writesecurity, 20);
  put16(rec, f::sysopsecurity, 250);
  putpascal(rec, f::originline, f::originline_w, "Tarnwick Hollow BBS, open all night");
  rec[f::originaddress] = 1;
  put16(rec, f::seenby, 1);
  rec[f::areagroup] = static_cast<unsigned char>(group);
  rec[f::messgroup] = 1;
}

// "Fidonet Sysop", "Fidonet Sysop 2": the area's display name for tag n.
std::string areaname(size_t n) {
  std::string name(bench::networkof(n).name);
  name += ' ';
  std::string_view topic = bench::topicof(n);
  name += topic[0];
  for (char c : topic.substr(1)) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t series = n / (bench::numnetworks * bench::numtopics);
  if (series != 0) {
    name += ' ';
    name += std::to_string(series + 1);
  }
  return name;
}

void writefile(const std::string& path, const void* data, size_t n) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) die("cannot create " + path);
  bool ok = std::fwrite(data, 1, n, out) == n;
  if (std::fclose(out) != 0) ok = false;
  if (!ok) die("write failed: " + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::prefixfree()) die("internal error: the tag parts are not prefix-free");
  options o = parseargs(argc, argv);

  constexpr std::string_view localnames[] = {"Local Sysop Chat", "General Discussion",
                                             "Private Mail", "New Users", "Board News"};
  std::vector<unsigned char> areas((o.local + o.areas) * kreclen, 0);
  unsigned char* rec = areas.data();
  for (uint64_t i = 0; i < o.local; ++i, rec += kreclen) {
    std::string name(localnames[i % std::size(localnames)]);
    if (i >= std::size(localnames)) {
      name += ' ';
      name += std::to_string(i / std::size(localnames) + 1);
    }
    fillrecord(rec, name, "", 0);
  }
  for (uint32_t n : bench::shuffled(o.areas, o.seed * 131 + 3)) {
    fillrecord(rec, areaname(n), bench::tagname(n), bench::networkof(n).group);
    rec += kreclen;
  }
  writefile(o.dir + "/MESSAGES.EZY", areas.data(), areas.size());

  std::string cfg;
  for (const bench::network& net : bench::networks) {
    cfg += net.group;
    cfg += ' ';
    cfg += net.name;
    cfg += "\r\n";
  }
  writefile(o.dir + "/ORVANTIS.CFG", cfg.data(), cfg.size());
  return 0;
}
