#include "reports.h"

#include <cstdio>
#include <iterator>

#include "platform.h"

namespace orv {

namespace {

// The name of each direction in the report's totals, in the order of
// `direction`.
constexpr std::string_view totalnames[] = {"Incoming", "Outgoing"};
static_assert(std::size(totalnames) == directions, "every direction has its total");

void putdate(doswriter& out, const date& d) {
  out.put(d.day);
  out.put("-");
  out.put(d.mon);
  out.put("-");
  out.put(d.year);
}

}  // namespace

std::string reportname(unsigned char letter) {
  return std::string(1, static_cast<char>(letter)) + "ECHO.TXT";
}

grouprows rowsbygroup(const echotags& table) {
  grouprows rows;
  for (size_t x = 1; x <= table.numoftags(); ++x) {
    if (table.group(x) != 0) rows[table.group(x)].push_back(x);
  }
  return rows;
}

void writereport(doswriter& out, const reportinfo& info, std::string_view name,
                 const echotags& table, const std::vector<size_t>& rows, reportshape* shape) {
  out.put(" Echomail Statistics for ");
  out.put(info.systname);
  out.put(" \n from ");
  putdate(out, info.win.first);
  out.put(" to ");
  putdate(out, info.win.today);
  out.put(".\n\n");

  size_t half = name.size() / 2;
  out.blanks(half < 22 ? 22 - half : 0);
  out.put(name);
  out.put(" Messages\n\n");
  out.put("     Echo Tag                          Number\n\n");
  if (shape != nullptr) shape->rowsbegin = out.written();

  dircounts totals{};
  for (size_t x : rows) {
    for (size_t d = 0; d < directions; ++d) totals[d] = addcount(totals[d], table.status(x)[d]);
    const std::string& tag = table.tag(x);
    out.put("     ");
    out.put(tag);
    // The number starts in column 42; a tag too long for that (36 bytes or
    // more, which only areas of Ezycom 1.10 and later hold) keeps one blank
    // before it, so that tag and number stay apart.
    out.blanks(tag.size() < 36 ? 36 - tag.size() : 1);
    out.put(table.numtag(x));
    out.put("\n");
  }
  if (shape != nullptr) shape->rowsend = out.written();
  out.put("\n");
  for (size_t d = 0; d < directions; ++d) {
    out.put("     Total number of ");
    out.put(totalnames[d]);
    out.put(" Messages : ");
    out.put(totals[d]);
    out.put("\n");
  }
  out.put("\n\n     Ezycom 1.02 Echomail Statistic Generator\n\n     Call Quillhouse on ");
  out.put(info.phone);
  out.put(" for the latest version.\n");
}

namespace {

// How many temporary names a report tries beside its file, should some be
// taken (left by a run that was cut off, say).
constexpr int temptries = 100;

// Temporary name `k` of the report `txtfile` in the directory `dir`: its
// name with the extension .T00 to .T99, a name DOS can hold too.
std::string tempname(const std::string& dir, const std::string& txtfile, int k) {
  const std::string stem = txtfile.substr(0, txtfile.rfind('.'));
  return dir + stem + ".T" + static_cast<char>('0' + k / 10) + static_cast<char>('0' + k % 10);
}

}  // namespace

outcome writereports(const reportinfo& info, const netlist& nets, const echotags& table,
                     std::vector<writtenreport>* kept) {
  const grouprows rows = rowsbygroup(table);
  for (size_t y = 1; y <= nets.numgroups(); ++y) {
    const unsigned char letter = nets.grp[y];
    std::string txtfile = reportname(letter);
    const failure cantopen{"Can't open " + txtfile + "!\n"};
    const failure cantwrite{"Error writing " + txtfile + "!\n"};
    // A report is written whole under a temporary name beside the file it
    // replaces (a link's target, the link staying), and only then put in
    // its place: a full disk or a failing write leaves last week's report
    // as it was. Whether the report may be written at all is judged on the
    // old file itself, so that a read-only report is refused as before.
    const filekind kind = kindof(txtfile);
    if (kind == filekind::regular && !canwrite(txtfile)) return cantopen;
    const std::string target = finalpath(txtfile);
    std::string temp;
    std::FILE* f = nullptr;
    if (kind != filekind::other) {
      createfault fault = createfault::none;
      for (int k = 0; k < temptries && f == nullptr; ++k) {
        temp = tempname(dirpart(target), txtfile, k);
        f = createnew(temp, fault);
        if (f == nullptr && fault != createfault::exists) break;
      }
      if (f == nullptr && kind == filekind::none) return cantopen;
      // A directory that takes no new file still lets its writable report
      // be written over, as it always was; nothing else can be done there.
      if (f == nullptr && fault != createfault::denied) return cantwrite;
      if (f != nullptr && kind == filekind::regular) keepmode(f, target);
    }
    // No temporary file: written in place, as a device or a pipe must be.
    const bool inplace = f == nullptr;
    if (inplace) f = std::fopen(txtfile.c_str(), "wb");
    if (f == nullptr) return cantopen;
    // When kept, the bytes that go into the file go into the messages.
    writtenreport r{letter, txtfile, {}, {}};
    doswriter out(f, kept != nullptr ? &r.bytes : nullptr);
    writereport(out, info, nets.grpname[y], table, rows[letter], &r.shape);
    const bool put = out.flush() && std::ferror(f) == 0;
    // A failed close can lose the last buffered bytes: that is a failed
    // write. A file of the disk is also put out to it and must hold every
    // byte (where the system drops a write's failure, DOSBox on a full host
    // disk, only its size tells); a device or a pipe is only closed.
    bool written = kind == filekind::other ? std::fclose(f) == 0
                                           : closewhole(f, inplace ? txtfile : temp,
                                                        static_cast<int64_t>(out.written()));
    written = written && put;
    if (!inplace) {
      written = written && replacefile(temp, target);
      if (!written) removefile(temp);
    }
    if (!written) return cantwrite;
    if (kept != nullptr) {
      std::erase_if(*kept, [letter](const writtenreport& k) { return k.letter == letter; });
      kept->push_back(std::move(r));
    }
  }
  return std::nullopt;
}

}  // namespace orv
