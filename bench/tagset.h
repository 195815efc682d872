// The echo tags of the generated boards, shared by genlog and genareas so
// that the log's tags and the message areas' tags are the same.
//
// Tag n is made of a network's prefix, a series number once the first
// 768 combinations are used up, a separator and a topic: WN_CHAT,
// FIDO.SYSOP, FIDO2.SYSOP. No tag is the beginning of another one, so a program that
// compares tags by prefix and one that compares them whole agree on every
// area's group.
#ifndef ORVANTIS_BENCH_TAGSET_H_
#define ORVANTIS_BENCH_TAGSET_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct network {
  std::string_view prefix;  // no digits, none the start of another
  char sep;                 // '.' or '_'
  char group;               // echo-area group letter of its areas
  std::string_view name;    // network name for ORVANTIS.CFG
};

inline constexpr network networks[] = {
    {"FIDO", '.', 'F', "Fidonet"}, {"WN", '_', 'W', "Worldnet"},  {"EZY", '.', 'E', "Ezynet"},
    {"AUS", '_', 'A', "Ausnet"},   {"ADS", '_', 'D', "Adsnet"},   {"ZA", '.', 'Z', "Zanet"},
    {"RIME", '_', 'R', "Rimenet"}, {"SCI", '.', 'S', "Scinet"},
};
inline constexpr size_t numnetworks = sizeof(networks) / sizeof(networks[0]);

// Topics; none is the start of another.
inline constexpr std::string_view topics[] = {
    "SYSOP",     "CHAT",      "ADS",       "FILES",     "GENERAL",   "HUMOR",
    "MOVIES",    "MUSIC",     "SCIFI",     "WEATHER",   "TECH",      "HARDWARE",
    "SOFTWARE",  "MODEMS",    "LINUX",     "DOS",       "OS2",       "AMIGA",
    "ATARI",     "MAC",       "WINDOWS",   "PASCAL",    "CPLUS",     "BASIC",
    "ASM",       "CODE",      "GAMES",     "DOOM",      "CHESS",     "TREK",
    "BOOKS",     "COOKING",   "GARDEN",    "PETS",      "CATS",      "DOGS",
    "FISHING",   "HAM",       "RADIO",     "SCANNER",   "ELECTRONIC", "AUTOS",
    "BIKES",     "TRAINS",    "AVIATION",  "SPACE",     "ASTRONOMY", "PHYSICS",
    "MATH",      "HISTORY",   "POLITICS",  "LAW",       "MEDICINE",  "HEALTH",
    "FITNESS",   "SPORTS",    "FOOTBALL",  "CRICKET",   "RUGBY",     "TENNIS",
    "GOLF",      "TRAVEL",    "JOBS",      "FORSALE",   "WANTED",    "BUYSELL",
    "NEWS",      "NEWUSERS",  "HELP",      "QUESTIONS", "BBSLIST",   "NODELIST",
    "EZYCOM",    "EZYMAIL",   "BINKLEY",   "FRONTDOOR", "FIDONEWS",  "ECHOLIST",
    "POLICY",    "COORD",     "ZONECON",   "REGCON",    "NETCON",    "SYSADMIN",
    "SECURITY",  "VIRUS",     "UTILS",     "ARCHIVERS", "GRAPHICS",  "ANSI",
    "ART",       "POETRY",    "WRITING",   "TEENS",     "SENIORS",   "PARENTS",
};
inline constexpr size_t numtopics = sizeof(topics) / sizeof(topics[0]);

/// Network of tag n.
inline const network& networkof(size_t n) { return networks[n % numnetworks]; }

/// Topic of tag n.
inline std::string_view topicof(size_t n) { return topics[(n / numnetworks) % numtopics]; }

/// Tag n, at most 30 bytes for any n below 10^9.
inline std::string tagname(size_t n) {
  const network& net = networkof(n);
  size_t series = n / (numnetworks * numtopics);
  std::string tag(net.prefix);
  if (series != 0) tag += std::to_string(series + 1);
  tag += net.sep;
  tag += topicof(n);
  return tag;
}

/// True when no topic and no prefix is the start of another: the promise
/// that no tag is the start of another rests on it.
inline bool prefixfree() {
  auto check = [](std::vector<std::string_view> v) {
    std::sort(v.begin(), v.end());
    for (size_t i = 1; i < v.size(); ++i) {
      if (v[i].substr(0, v[i - 1].size()) == v[i - 1]) return false;
    }
    return true;
  };
  std::vector<std::string_view> t(std::begin(topics), std::end(topics));
  std::vector<std::string_view> p;
  for (const network& net : networks) {
    if (net.prefix.find_first_of("0123456789._") != std::string_view::npos) return false;
    p.push_back(net.prefix);
  }
  return check(t) && check(p);
}

/// A small, fast generator (splitmix64); the same seed gives the same files.
class rng {
 public:
  explicit rng(uint64_t seed) : s_(seed) {}
  uint64_t next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  /// 0 to n - 1 (n > 0); the bias of the modulo is far below what matters here.
  uint64_t below(uint64_t n) { return next() % n; }
  /// Uniform in [0, 1).
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

 private:
  uint64_t s_;
};

/// The numbers 0 to n - 1 in an order fixed by `seed`.
inline std::vector<uint32_t> shuffled(size_t n, uint64_t seed) {
  std::vector<uint32_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint32_t>(i);
  rng r(seed);
  for (size_t i = n; i > 1; --i) std::swap(v[i - 1], v[r.below(i)]);
  return v;
}

/// Reads a size such as 1000000, 100M or 1G (powers of 1000).
inline bool parsesize(std::string_view s, uint64_t& out) {
  uint64_t v = 0;
  size_t i = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    if (v > (UINT64_MAX - 9) / 10) return false;
    v = v * 10 + static_cast<uint64_t>(s[i] - '0');
  }
  if (i == 0) return false;
  uint64_t mul = 1;
  if (i + 1 == s.size()) {
    switch (s[i]) {
      case 'k': case 'K': mul = 1000; break;
      case 'm': case 'M': mul = 1000 * 1000; break;
      case 'g': case 'G': mul = 1000 * 1000 * 1000; break;
      default: return false;
    }
  } else if (i != s.size()) {
    return false;
  }
  if (v > UINT64_MAX / mul) return false;
  out = v * mul;
  return true;
}

}  // namespace bench

#endif  // ORVANTIS_BENCH_TAGSET_H_
