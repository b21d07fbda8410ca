// The service as a process of its system: what it was built for, the words and environment it was
// started with, its id and its program's folder, its standard streams and the local clock its
// lines show, the limits and signals it sets for itself at start-up, the processor time it has
// used, ending at once, and starting a program that outlives it (the system's command
// interpreter among them, for a script). Text is UTF-8 throughout.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"
#include "platform/environment_entries.h"

namespace platform {

// The operating system and processor the binary was built for, as the start-up banner and the
// health answer report them: "windows" or "linux", and "amd64" or "arm64".
extern const char* const buildOperatingSystem;
extern const char* const buildArchitecture;

// The command-line words after the program's own name. On Windows they are read from the wide
// command line and argc/argv are ignored.
std::vector<std::string> programArguments(int argc, char** argv);

// The value of a variable of the service's own environment; empty when it is unset or empty.
std::string environmentValue(const std::string& name);

// `limit`; in a test build (MORVANE_TEST_TIME_LIMITS), the whole seconds in the environment
// variable `variable` instead, when it is set, so that the tests watch a long limit act in
// seconds (the download's overall limit, the drain before an update's exit). A release build
// reads no such variable.
std::chrono::milliseconds timeLimitOrTestValue(const char* variable,
                                               std::chrono::milliseconds limit);

// In a test build (MORVANE_TEST_TIME_LIMITS), the value of the environment variable
// `variable`, with which a test steers what it watches (where the hand-over of an update is cut
// off, say); empty in a release build, which reads no such variable.
std::string testBuildSetting(const char* variable);

// The id of this process, as the system's process list shows it (the restart script waits on it).
unsigned long currentProcessId();

// The folder that holds the running program, found from the program itself (/proc/self/exe on
// Linux, the module's file name on Windows), never from the working folder. Fails with the
// system's message when it cannot be found.
core::Expected<std::string> programFolder();

// The running program's own file, found the same way. On Linux a program whose file has been
// replaced or removed since it started has none: that fails with "readlink ...: the program's
// file has been replaced since it started".
core::Expected<std::string> programFile();

// The ids of the other processes (not this one) that run the program file `program`, as the
// system names their program (/proc/<id>/exe; the full image name on Windows). Processes this
// user may not look at are not seen.
std::vector<unsigned long> otherProcessesRunning(const std::string& program);

// Whether the process with this id is still running. A process that has ended but whose parent
// has not yet collected it (a zombie) counts as ended.
bool isProcessRunning(unsigned long id);

// Writes text to standard output / standard error, unbuffered, so that the Chinese banner reads
// correctly in a Windows console as well. Failures are ignored: there is nowhere to report them.
void writeStandardOutput(std::string_view text);
void writeStandardError(std::string_view text);

// The local date and time as "YYYY/MM/DD HH:MM:SS", for the lines written to standard error.
std::string localDateTimeText();

// On POSIX: the soft limit of open files is raised to the hard limit, so that many callers that
// hold connections open cannot use up the descriptors that a new caller, a scan or an update
// needs (the usual soft limit is 1024). Nothing to do on Windows. Returns the limit now in force
// (0 when it cannot be told).
unsigned long raiseOpenFileLimit();

// On POSIX: a write past the file-size limit (SIGXFSZ) or to a closed pipe (SIGPIPE) fails that
// write with an error instead of killing the process, so an update that hits the limit answers
// 500 and the service keeps serving. Nothing to do on Windows. Call once at start-up.
void keepRunningOnFailedWrites();

// The processor time the process has used so far, in seconds: user and system, all its threads,
// ended ones included. The scan benchmark's floor program reports it beside the wall time (the C
// library's clock() gives the wall time on Windows, not the processor's).
double processorSeconds();

// Ends the process at once with the given status, without running destructors of static objects
// or unwinding other threads (they may be serving requests). Standard streams are flushed first.
[[noreturn]] void exitImmediately(int status);

// The system's command interpreter by its full path, never one found through the working folder
// or PATH: /bin/sh on POSIX; cmd.exe in the system folder on Windows.
std::string commandInterpreter();

// Starts `command` (the program, then its arguments) and does not wait for it. The child
// inherits the working folder and the environment with `environment` set in it (on Windows
// in the wide environment block, so that any text arrives intact). Its standard input, output
// and error are the null device, and it holds no other file or socket of the service (so it
// never keeps the listening port). On POSIX it runs in a new session, so it survives the service's
// end; on Windows the command line is made with windowsCommandLine. Fails with "start <program>:
// <reason>" when the program cannot be started.
core::Status startDetachedProcess(const std::vector<std::string>& command,
                                  const std::vector<EnvironmentVariable>& environment = {});

// Replaces this process by `program` run with `arguments` (POSIX exec), keeping its id, streams
// and environment. Returns only when that fails, or on Windows, which has no such call.
core::Status runInstead(const std::string& program, const std::vector<std::string>& arguments);

// A program started with startProgramGroup, and every process it starts in turn: ended
// together by endAll. Destroying the object leaves them running. Move-only.
class ProgramGroup {
 public:
  ProgramGroup(ProgramGroup&& other) noexcept;
  ProgramGroup& operator=(ProgramGroup&& other) noexcept;
  ProgramGroup(const ProgramGroup&) = delete;
  ProgramGroup& operator=(const ProgramGroup&) = delete;
  // Not defaulted here: the Windows half closes the job's handle.
  ~ProgramGroup();  // NOLINT(performance-trivially-destructible)

  // Ends every process of the group at once (SIGKILL to its process group; the Windows job
  // terminated, or only the first process where the system gave it no job) and waits up to
  // `wait` for the first one to be gone.
  void endAll(std::chrono::milliseconds wait);

  // Whether its first process still runs (isProcessRunning).
  bool isRunning() const { return isProcessRunning(id_); }

  friend core::Expected<ProgramGroup> startProgramGroup(const std::vector<std::string>& command,
                                                        const std::string& workingFolder,
                                                        const std::string& commandLineTail);

 private:
  ProgramGroup(unsigned long id, std::intptr_t job) : id_(id), job_(job) {}
  unsigned long id_ = 0;
  std::intptr_t job_ = -1;  // the job object on Windows; unused on POSIX
};

// Starts `command` as startDetachedProcess does, in `workingFolder` (empty: the service's own), as
// the first process of a group of its own (a new session on POSIX; on Windows a job, and a
// console window of its own so that the user sees it), and does not wait for it. On Windows
// `commandLineTail` is appended to the command line as it stands, for a program that parses
// its own command line (cmd); on POSIX it must be empty.
core::Expected<ProgramGroup> startProgramGroup(const std::vector<std::string>& command,
                                               const std::string& workingFolder,
                                               const std::string& commandLineTail = {});

}  // namespace platform
