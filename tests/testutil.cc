#include "testutil.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "doswriter.h"
#include "fixtures.h"
#include "orvantis.h"

namespace orv::test {

namespace fs = std::filesystem;

namespace {

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  q += '\'';
  return q;
}

// The time faketime is given for a run on `today` at `clock` ("HH:MM:SS").
std::string fakedtime(date today, const std::string& clock = "12:00:00") {
  char when[64];
  std::snprintf(when, sizeof when, "%04lld-%02lld-%02lld %s", static_cast<long long>(today.year),
                static_cast<long long>(today.mon), static_cast<long long>(today.day),
                clock.c_str());
  return when;
}

// `name` matches `pattern`, in which * stands for any run of characters.
bool matches(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) return name.empty();
  if (pattern[0] == '*') {
    for (size_t skip = 0; skip <= name.size(); ++skip) {
      if (matches(pattern.substr(1), name.substr(skip))) return true;
    }
    return false;
  }
  return !name.empty() && pattern[0] == name[0] && matches(pattern.substr(1), name.substr(1));
}

// Only the cases of the whole-program suites (tests/CMakeLists.txt, which
// labels them "program") run on the other targets: a run of the program
// from any other suite is a failure, so that it cannot go untested there;
// the program is then not run at all.
bool expectprogramsuite() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  if (info == nullptr) return true;
  const std::string_view suite = info->test_suite_name();
  std::string_view suites = ORVANTIS_PROGRAM_SUITES;
  while (!suites.empty()) {
    const size_t colon = std::min(suites.find(':'), suites.size());
    if (matches(suites.substr(0, colon), suite)) return true;
    suites.remove_prefix(std::min(colon + 1, suites.size()));
  }
  ADD_FAILURE() << info->test_suite_name() << "." << info->name()
                << " runs the program, but its suite is none of the whole-program suites ("
                << ORVANTIS_PROGRAM_SUITES
                << "): move the case into one of them, or add its suite to program_suites in "
                   "tests/CMakeLists.txt, so that the Windows, DOS and arm64 runs take it";
  return false;
}

}  // namespace

std::string program() {
  const char* bin = std::getenv("ORVANTIS_TEST_BIN");
  return bin != nullptr && *bin != '\0' ? bin : ORVANTIS_BIN;
}

std::string launcher() {
  const char* l = std::getenv("ORVANTIS_TEST_LAUNCHER");
  return l != nullptr ? l : "";
}

target runtarget() {
  // Every target the scripts test on, by the name they give it; a name that
  // is not here stops the case rather than pass for one of them.
  static constexpr std::pair<std::string_view, target> known[] = {
      {"windows", target::windows},  // tools/wintest.sh
      {"dos", target::dos},          // tools/dostest.sh
      {"arm64", target::native},     // tools/armtest.sh: Linux under qemu
  };
  const char* t = std::getenv("ORVANTIS_TEST_TARGET");
  const std::string_view name = t != nullptr ? t : "";
  if (name.empty() && launcher().empty()) return target::native;
  for (const auto& [n, k] : known) {
    if (n == name) return k;
  }
  throw std::invalid_argument(
      "ORVANTIS_TEST_TARGET=\"" + std::string(name) + "\"" +
      (launcher().empty() ? "" : " with the launcher " + launcher()) +
      " is no target these tests know (windows, dos, arm64): add it to runtarget() in "
      "tests/testutil.cc");
}

bool foldsnames() { return runtarget() != target::native; }

std::string cannotfake(date today) {
  if (today.year == 0) return "";
  if (today.year < 1970 && runtarget() == target::windows) {
    return "a date before 1970 is not faked under " + launcher();
  }
  if (today.year < 1980 && runtarget() == target::dos) return "DOS has no date before 1980";
  return "";
}

namespace {

bool printableascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

}  // namespace

std::string cannotcarry(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  if (runtarget() != target::dos) return "";
  size_t tail = 0;
  for (const auto& a : args) {
    if (!printableascii(a) || a.find_first_of("\"%<>|") != std::string::npos) {
      return "DOS cannot carry the argument \"" + visible(a) + "\"";
    }
    tail += 1 + a.size() + (a.empty() || a.find(' ') != std::string::npos ? 2 : 0);
  }
  if (tail > 126) {
    return "a command line of " + std::to_string(tail) + " characters; DOS carries 126";
  }
  for (const auto& e : env) {
    const std::string value = e.substr(e.find('=') + 1);
    if (!printableascii(value) || value.find_first_of("%<>|") != std::string::npos ||
        (!value.empty() && value.back() == ' ')) {
      return "SET in a DOS batch file cannot give " + visible(e);
    }
  }
  return "";
}

