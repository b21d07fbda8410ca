/*
 * Reads the arguments, environment, working folder and process id from the POSIX calls, and writes
 * to the standard streams straight through their descriptors, past the stdio buffers.
 */
#include "platform/process_env.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace platform {

#if defined(__aarch64__)
const char* const buildArchitecture = "arm64";
#else
const char* const buildArchitecture = "amd64";
#endif
const char* const buildOperatingSystem = "linux";

std::vector<std::string> programArguments(int argc, char** argv) {
  std::vector<std::string> words;
  // Starts at 1 because argv[0] is the program's own name.
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  return words;
}

std::string environmentValue(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::string(value) : std::string();
}

std::optional<std::string> currentDirectory() {
  std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      // getcwd ends the text with a null inside the larger buffer; the rest is cut off.
      buffer.resize(std::char_traits<char>::length(buffer.c_str()));
      return buffer;
    }
    // Only ERANGE, a buffer too small, is worth another try. The sizes double from 256 bytes to 2
    // MiB, after which the call gives up.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

unsigned long currentProcessId() { return static_cast<unsigned long>(::getpid()); }

// Goes on after a partial write or an interrupting signal; on any other error the rest of the text
// is dropped.
static void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
}

void writeStandardOutput(std::string_view text) { writeAll(STDOUT_FILENO, text); }
void writeStandardError(std::string_view text) { writeAll(STDERR_FILENO, text); }

void exitImmediately(int status) {
  // _Exit need not flush stdio buffers, so text still held there could be lost without this.
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace platform

#include <ctime>

namespace platform {

std::string localDateTimeText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S", &local);
  return buffer;
}

}  // namespace platform
