/*
 * Both writers share one loop over write(2), which ends when the text is used up or an error
 * occurs.
 */
#include "platform/standard_streams.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

static void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      // Interrupted before any byte went out, so the same text is retried.
      if (errno == EINTR) continue;
      return;
    }
    // A write may be partial: 3 of 10 bytes leaves 7 for the next round.
    text.remove_prefix(static_cast<size_t>(written));
  }
}

void writeStandardOutput(std::string_view text) { writeAll(STDOUT_FILENO, text); }
void writeStandardError(std::string_view text) { writeAll(STDERR_FILENO, text); }

}  // namespace platform
