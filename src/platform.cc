#include "platform.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace orv {

date systemdate() {
  std::time_t now = std::time(nullptr);
  const std::tm* t = std::localtime(&now);
  if (t == nullptr) return {};
  return {t->tm_mday, t->tm_mon + 1, t->tm_year + 1900};
}

void clearscreen() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || std::string_view(term) == "dumb") return;
#ifdef _WIN32
  std::FILE* tty = std::fopen("CONOUT$", "w");
#else
  // Opening the controlling terminal fails when the process has none.
  std::FILE* tty = std::fopen("/dev/tty", "w");
#endif
  if (tty == nullptr) return;
  // Home the cursor, then erase the screen in the current colours.
  std::fputs("\x1b[H\x1b[2J", tty);
  std::fclose(tty);
}

std::FILE* openread(const std::string& path) {
  std::error_code ec;
  // A directory opens on some systems and then fails on the first read;
  // it is refused here so that it counts as a file that cannot be opened.
  if (std::filesystem::is_directory(path, ec)) return nullptr;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f != nullptr) std::setvbuf(f, nullptr, _IONBF, 0);
  return f;
}

}  // namespace orv
