#include "update/hand_over.h"

#include <curl/curl.h>

#include <memory>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "update/install_transaction.h"
#include "update/update_system.h"

namespace update {

namespace {

// The lines appended to update.log, after the date and "update: ". A copy that succeeds says at
// which try: a later one means that some file was still in use.
constexpr const char* copiedOutcome = "new files copied (try ";
const std::string failedOutcome = "copying the new files failed " + std::to_string(installTries) +
                                  " times, starting the plugin anyway";
constexpr const char* keptOutcome = "the old version stays in place: ";
constexpr const char* recoveredOutcome =
    "the old files of an update that was cut off were put back";
constexpr const char* completedOutcome =
    "an update that was cut off once its files were in place was completed";
const std::string strandedOutcome =
    std::string("the old version could not be put back whole; its files are in ") +
    backupFolderName;

// Follows the reason why a new version is taken back.
constexpr const char* rolledBackOutcome = "; the old version was put back and started again";

constexpr std::chrono::milliseconds probeInterval{250};
// A start script that has ended (its program exited at once) is given this long for a program
// it may have left running to answer.
constexpr std::chrono::seconds graceAfterStartScriptEnded{3};

void appendLog(const std::string& programFolder, const std::string& outcome) {
  const std::string path = platform::joinPathName(programFolder, updateLogName);
  std::string text;
  if (auto old = platform::readFileUpTo(path, 16u << 20)) text = std::move(*old);
  text += platform::localDateTimeText() + " update: " + outcome + "\n";
  // Replaced whole: a cut never leaves the log shorter than it was.
  static_cast<void>(platform::replaceWholeFile(programFolder, updateLogName, text));
}

// The steps of a test build's hand-over are counted, and at MORVANE_TEST_HAND_OVER_CUT the
// process ends at once, as a kill or a power cut would end it.
class CutForTests {
 public:
  CutForTests() {
    const std::string at = platform::testBuildSetting("MORVANE_TEST_HAND_OVER_CUT");
    if (!at.empty()) cutAt_ = std::stoi(at);
  }
  void operator()() {
    if (cutAt_ > 0 && ++steps_ == cutAt_) platform::exitImmediately(137);
  }
  StepHook hook() {
    return [this] { (*this)(); };
  }

 private:
  int cutAt_ = 0;
  int steps_ = 0;
};

size_t collectBody(char* data, size_t size, size_t count, void* target) {
  auto* body = static_cast<std::string*>(target);
  if (body->size() > (64u << 10)) return 0;  // no health answer is this long
  body->append(data, size * count);
  return size * count;
}

// Whether the service on 127.0.0.1:port answers its health request as `version`.
bool answersAs(std::uint16_t port, const std::string& version) {
  struct Cleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  };
  std::unique_ptr<CURL, Cleanup> handle(curl_easy_init());
  if (!handle) return false;
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/api/health";
  std::string body;
  CURL* curl = handle.get();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");  // the plugin itself, never a proxy
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 2000L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  if (curl_easy_perform(curl) != CURLE_OK) return false;
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  return status == 200 && body.find("\"version\":\"" + version + "\"") != std::string::npos;
}

core::Expected<platform::ProgramGroup> startPlugin(const HandOverPlan& plan) {
  const StartCommand start = startCommand(thisUpdateSystem(), plan.ProgramFolder,
                                          plan.StartArguments, platform::commandInterpreter());
  return platform::startProgramGroup(start.Command, start.WorkingFolder, start.CommandLineTail);
}

// Starts the new version and waits for its proof; ends what it started when none comes.
bool newVersionRuns(const HandOverPlan& plan, CutForTests& cut) {
  auto started = startPlugin(plan);
  cut();
  if (!started) {
    appendLog(plan.ProgramFolder, "the new version " + plan.Version +
                                      " did not start: " + started.error() + rolledBackOutcome);
    return false;
  }
  const auto limit =
      platform::timeLimitOrTestValue("MORVANE_TEST_START_SECONDS", newVersionStartLimit);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::optional<std::chrono::steady_clock::time_point> ended;
  std::string why =
      "no answer on port " + std::to_string(plan.Port) + " within " +
      std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) + " s";
  while (std::chrono::steady_clock::now() < deadline) {
    if (answersAs(plan.Port, plan.Version)) return true;
    if (!ended && !started->isRunning()) ended = std::chrono::steady_clock::now();
    if (ended && std::chrono::steady_clock::now() - *ended > graceAfterStartScriptEnded) {
      why = "its start script ended without an answer on port " + std::to_string(plan.Port);
      break;
    }
    std::this_thread::sleep_for(probeInterval);
  }
  started->endAll(std::chrono::seconds(10));
  appendLog(plan.ProgramFolder,
            "the new version " + plan.Version + " did not start: " + why + rolledBackOutcome);
  return false;
}

