// What POSIX and DOS share: both hand the command line and the environment
// over as bytes, and DJGPP's C library makes, asks about and writes out
// files with POSIX's calls (its fsync() is DOS's commit).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform-system.h"
#include "platform.h"

namespace orv {

std::vector<std::string> arguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

std::optional<std::string> envvar(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

namespace {

// Why open() made no new file, from its errno.
createfault createfaultof(int e) {
  if (e == EEXIST) return createfault::exists;
  if (e == ENOENT || e == ENOTDIR) return createfault::nodirectory;
  if (e == EACCES || e == EPERM || e == EROFS) return createfault::denied;
  return createfault::other;
}

// The words of an errno: the common ones in the program's own words, the
// same on every system, the rest in the C library's.
std::string reasonof(int e) {
  switch (e) {
    case ENOENT:
      return "no such file";
    case ENOTDIR:
      return "a directory on its path is a file";
    case EACCES:
    case EPERM:
      return "permission denied";
    case EROFS:
      return "read-only file system";
    case EISDIR:
      return "is a directory";
    default:
      return std::strerror(e);
  }
}

// The directory `path` is in, as stat() takes it: dirpart() without its
// separator, but for a root ("/", "C:\") or a drive ("C:"); "." when
// there is none.
std::string dirof(const std::string& path) {
  std::string dir = dirpart(path);
  if (dir.empty()) return ".";
  const bool root = dir.size() == 1 || (dir.size() == 3 && dir[1] == ':');
  if (!root && dir.back() != ':') dir.pop_back();
  return dir;
}

// Whether the existing file `path` opens for writing, the judgement of a
// report before it is replaced: opened without being created or emptied,
// and closed unwritten. 0, or the errno of the refusal.
int writerefusal(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | sys::newfileflags());
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

}  // namespace

std::string currentdir() {
  std::string buf(4096, '\0');
  if (::getcwd(buf.data(), buf.size()) == nullptr) return "";
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

std::string whynotreadable(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return reasonof(errno);
  if (S_ISDIR(st.st_mode)) return "is a directory";
  if (::access(path.c_str(), R_OK) != 0) return reasonof(errno);
  return "";
}

std::string whynotwritable(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "is a directory";
    const int e = writerefusal(path);
    return e != 0 ? reasonof(e) : "";
  }
  if (errno != ENOENT) return reasonof(errno);
  const std::string dir = dirof(path);
  if (::stat(dir.c_str(), &st) != 0) return reasonof(errno);
  if (!S_ISDIR(st.st_mode)) return "a directory on its path is a file";
  if (::access(dir.c_str(), W_OK) != 0) return reasonof(errno);
  return "";
}

std::FILE* createnew(const std::string& path, createfault& fault) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | sys::newfileflags(), 0666);
  fault = fd >= 0 ? createfault::none : createfaultof(errno);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "wb");
  if (f == nullptr) ::close(fd);
  return f;
}

filekind kindof(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return filekind::none;
  return S_ISREG(st.st_mode) ? filekind::regular : filekind::other;
}

bool canwrite(const std::string& path) { return writerefusal(path) == 0; }

bool syncfile(std::FILE* f) {
  const bool flushed = std::fflush(f) == 0;
  return ::fsync(::fileno(f)) == 0 && flushed;
}

int64_t filesize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

}  // namespace orv
