#include "platform/detached_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <vector>

#include "platform/system_error_text.h"

extern char** environ;

namespace platform {

core::Status startDetachedProcess(const std::vector<std::string>& command,
                            const std::vector<EnvironmentVariable>& environment) {
  if (command.empty()) return systemFailure("start", "", EINVAL);
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  entries = environmentWith(entries, environment, NameCase::exact);
  std::vector<char*> envp;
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
  // Not waited for: it is meant to outlive the service, whose exit follows shortly.
  return {};
}

}  // namespace platform
