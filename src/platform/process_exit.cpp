/*
 * Flushes the stdio streams first, since _Exit need not do so.
 */
#include "platform/process_exit.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void exitImmediately(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace platform
