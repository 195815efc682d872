/*
 * Builds a board on disk and tells what a run did to it. A snapshot maps each path below a
 * directory to its kind and content; changessince() takes a second one in the same way, compare()
 * sorts the differences, and besides() drops the expected ones. putboard() and relative paths
 * depend on the process's current directory, which insidedir switches and restores.
 */
#include "boardfiles.h"

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "fixtures.h"

namespace orv::test {

namespace fs = std::filesystem;

scratchdir::scratchdir(std::string_view prefix) {
  std::string templ = (fs::temp_directory_path() / std::string(prefix).append(".XXXXXX")).string();
  // mkdtemp writes the chosen name over the X's in place, so it needs a writable string.
  if (mkdtemp(templ.data()) == nullptr)
    throw std::runtime_error("cannot make a directory " + templ);
  dir_ = templ;
}

scratchdir::~scratchdir() {
  std::error_code ec;
  // Links are removed without touching their targets. An error is dropped, since a throw from a
  // destructor would end the process.
  fs::remove_all(dir_, ec);
}

// back_ is read before the switch. If the switch throws, no object exists and the directory is
// unchanged.
insidedir::insidedir(const fs::path& dir) : back_(fs::current_path()) { fs::current_path(dir); }

// Nothing can be thrown from here; a test or fuzz input that went on in
// the wrong directory would write where it must not.
insidedir::~insidedir() {
  std::error_code ec;
  fs::current_path(back_, ec);
  if (ec) {
    std::fprintf(stderr, "cannot go back to %s: %s\n", back_.string().c_str(),
                 ec.message().c_str());
    std::abort();
  }
}

void putfile(const fs::path& name, std::string_view bytes) {
  std::ofstream f(name, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the check must come after it to see a failed last write.
  f.close();
  if (!f) throw std::runtime_error("cannot write " + name.string());
}

std::string getfile(const fs::path& name) {
  std::ifstream f(name, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + name.string());
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

namespace {

// A file's bytes, or (`whole` false) its size and their FNV-1a hash, read
// in blocks; nullopt when it cannot be opened.
std::optional<std::string> contentof(const fs::path& name, bool whole) {
  std::ifstream f(name, std::ios::binary);
  if (!f) return std::nullopt;
  if (whole)
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  uint64_t hash = 0xCBF29CE484222325u;
  uint64_t size = 0;
  char buf[1 << 16];
  // The last block is short and sets the fail state, yet its bytes count: 70000 bytes come as
  // 65536 and then 4464, and the next read yields 0 and ends the loop.
  while (f.read(buf, sizeof buf) || f.gcount() > 0) {
    for (std::streamsize i = 0; i < f.gcount(); ++i) {
      hash = (hash ^ static_cast<unsigned char>(buf[i])) * 0x100000001B3u;
    }
    size += static_cast<uint64_t>(f.gcount());
  }
  return std::to_string(size) + " bytes, hash " + std::to_string(hash);
}

}  // namespace

boardsnapshot snapshot(const fs::path& dir, takes what) {
  boardsnapshot s{what, dir, {}};
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    boardentry entry;
    // This looks at the link itself; a status that followed links would report the target's kind
    // and find nothing for a dangling one.
    const fs::file_status st = e.symlink_status();
    if (fs::is_symlink(st)) {
      entry.type = boardentry::kind::link;
      entry.content = fs::read_symlink(e.path()).string();
    } else if (fs::is_directory(st)) {
      entry.type = boardentry::kind::directory;
    } else if (fs::is_regular_file(st)) {
      if (std::optional<std::string> c = contentof(e.path(), what.bytes)) {
        entry.type = boardentry::kind::file;
        entry.content = std::move(*c);
      } else {
        entry.type = boardentry::kind::unreadable;
      }
      if (what.times) entry.written = fs::last_write_time(e.path());
    }
    s.entries[e.path().lexically_relative(dir).generic_string()] = std::move(entry);
  }
  return s;
}

void putboard(const boardinputs& board) {
  putfile("EZYMAIL.LOG", dos(board.log));
  putfile("ORVANTIS.CFG", dos(board.networks));
  std::string records;
  for (const auto& [tag, letter] : board.areas) records += arearec(tag, letter);
  putfile("MESSAGES.EZY", records);
  if (board.inbound) fs::create_directory("INBOUND");
}

std::vector<std::string> boardsnapshot::namesin(const std::string& subdir) const {
  const std::string prefix = subdir.empty() ? "" : subdir + "/";
  std::vector<std::string> names;
  // Names with one prefix lie together in the sorted map, so the walk can stop at the first that
  // lacks it. "INBOUND/SUB" is listed as SUB, while "INBOUND/SUB/X" still holds a slash and is
  // skipped.
  for (auto e = entries.lower_bound(prefix); e != entries.end() && e->first.starts_with(prefix);
       ++e) {
    const std::string name = e->first.substr(prefix.size());
    if (!name.empty() && name.find('/') == std::string::npos) names.push_back(name);
  }
  return names;
}

// Both snapshots must be taken with the same `takes`: bytes against a hash, or a time against
// none, would show an untouched file as changed.
boardchanges compare(const boardsnapshot& before, const boardsnapshot& after) {
  boardchanges c;
  for (const auto& [name, entry] : after.entries) {
    auto old = before.entries.find(name);
    if (old == before.entries.end()) {
      c.created.insert(name);
    } else if (old->second != entry) {
      c.changed.insert(name);
    }
  }
  for (const auto& [name, entry] : before.entries) {
    if (after.entries.count(name) == 0) c.removed.insert(name);
  }
  return c;
}

// Removals stay, so a run that deletes a file it was to write still shows it.
boardchanges boardchanges::besides(const std::set<std::string>& written) const {
  boardchanges c = *this;
  for (const std::string& name : written) {
    c.created.erase(name);
    c.changed.erase(name);
  }
  return c;
}

// A relative `before.dir` is resolved again here, so the current directory must be the one
// `before` was taken from.
boardchanges changessince(const boardsnapshot& before) {
  return compare(before, snapshot(before.dir, before.what));
}

std::ostream& operator<<(std::ostream& os, const boardchanges& c) {
  if (c.none()) return os << "no change";
  const char* sep = "";
  for (const auto& [what, names] :
       {std::pair{"created", &c.created}, {"changed", &c.changed}, {"removed", &c.removed}}) {
    if (names->empty()) continue;
    os << sep << what << ":";
    for (const std::string& n : *names) os << " " << visible(n);
    // Set only after a group is printed, so skipped groups leave no stray separator.
    sep = "; ";
  }
  return os;
}

}  // namespace orv::test