void startOldVersion(const HandOverPlan& plan) {
  if (auto started = startPlugin(plan); !started) {
    appendLog(plan.ProgramFolder, "the plugin could not be started: " + started.error());
  }
}

void noteRecovery(const std::string& programFolder, Recovery recovery) {
  if (recovery == Recovery::undone || recovery == Recovery::legacyRestored) {
    appendLog(programFolder, recoveredOutcome);
  } else if (recovery == Recovery::completed) {
    appendLog(programFolder, completedOutcome);
  }
}

}  // namespace

std::vector<std::string> handOverArguments(const HandOverPlan& plan) {
  std::vector<std::string> words{handOverOption,
                                 std::to_string(plan.OldService),
                                 std::to_string(plan.Port),
                                 plan.Version,
                                 plan.PackageFolder,
                                 plan.ProgramFolder,
                                 plan.UpdateFolder};
  words.insert(words.end(), plan.StartArguments.begin(), plan.StartArguments.end());
  return words;
}

std::optional<HandOverPlan> parseHandOverArguments(const std::vector<std::string>& arguments) {
  if (arguments.size() < 7 || arguments[0] != handOverOption) return std::nullopt;
  HandOverPlan plan;
  try {
    size_t used = 0;
    plan.OldService = std::stoul(arguments[1], &used);
    if (used != arguments[1].size()) return std::nullopt;
    const unsigned long port = std::stoul(arguments[2], &used);
    if (used != arguments[2].size() || port > 65535) return std::nullopt;
    plan.Port = static_cast<std::uint16_t>(port);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  plan.Version = arguments[3];
  plan.PackageFolder = arguments[4];
  plan.ProgramFolder = arguments[5];
  plan.UpdateFolder = arguments[6];
  plan.StartArguments.assign(arguments.begin() + 7, arguments.end());
  return plan;
}

std::string failedVersion(const std::string& programFolder) {
  auto text = platform::readFileUpTo(platform::joinPathName(programFolder, failedVersionName), 256);
  if (!text) return {};
  std::string version = std::move(*text);
  while (!version.empty() && (version.back() == '\n' || version.back() == '\r')) {
    version.pop_back();
  }
  return version;
}

int runHandOver(const HandOverPlan& plan) {
  CutForTests cut;
  const std::string& folder = plan.ProgramFolder;
  // The lock first, so that no plugin starting meanwhile takes the update's folder for one
  // left by a cut. A plugin starting holds it only while it recovers.
  std::optional<platform::FileLock> lock;
  for (int tries = 0; tries < 100 && !lock; ++tries) {
    auto taken = takeInstallLock(folder);
    if (!taken) break;
    if (taken->has_value()) lock = std::move(*taken);
    if (!lock) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const auto waitUntil =
      std::chrono::steady_clock::now() +
      platform::timeLimitOrTestValue("MORVANE_TEST_OLD_SERVICE_SECONDS", oldServiceWaitLimit);
  while (platform::isProcessRunning(plan.OldService) &&
         std::chrono::steady_clock::now() < waitUntil) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!lock) {
    appendLog(folder, failedOutcome);
    appendLog(folder, std::string(keptOutcome) + "another update holds " + installLockName);
    startOldVersion(plan);
    return 1;
  }
  cut();
  // What a cut left of an earlier update is put right; the journal that the service wrote for
  // this one is taken over as it stands.
  auto earlier = readJournal(folder);
  const bool ours = earlier && earlier->has_value() &&
                    (*earlier)->State == InstallState::handingOver &&
                    (*earlier)->UpdateFolder == plan.UpdateFolder;
  if (!ours) {
    if (auto recovered = recoverInstall(folder, cut.hook())) noteRecovery(folder, *recovered);
  }
  cut();

  core::Status installed = core::fail("");
  int tries = 1;
  for (;; ++tries) {
    installed = installPackage(plan.PackageFolder, folder, plan.Version, plan.UpdateFolder,
                               thisUpdateSystem().ProgramName, thisUpdateSystem().StartScriptName,
                               cut.hook());
    if (installed || installed.error().rfind(strandedPrefix, 0) == 0 || tries >= installTries) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }
  if (!installed) {
    appendLog(folder, failedOutcome);
    appendLog(folder, installed.error().rfind(strandedPrefix, 0) == 0
                          ? strandedOutcome
                          : std::string(keptOutcome) + installed.error());
    // The update's folder is named for whoever can remove it, should this program not.
    const InstallJournal leftOver{InstallState::done, plan.Version, plan.UpdateFolder, {}, {}};
    static_cast<void>(writeJournal(folder, leftOver));
    startOldVersion(plan);
    finishInstall(folder, leftOver);
    return 1;
  }
  appendLog(folder, copiedOutcome + std::to_string(tries) + ")");
  cut();

  auto journal = readJournal(folder);
  if (!journal || !journal->has_value()) return 1;  // not reached: installPackage wrote it
  InstallJournal swapped = std::move(**journal);
  if (newVersionRuns(plan, cut)) {
    static_cast<void>(
        platform::removeWithContents(platform::joinPathName(folder, failedVersionName)));
    static_cast<void>(completeInstall(folder, swapped, cut.hook()));
  } else {
    // Remembered first: a cut while undoing still keeps the page from asking for it again.
    static_cast<void>(platform::replaceWholeFile(folder, failedVersionName, plan.Version + "\n"));
    if (core::Status undone = rollBackInstall(folder, swapped, cut.hook()); !undone) {
      appendLog(folder, strandedOutcome);
    }
    cut();
    startOldVersion(plan);
  }
  auto finished = readJournal(folder);
  if (finished && finished->has_value()) finishInstall(folder, **finished);
  return 0;
}

bool recoverAtStart(const std::string& programFolder) {
  // Most starts find nothing to do, and make no lock file for it.
  bool leftOver = false;
  for (const char* name : {journalName, stagingFolderName, backupFolderName, retiredFolderName}) {
    leftOver = leftOver || platform::pathKind(platform::joinPathName(programFolder, name)) !=
                               platform::PathKind::missing;
  }
  if (!leftOver) return false;
  auto lock = takeInstallLock(programFolder);
  // No lock file can be made (a read-only folder): then no update could have changed it.
  if (!lock || !lock->has_value()) return false;
  return recoverHoldingTheLock(programFolder);
}

bool recoverHoldingTheLock(const std::string& programFolder) {
  bool programRestored = false;
  if (auto recovered = recoverInstall(programFolder, {}, &programRestored)) {
    noteRecovery(programFolder, *recovered);
  }
  return programRestored;
}

void finishHandOverInBackground(const std::string& programFolder) {
  if (platform::pathKind(platform::joinPathName(programFolder, journalName)) ==
      platform::PathKind::missing) {
    return;
  }
  std::thread([programFolder] {
    const auto deadline = std::chrono::steady_clock::now() + oldServiceWaitLimit;
    while (std::chrono::steady_clock::now() < deadline &&
           platform::pathKind(platform::joinPathName(programFolder, journalName)) !=
               platform::PathKind::missing) {
      auto lock = takeInstallLock(programFolder);
      if (!lock) return;
      if (lock->has_value()) {
        // The hand-over has ended: what its journal says is left is done now. A swap it left
        // awaiting proof is proved by this very service, which it started.
        auto journal = readJournal(programFolder);
        if (!journal || !journal->has_value()) return;
        InstallJournal found = std::move(**journal);
        if (found.State == InstallState::swapped) {
          if (!completeInstall(programFolder, found)) return;
          appendLog(programFolder, completedOutcome);
          found.State = InstallState::done;
        }
        if (found.State == InstallState::done) finishInstall(programFolder, found);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  }).detach();
}

}  // namespace update
