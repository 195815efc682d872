// genareas: writes a board's MESSAGES.EZY and ORVANTIS.CFG for the benchmark.
//
// MESSAGES.EZY holds one echo area for each of the tags 0 to N - 1 of the
// tag set genlog draws from, in a shuffled order, each with its network's
// group letter; local areas without a tag may come first. Its records are
// Ezycom 1.02's 177-byte ones, or with --records 272 those of Ezycom 1.10 and
// later, and then a CONFIG.EZY of version 2.00 goes beside it. ORVANTIS.CFG
// lists every network of the tag set, one "letter name" line each, CR LF.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ezy/config.h"
#include "ezy/messages.h"
#include "tagset.h"

namespace {

namespace ezy = orv::ezy;

struct options {
  uint64_t areas = 400;
  uint64_t local = 0;
  uint64_t seed = 1;
  uint64_t records = ezy::messagerecordsize;
  std::string dir;
};

void usage(std::FILE* to) {
  std::fputs(
      "usage: genareas [options] DIR\n"
      "Writes DIR/MESSAGES.EZY and DIR/ORVANTIS.CFG.\n"
      "  --areas N   echo areas, one for each of the first N tags genlog uses, default 400\n"
      "  --local N   local areas without an echo tag, written first, default 0\n"
      "  --seed N    order of the areas, default 1\n"
      "  --records N 177 (Ezycom 1.02, the default) or 272 (Ezycom 1.10 and later:\n"
      "              also writes DIR/CONFIG.EZY)\n",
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
    } else if (a == "--records") {
      count(o.records);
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
  if (o.records != ezy::messagerecordsize && o.records != ezy::messagerecordsize110) {
    die("--records takes 177 or 272");
  }
  return o;
}

// An area with ordinary settings; `tag` empty for a local area. R is the
// record type of the layout.
template <class R>
void fillrecord(unsigned char* rec, std::string_view name, std::string_view tag, char group) {
  R r{};
  ezy::settext(r.namelength, r.name, name);
  ezy::settext(r.arealength, r.areatag, tag);
  ezy::setpascal(r.qwkname, tag.empty() ? name : tag);
  r.typ = tag.empty() ? 0 : 1;
  r.dayskill = 60;
  r.recvkill = 14;
  r.countkill = 500;
  r.readsecurity = 10;
  r.writesecurity = 20;
  r.sysopsecurity = 250;
  ezy::setpascal(r.originline, "Tarnwick Hollow BBS, open all night");
  r.originaddress = 1;
  r.seenby = 1;
  r.areagroup = static_cast<unsigned char>(group);
  r.messgroup = 1;
  ezy::encoderecord(r, rec);
}

// "Fidonet Sysop", "Fidonet Sysop 2": the area's display name for tag n.
std::string areaname(size_t n) {
  std::string name(bench::networkof(n).name);
  name += ' ';
  std::string_view topic = bench::topicof(n);
  name += topic[0];
  for (char c : topic.substr(1))
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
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
  const size_t reclen = o.records;
  auto fill = o.records == ezy::messagerecordsize110 ? fillrecord<ezy::MESSAGERECORD110>
                                                     : fillrecord<ezy::MESSAGERECORD>;
  std::vector<unsigned char> areas((o.local + o.areas) * reclen, 0);
  unsigned char* rec = areas.data();
  for (uint64_t i = 0; i < o.local; ++i, rec += reclen) {
    std::string name(localnames[i % std::size(localnames)]);
    if (i >= std::size(localnames)) {
      name += ' ';
      name += std::to_string(i / std::size(localnames) + 1);
    }
    fill(rec, name, "", 0);
  }
  for (uint32_t n : bench::shuffled(o.areas, o.seed * 131 + 3)) {
    fill(rec, areaname(n), bench::tagname(n), bench::networkof(n).group);
    rec += reclen;
  }
  writefile(o.dir + "/MESSAGES.EZY", areas.data(), areas.size());
  if (o.records == ezy::messagerecordsize110) {
    // The start of CONFIG.EZY is all the program reads of it: the version.
    std::string config(ezy::configversionsize, '\0');
    config[ezy::configfield::versionlength] = 4;
    config.replace(ezy::configfield::version, 4, "2.00");
    writefile(o.dir + "/CONFIG.EZY", config.data(), config.size());
  }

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