std::string cannotname(std::string_view name) {
  if (runtarget() != target::dos) return "";
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  const bool fits = !base.empty() && base.size() <= 8 && ext.size() <= 3 &&
                    ext.find('.') == std::string_view::npos && printableascii(name) &&
                    name.find_first_of(" \"*+,/:;<=>?[\\]|") == std::string_view::npos;
  return fits ? "" : "DOS has no file name \"" + visible(name) + "\" (8.3 names only)";
}

std::string cannotholdtogether(const std::vector<std::string>& names) {
  if (!foldsnames()) return "";
  std::map<std::string, std::string> folded;
  for (const auto& n : names) {
    std::string key = n;
    for (char& c : key) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    auto [it, fresh] = folded.emplace(key, n);
    if (!fresh && it->second != n) {
      return "the names " + visible(it->second) + " and " + visible(n) +
             " are one file on this system";
    }
  }
  return "";
}

namespace {

// The user of the unprivileged runs.
struct nobodyuser {
  uid_t uid = 65534;
  gid_t gid = 65534;
};
nobodyuser nobody() {
  nobodyuser u;
  if (const passwd* pw = getpwnam("nobody")) {
    u.uid = pw->pw_uid;
    u.gid = pw->pw_gid;
  }
  return u;
}

}  // namespace

std::string cannotrununprivileged() {
  if (geteuid() != 0) return "";
  if (const char* ci = std::getenv("CI"); ci != nullptr && std::string_view(ci) == "true")
    return "";
  const nobodyuser u = nobody();
  if (u.uid == 0) return "no user nobody to run as";
  std::vector<std::string> reach = {fs::current_path().parent_path().string(), program()};
  if (std::string l = launcher(); !l.empty()) reach.push_back(l);
  const pid_t pid = fork();
  if (pid < 0) return "no child process to try the user nobody in";
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(u.gid) != 0 || setuid(u.uid) != 0) _exit(1);
    for (const std::string& p : reach) {
      if (access(p.c_str(), X_OK) != 0) _exit(1);
    }
    _exit(access("/dev/shm", F_OK) == 0 && access("/dev/shm", W_OK | X_OK) != 0 ? 1 : 0);
  }
  int st = 0;
  if (waitpid(pid, &st, 0) != pid || !WIFEXITED(st) || WEXITSTATUS(st) != 0) {
    return "the user nobody cannot reach the board, the program or /dev/shm here";
  }
  return "";
}

namespace {

// Gives the current directory and everything in it to `u`.
void givecwd(const nobodyuser& u) {
  std::error_code ec;
  const auto give = [&u](const fs::path& p) {
    if (lchown(p.c_str(), u.uid, u.gid) != 0) ADD_FAILURE() << "cannot give " << p << " to nobody";
  };
  give(fs::current_path());
  for (fs::recursive_directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
    give(it->path());
  }
  if (ec) ADD_FAILURE() << "cannot list the board: " << ec.message();
}

// runbinary() with `as` (a command and its arguments, quoted, or "") put in
// front of the launcher or the program.
runresult runas(const std::vector<std::string>& args, date today,
                const std::vector<std::string>& env, const std::string& clock,
                const std::string& as) {
  std::string cmd = "env";
  // libfaketime is preloaded ahead of the sanitizer runtime; let ASan allow it.
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string asanopts = asan != nullptr ? std::string(asan) + ":" : std::string();
  cmd.append(" ").append(quote("ASAN_OPTIONS=" + asanopts + "verify_asan_link_order=0"));
  for (const auto& e : env) cmd.append(" ").append(quote(e));
  // `as` comes before faketime, which then runs as that user too: the
  // semaphore it shares its start time through is that user's, who can
  // open it, and it is gone when the run ends. (Behind it, the run could
  // not open root's semaphore and would leave one of its own behind, on
  // which a later faketime of the same process id fails.)
  if (!as.empty()) cmd.append(" ").append(as);
  if (today.year != 0) cmd.append(" faketime ").append(quote(fakedtime(today, clock)));
  if (std::string l = launcher(); !l.empty()) cmd.append(" ").append(quote(l));
  cmd.append(" ").append(quote(program()));
  for (const auto& a : args) cmd.append(" ").append(quote(a));
  cmd += " </dev/null";
  const auto once = [&cmd] {
    runresult r;
    std::FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
  };
  runresult r = once();
  // Every run of the program prints its banner first, so a failed run with
  // no output at all is the launcher's: Wine now and then fails to start a
  // program when many start at once. Such a start is tried again, twice at
  // most, and said on standard error.
  for (int again = 0; again < 2 && runtarget() == target::windows && r.status != 0 && r.out.empty();
       ++again) {
    std::fprintf(stderr, "runbinary: %s gave status %d and no output; started again\n",
                 launcher().c_str(), r.status);
    r = once();
  }
  return r;
}

}  // namespace

runresult runbinary(const std::vector<std::string>& args, date today,
                    const std::vector<std::string>& env, const std::string& clock) {
  if (!expectprogramsuite()) return {};
  return runas(args, today, env, clock, "");
}

