// The local clock, as the lines written to standard error show it.
#pragma once

#include <string>

namespace platform {

// The local date and time as "YYYY/MM/DD HH:MM:SS", for the lines written to standard error.
std::string localDateTimeText();

}  // namespace platform
