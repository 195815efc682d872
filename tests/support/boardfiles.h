// A board directory as the tests and the fuzz targets set it up and check
// it: a scratch directory, whole files written and read, and a snapshot of
// everything below a directory, compared into the files a run created,
// changed or removed. No GoogleTest: a failure throws, and an uncaught
// exception aborts a fuzz target, which then reports it as a crash.
#ifndef ORVANTIS_TESTS_SUPPORT_BOARDFILES_H_
#define ORVANTIS_TESTS_SUPPORT_BOARDFILES_H_

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv::test {

/// A fresh directory below the system's temporary directory, removed with
/// all it holds on destruction.
class scratchdir {
 public:
  explicit scratchdir(std::string_view prefix = "orvtest");
  ~scratchdir();
  scratchdir(const scratchdir&) = delete;
  scratchdir& operator=(const scratchdir&) = delete;
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

/// Makes `dir` the current directory for the lifetime of the object, then
/// goes back.
class insidedir {
 public:
  explicit insidedir(const std::filesystem::path& dir);
  ~insidedir();
  insidedir(const insidedir&) = delete;
  insidedir& operator=(const insidedir&) = delete;

 private:
  std::filesystem::path back_;
};

/// A scratch directory that is the current directory while the object
/// lives.
class scopeddir {
 public:
  scopeddir() : in_(dir_.path()) {}
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  scratchdir dir_;
  insidedir in_;
};

/// Writes `bytes` as the whole file.
void putfile(const std::filesystem::path& name, std::string_view bytes);
/// The whole file.
std::string getfile(const std::filesystem::path& name);

/// The inputs of a board, which putboard() writes into the current
/// directory: EZYMAIL.LOG and ORVANTIS.CFG as DOS text (given with LF line
/// ends), MESSAGES.EZY of one Ezycom 1.02 record for each area (its tag
/// and network letter), and an empty INBOUND directory when `inbound`.
struct boardinputs {
  std::string log{};
  std::string networks = "W Worldnet\nF Fidonet\n";
  std::vector<std::pair<std::string, char>> areas{};
  bool inbound = false;
};

void putboard(const boardinputs& board);

/// One entry below a snapshot's directory. Links are not followed; a
/// regular file that cannot be opened (mode 000) is `unreadable`. The
/// structs here give every field an initializer, `{}` at least, so that
/// GCC does not warn of a field that a designated initializer leaves out.
struct boardentry {
  enum class kind { file, unreadable, directory, link, other };
  kind type = kind::other;
  /// A file's bytes (or its size and a hash of them, see `takes`), a
  /// link's target; empty for the other kinds.
  std::string content{};
  /// A regular file's last write time, when the snapshot takes times.
  std::optional<std::filesystem::file_time_type> written{};
  bool operator==(const boardentry&) const = default;
};

/// What a snapshot keeps of each file.
struct takes {
  /// false: a file's size and a hash of its bytes instead of the bytes, so
  /// that a snapshot of a board of large files stays small.
  bool bytes = true;
  /// Regular files' last write times too.
  bool times = false;
};

/// Every entry below a directory, subdirectories and what they hold
/// included, by its path relative to the directory ("INBOUND/1A2B3C4D.PKT").
struct boardsnapshot {
  takes what{};
  std::filesystem::path dir{};
  std::map<std::string, boardentry> entries{};
  /// The content of entry `name`, "" when there is none.
  std::string content(const std::string& name) const {
    auto e = entries.find(name);
    return e == entries.end() ? std::string() : e->second.content;
  }
  /// The names of the entries directly in its subdirectory `subdir`
  /// ("INBOUND"; "" for the directory itself), in order.
  std::vector<std::string> namesin(const std::string& subdir = "") const;
};

boardsnapshot snapshot(const std::filesystem::path& dir = ".", takes what = {});

/// The entries a run created, changed (other content, kind or write time)
/// or removed, by path.
struct boardchanges {
  std::set<std::string> created{};
  std::set<std::string> changed{};
  std::set<std::string> removed{};
  bool none() const { return created.empty() && changed.empty() && removed.empty(); }
  /// These changes but for the creation or change of the files `written`,
  /// which a run is to write.
  boardchanges besides(const std::set<std::string>& written) const;
  bool operator==(const boardchanges&) const = default;
};

/// "created: A B; changed: C; removed: D", for failure messages.
std::ostream& operator<<(std::ostream& os, const boardchanges& c);

boardchanges compare(const boardsnapshot& before, const boardsnapshot& after);

/// What changed since `before`: a new snapshot of its directory, taken as
/// it was, compared with it.
boardchanges changessince(const boardsnapshot& before);

}  // namespace orv::test

#endif  // ORVANTIS_TESTS_SUPPORT_BOARDFILES_H_