runresult rununprivileged(const std::vector<std::string>& args, date today,
                          const std::vector<std::string>& env, const std::string& clock) {
  if (!expectprogramsuite()) return {};
  if (geteuid() != 0) return runas(args, today, env, clock, "");
  const nobodyuser u = nobody();
  givecwd(u);
  std::vector<std::string> all = env;
  if (const char* extra = std::getenv("ORVANTIS_TEST_NOBODY_ENV")) {
    std::string_view rest(extra);
    while (!rest.empty()) {
      const size_t b = std::min(rest.find(' '), rest.size());
      if (b > 0) all.emplace_back(rest.substr(0, b));
      rest.remove_prefix(std::min(b + 1, rest.size()));
    }
  }
  return runas(args, today, all, clock,
               "setpriv --reuid=" + std::to_string(u.uid) + " --regid=" + std::to_string(u.gid) +
                   " --clear-groups --");
}

int inprocessunprivileged(const std::function<int()>& body) {
  const bool root = geteuid() == 0;
  const nobodyuser u = nobody();
  if (root) givecwd(u);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (root && (setgroups(0, nullptr) != 0 || setgid(u.gid) != 0 || setuid(u.uid) != 0)) {
      _exit(255);
    }
    _exit(body() & 0xFF);
  }
  int st = 0;
  if (waitpid(pid, &st, 0) != pid) return -1;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

namespace {

// Runs `child` in a forked process whose standard output goes to a pipe;
// `child` must end in an exec or _exit. Gives what it wrote and the
// process's wait status, -1 when it could not be started.
std::pair<std::string, int> forked(const std::function<void()>& child) {
  int fd[2];
  if (pipe(fd) != 0) return {"", -1};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fd[1], 1);
    close(fd[0]);
    close(fd[1]);
    child();
    _exit(127);
  }
  close(fd[1]);
  if (pid < 0) {
    close(fd[0]);
    return {"", -1};
  }
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd[0]);
  int st = 0;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  return {out, st};
}

}  // namespace

// A process keeps the peak it had before an exec, and a forked one starts
// with its parent's pages: the test process gives its free memory back
// first.
runresult runmeasured(const std::vector<std::string>& args, date today,
                      const std::vector<std::string>& env) {
  if (!expectprogramsuite()) return {};
#ifdef __GLIBC__
  malloc_trim(0);
#endif
  const auto [msg, st] = forked([&] {
    const runresult r = runbinary(args, today, env);
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    const std::string out =
        std::to_string(r.status) + " " + std::to_string(ru.ru_maxrss) + " " + r.out;
    for (size_t at = 0; at < out.size();) {
      const ssize_t n = write(1, out.data() + at, out.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    _exit(0);
  });
  runresult m;
  const size_t a = msg.find(' ');
  const size_t b = a == std::string::npos ? a : msg.find(' ', a + 1);
  if (st == -1 || b == std::string::npos) return m;
  m.status = std::stoi(msg.substr(0, a));
  m.maxrsskb = std::stol(msg.substr(a + 1, b - a - 1));
  m.out = msg.substr(b + 1);
  return m;
}

runresult runlimited(const std::vector<std::string>& args, size_t addressbytes, date today,
                     const std::vector<std::string>& env) {
  if (!expectprogramsuite()) return {};
  const std::string l = launcher();
  const bool dos = runtarget() == target::dos;
  const std::string mb = std::to_string((addressbytes + (size_t{1} << 20) - 1) >> 20);
  std::vector<std::string> argv;
  if (today.year != 0) argv.insert(argv.end(), {"faketime", fakedtime(today)});
  if (!l.empty()) argv.push_back(l);
  argv.push_back(program());
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> ptrs;
  for (std::string& a : argv) ptrs.push_back(a.data());
  ptrs.push_back(nullptr);
  const auto [out, st] = forked([&] {
    unsetenv("TERM");
    for (const auto& e : env) {
      const size_t eq = e.find('=');
      setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    if (dos) {
      // The memory of the DOS machine is cut, not that of DOSBox.
      setenv("ORVANTIS_DOSBOX_MEMSIZE", mb.c_str(), 1);
    } else {
      const rlimit lim{addressbytes, addressbytes};
      // Wine reserves far more address space than it uses: under a launcher
      // the data size is cut instead.
      setrlimit(l.empty() ? RLIMIT_AS : RLIMIT_DATA, &lim);
    }
    execvp(ptrs[0], ptrs.data());
  });
  runresult r;
  r.out = out;
  r.status = st != -1 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

runresult runinprocess(const std::vector<std::string>& args, date today, const char* board) {
  runresult r;
  doswriter con(&r.out);
  runcontext ctx;
  ctx.args = args;
  ctx.clock.today = today;
  ctx.board = board;
  ctx.console = &con;
  r.status = run(ctx);
  return r;
}

}  // namespace orv::test
