#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <utility>

#include "platform/system_error_text.h"

extern char** environ;

namespace platform {

const char* const buildOperatingSystem = "linux";

std::vector<std::string> programArguments(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  return words;
}

std::string environmentValue(const std::string& name) {
  // No thread of the service changes its environment: it is only read.
  const char* value = std::getenv(name.c_str());  // NOLINT(concurrency-mt-unsafe)
  return value ? std::string(value) : std::string();
}

unsigned long currentProcessId() { return static_cast<unsigned long>(::getpid()); }

core::Expected<std::string> programFolder() {
  std::string buffer(4096, '\0');
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return lastSystemFailure("readlink", "/proc/self/exe");
    if (static_cast<size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<size_t>(length));
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  const size_t slash = buffer.rfind('/');
  if (slash == std::string::npos) return systemFailure("readlink", "/proc/self/exe", ENOENT);
  return slash == 0 ? std::string("/") : buffer.substr(0, slash);
}

core::Expected<std::string> programFile() {
  auto folder = programFolder();
  if (!folder) return folder;
  std::string buffer(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length < 0) return lastSystemFailure("readlink", "/proc/self/exe");
  buffer.resize(static_cast<size_t>(length));
  // Linux marks the link of a program whose file has been renamed over or removed.
  constexpr std::string_view gone = " (deleted)";
  if (buffer.size() >= gone.size() &&
      buffer.compare(buffer.size() - gone.size(), gone.size(), gone) == 0 &&
      ::access(buffer.c_str(), F_OK) != 0) {
    return core::fail(
        "readlink /proc/self/exe: the program's file has been replaced since it started");
  }
  return buffer;
}

std::vector<unsigned long> otherProcessesRunning(const std::string& program) {
  std::vector<unsigned long> found;
  DIR* processes = ::opendir("/proc");
  if (processes == nullptr) return found;
  const std::string own = std::to_string(::getpid());
  std::string target(4096, '\0');
  // NOLINTNEXTLINE(concurrency-mt-unsafe): this stream is read by this thread alone
  while (const dirent* entry = ::readdir(processes)) {
    const std::string_view name = entry->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos ||
        name == own) {
      continue;
    }
    const std::string link = "/proc/" + std::string(name) + "/exe";
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length > 0 && std::string_view(target.data(), static_cast<size_t>(length)) == program) {
      found.push_back(std::stoul(std::string(name)));
    }
  }
  ::closedir(processes);
  return found;
}

bool isProcessRunning(unsigned long id) {
  const auto pid = static_cast<pid_t>(id);
  if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
  // A zombie still answers kill; its state in /proc tells it apart.
  std::string stat(512, '\0');
  const int fd = ::open(("/proc/" + std::to_string(id) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  const ssize_t got = ::read(fd, stat.data(), stat.size());
  ::close(fd);
  if (got <= 0) return true;
  stat.resize(static_cast<size_t>(got));
  const size_t end = stat.rfind(") ");
  if (end == std::string::npos || end + 2 >= stat.size()) return true;
  const char state = stat[end + 2];
  return state != 'Z' && state != 'X';
}

namespace {

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
}

}  // namespace

void writeStandardOutput(std::string_view text) { writeAll(STDOUT_FILENO, text); }
void writeStandardError(std::string_view text) { writeAll(STDERR_FILENO, text); }

std::string localDateTimeText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char buffer[32];
  const size_t length = std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S", &local);
  return std::string(buffer, length);
}

unsigned long raiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    // An unlimited hard limit is refused by Linux for open files; a million is far above need.
    if (raised.rlim_cur == RLIM_INFINITY) raised.rlim_cur = 1 << 20;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return static_cast<unsigned long>(limit.rlim_cur);
}

void keepRunningOnFailedWrites() {
  // These fail only for a signal number that does not exist.
  static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
  static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
}

double processorSeconds() {
  timespec used{};
  if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) != 0) return 0;
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

std::string commandInterpreter() { return "/bin/sh"; }

namespace {

// Starts command in a new session with /dev/null as its standard streams; in workingFolder
// unless that is empty.
core::Expected<pid_t> spawnInNewSession(const std::vector<std::string>& command,
                                        const std::vector<EnvironmentVariable>& environment,
                                        const std::string& workingFolder) {
  if (command.empty()) return systemFailure("start", "", EINVAL);
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  entries = environmentWith(entries, environment, NameCase::exact);
  std::vector<char*> envp;
  envp.reserve(entries.size() + 1);
  for (const std::string& entry : entries) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  // posix_spawn rather than fork: the service is multi-threaded. The child gets /dev/null as
  // its standard streams and no other descriptor, above all not the listening socket, which the
  // restarted service must be able to bind again.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The service ignores SIGPIPE and SIGXFSZ; the restarted program starts with the defaults.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);

  pid_t child = 0;
  const int error = ::posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return systemFailure("start", command[0], error);
  return child;
}

}  // namespace

core::Status startDetachedProcess(const std::vector<std::string>& command,
                                  const std::vector<EnvironmentVariable>& environment) {
  // Not waited for: it is meant to outlive the service, whose exit follows shortly.
  auto child = spawnInNewSession(command, environment, {});
  if (!child) return core::fail(child.error());
  return {};
}

core::Status runInstead(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& word : arguments) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  return lastSystemFailure("start", program);
}

ProgramGroup::ProgramGroup(ProgramGroup&& other) noexcept
    : id_(std::exchange(other.id_, 0)), job_(std::exchange(other.job_, -1)) {}

ProgramGroup& ProgramGroup::operator=(ProgramGroup&& other) noexcept {
  id_ = std::exchange(other.id_, 0);
  job_ = std::exchange(other.job_, -1);
  return *this;
}

ProgramGroup::~ProgramGroup() = default;

void ProgramGroup::endAll(std::chrono::milliseconds wait) {
  if (id_ == 0) return;
  // The session's leader leads its process group too: every process it started that stayed in
  // the group goes with it.
  ::kill(-static_cast<pid_t>(id_), SIGKILL);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < deadline) {
    // Collected here if it is this process's own child; otherwise only watched.
    int status = 0;
    if (::waitpid(static_cast<pid_t>(id_), &status, WNOHANG) == static_cast<pid_t>(id_)) break;
    if (!isProcessRunning(id_)) break;
    ::usleep(20000);
  }
}

core::Expected<ProgramGroup> startProgramGroup(const std::vector<std::string>& command,
                                               const std::string& workingFolder,
                                               const std::string& commandLineTail) {
  if (!commandLineTail.empty()) return systemFailure("start", command.front(), EINVAL);
  auto child = spawnInNewSession(command, {}, workingFolder);
  if (!child) return core::fail(child.error());
  return ProgramGroup(static_cast<unsigned long>(*child), -1);
}

}  // namespace platform
