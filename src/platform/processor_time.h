// The processor time the process has used so far: user and system, all its threads, ended ones
// included. The scan benchmark's floor program reports it beside the wall time (the C library's
// clock() gives the wall time on Windows, not the processor's).
#pragma once

namespace platform {

double processorSeconds();

}  // namespace platform
