/*
 * Formats the fields of GetLocalTime, which are already in local time, padding with zeros to fixed
 * widths.
 */
#include "platform/local_date_time.h"

#include <windows.h>

#include <cstdio>

namespace platform {

std::string localDateTimeText() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04u/%02u/%02u %02u:%02u:%02u", now.wYear, now.wMonth,
                now.wDay, now.wHour, now.wMinute, now.wSecond);
  return buffer;
}

}  // namespace platform
