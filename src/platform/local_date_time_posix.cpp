/*
 * Formats the system clock in the local time zone, to the second.
 */
#include "platform/local_date_time.h"

#include <ctime>

namespace platform {

std::string localDateTimeText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // The text needs 20 bytes with its null.
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S", &local);
  return buffer;
}

}  // namespace platform
