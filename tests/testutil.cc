#include "testutil.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "dostext.h"
#include "ezy/messages.h"
#include "orvantis.h"

namespace orv::test {

namespace fs = std::filesystem;

scopeddir::scopeddir() {
  back_ = fs::current_path();
  std::string templ = (fs::temp_directory_path() / "orvtest.XXXXXX").string();
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = templ;
  fs::current_path(dir_);
}

scopeddir::~scopeddir() {
  std::error_code ec;
  fs::current_path(back_, ec);
  fs::remove_all(dir_, ec);
}

void putfile(const std::string& name, std::string_view bytes) {
  std::ofstream f(name, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + name);
}

std::string getfile(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + name);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::map<std::string, std::string> snapshot() {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(".")) {
    std::string name = e.path().filename().string();
    if (e.is_symlink()) {
      files[name] = std::string("-> ").append(fs::read_symlink(e.path()).string());
    } else if (e.is_regular_file()) {
      files[name] = getfile(name);
    } else {
      files[name] = "<dir>";
    }
  }
  return files;
}

std::string arearec(std::string_view tag, char group, int arealength, std::string_view stale) {
  namespace f = ezy::messagefield;
  std::string r(ezy::messagerecordsize, '\x5A');  // filler in every unused field
  std::string name = std::string("Area ").append(tag.substr(0, 25));
  r[f::namelength] = static_cast<char>(name.size());
  r.replace(f::name, name.size(), name);
  r[f::arealength] = static_cast<char>(arealength < 0 ? static_cast<int>(tag.size()) : arealength);
  std::string tagfield(f::areatag_w, '\0');
  tagfield.replace(0, std::min(tag.size(), tagfield.size()), tag.substr(0, tagfield.size()));
  if (!stale.empty()) {
    size_t at = std::min(tag.size(), tagfield.size());
    tagfield.replace(at, std::min(stale.size(), tagfield.size() - at), stale);
  }
  r.replace(f::areatag, f::areatag_w, tagfield);
  r[f::areagroup] = group;
  return r;
}

std::string visible(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string showcrlf(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\r') {
      out += "<CR>";
    } else if (c == '\n') {
      out += "<LF>\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string dos(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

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

}  // namespace

runresult runbinary(const std::vector<std::string>& args, date today,
                    const std::vector<std::string>& env) {
  std::string cmd = "env";
  // libfaketime is preloaded ahead of the sanitizer runtime; let ASan allow it.
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string asanopts = asan != nullptr ? std::string(asan) + ":" : std::string();
  cmd.append(" ").append(quote("ASAN_OPTIONS=" + asanopts + "verify_asan_link_order=0"));
  for (const auto& e : env) cmd.append(" ").append(quote(e));
  if (today.year != 0) {
    char when[64];
    std::snprintf(when, sizeof when, "%04lld-%02lld-%02lld 12:00:00",
                  static_cast<long long>(today.year), static_cast<long long>(today.mon),
                  static_cast<long long>(today.day));
    cmd.append(" faketime ").append(quote(when));
  }
  cmd.append(" ").append(quote(ORVANTIS_BIN));
  for (const auto& a : args) cmd.append(" ").append(quote(a));
  cmd += " </dev/null";
  runresult r;
  std::FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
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

runresult runlimited(const std::vector<std::string>& args, size_t addressbytes) {
  std::vector<std::string> argv{ORVANTIS_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> ptrs;
  for (std::string& a : argv) ptrs.push_back(a.data());
  ptrs.push_back(nullptr);
  const auto [out, st] = forked([&] {
    unsetenv("TERM");
    const rlimit lim{addressbytes, addressbytes};
    setrlimit(RLIMIT_AS, &lim);
    execv(ORVANTIS_BIN, ptrs.data());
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
  ctx.today = today;
  ctx.board = board;
  ctx.console = &con;
  r.status = run(ctx);
  return r;
}

}  // namespace orv::test
