// The time limits at the end of an update that a test build lets its tests shorten, so that they
// watch each act in seconds: the download's overall limit (download.cpp) and the drain before the
// process ends for the restart (service/server.cpp). A release build reads no such setting.
#pragma once

#include <chrono>

namespace update {

// `limit`; in a test build (MORVANE_TEST_TIME_LIMITS), the whole seconds in the environment
// variable `variable` instead, when it is set.
std::chrono::milliseconds timeLimitOrTestValue(const char* variable,
                                               std::chrono::milliseconds limit);

}  // namespace update
