// The pieces of an Ezymail log as the generators write them: date headers,
// time stamps and entries, and the dates of their command lines. Shared by
// bench/genlog and demo/mkboard; the program itself reads logs on its own.
//
// The writers append to any sink with put(std::string_view), put(char) and
// num(uint64_t).
#ifndef ORVANTIS_BENCH_EZYLOG_H_
#define ORVANTIS_BENCH_EZYLOG_H_

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

namespace ezylog {

namespace chr = std::chrono;

inline constexpr std::string_view months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

inline std::string_view monthname(const chr::year_month_day& d) {
  return months[static_cast<unsigned>(d.month()) - 1];
}

/// A date written YYYY-MM-DD; false when it is none.
inline bool parseymd(const std::string& s, chr::year_month_day& out) {
  int y = 0;
  unsigned m = 0;
  unsigned d = 0;
  char tail = 0;
  if (std::sscanf(s.c_str(), "%d-%u-%u%c", &y, &m, &d, &tail) != 3) return false;
  out = chr::year{y} / chr::month{m} / chr::day{d};
  return out.ok();
}

/// Today's local date; the epoch's first day when the system has none.
inline chr::year_month_day today() {
  const std::time_t now = std::time(nullptr);
  const std::tm* t = std::localtime(&now);
  if (t == nullptr) return chr::year{1970} / 1 / 1;
  return chr::year{t->tm_year + 1900} / chr::month{static_cast<unsigned>(t->tm_mon + 1)} /
         chr::day{static_cast<unsigned>(t->tm_mday)};
}

/// A date as the reports show it: 15-1-1993.
inline std::string dmy(const chr::year_month_day& d) {
  return std::to_string(static_cast<unsigned>(d.day())) + "-" +
         std::to_string(static_cast<unsigned>(d.month())) + "-" +
         std::to_string(static_cast<int>(d.year()));
}

/// "---------- 15 Jan 1993  Ezymail 1.02", without the line end.
template <class Out>
void header(Out& out, const chr::year_month_day& d) {
  out.put("---------- ");
  out.num(static_cast<unsigned>(d.day()));
  out.put(' ');
  out.put(monthname(d));
  out.put(' ');
  out.num(static_cast<uint64_t>(static_cast<int>(d.year())));
  out.put("  Ezymail 1.02");
}

/// "01:23:45", `secs` after midnight.
template <class Out>
void clock(Out& out, unsigned secs) {
  const unsigned parts[] = {secs / 3600 % 24, secs / 60 % 60, secs % 60};
  for (int i = 0; i < 3; ++i) {
    if (i != 0) out.put(':');
    out.put(static_cast<char>('0' + parts[i] / 10));
    out.put(static_cast<char>('0' + parts[i] % 10));
  }
}

/// Ezymail's stamp in front of a line: "  15-Jan 01:23:45  ".
template <class Out>
void stamp(Out& out, const chr::year_month_day& d, unsigned secs) {
  const auto day = static_cast<unsigned>(d.day());
  out.put("  ");
  out.put(static_cast<char>('0' + day / 10));
  out.put(static_cast<char>('0' + day % 10));
  out.put('-');
  out.put(monthname(d));
  out.put(' ');
  clock(out, secs);
  out.put("  ");
}

/// "Tossed 12 messages to FIDO.SYSOP" or "Scanned 1 message from WN_CHAT";
/// `to` is the word before an incoming entry's tag.
template <class Out>
void entry(Out& out, bool tossed, uint64_t n, std::string_view tag, std::string_view to = "to") {
  out.put(tossed ? "Tossed " : "Scanned ");
  out.num(n);
  out.put(n == 1 ? " message " : " messages ");
  out.put(tossed ? to : std::string_view("from"));
  out.put(' ');
  out.put(tag);
}

/// A sink that appends to a string.
struct stringsink {
  std::string& s;
  void put(std::string_view t) { s.append(t); }
  void put(char c) { s.push_back(c); }
  void num(uint64_t v) { s.append(std::to_string(v)); }
};

}  // namespace ezylog

#endif  // ORVANTIS_BENCH_EZYLOG_H_
