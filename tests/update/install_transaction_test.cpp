#include "update/install_transaction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/temporary_folder.h"

namespace update {
namespace {

namespace fs = std::filesystem;

struct Cut {};

std::string utf8(const fs::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

fs::path pathFrom(const std::string& utf8Text) {
  return fs::path(std::u8string(utf8Text.begin(), utf8Text.end()));
}

std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}  // thrown by a step hook: the transaction stops there, as at a power cut

// Every file and folder of a tree with its bytes ("/" for a folder), the transaction's own
// names left out.
using Tree = std::map<std::string, std::string>;

class InstallTransactionTest : public testsupport::TemporaryFolderTest {
 protected:
  void SetUp() override {
    TemporaryFolderTest::SetUp();
    package_ = pathOf("package");
    program_ = pathOf("program");
    updateFolder_ = pathOf("update");
    // The old version, the user's own files beside it, and a package that replaces some files,
    // adds others in a new folder and keeps one name with awkward characters.
    write(program_, {{"morvane-local-plugin", "old program"},
                     {"start-linux.sh", "old start"},
                     {"data/settings.txt", "old settings"},
                     {"sub & (x) 100%!/名字 ^.txt", "old awkward"},
                     {"notes.txt", "the user's own"},
                     {"update.log", "earlier lines\n"}});
    write(package_, {{"morvane-local-plugin", "new program, longer than the old"},
                     {"start-linux.sh", "new start"},
                     {"data/settings.txt", "new"},
                     {"data/extra/added.txt", "added"},
                     {"sub & (x) 100%!/名字 ^.txt", "new awkward"}});
    fs::create_directories(updateFolder_);
    old_ = tree(program_);
    fresh_ = old_;
    for (const auto& [name, bytes] : tree(package_)) fresh_[name] = bytes;
  }

  static void write(const std::string& root, const std::map<std::string, std::string>& files) {
    for (const auto& [name, bytes] : files) {
      const fs::path path = pathFrom(root + "/" + name);
      fs::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary) << bytes;
    }
  }

  static Tree tree(const std::string& root) {
    Tree found;
    for (const auto& entry : fs::recursive_directory_iterator(pathFrom(root))) {
      const std::string name = utf8(entry.path().lexically_relative(pathFrom(root)));
      if (name.rfind("morvane-update", 0) == 0) continue;
      found[name] = entry.is_directory() ? "/" : bytesOf(entry.path());
    }
    return found;
  }

  // A hook that cuts at step `at` (counted from 1) and counts the steps it sees.
  StepHook cutAt(int at) {
    steps_ = 0;
    return [this, at] {
      if (++steps_ == at) throw Cut{};
    };
  }

  bool leftOver(const char* name) const { return exists(program_ + "/" + name); }

  void expectWholeAndClean(const Tree& expected) {
    EXPECT_EQ(tree(program_), expected);
    for (const char* name : {journalName, stagingFolderName, backupFolderName}) {
      EXPECT_FALSE(leftOver(name)) << name;
    }
    EXPECT_FALSE(exists(updateFolder_));
  }

  std::string package_, program_, updateFolder_;
  Tree old_, fresh_;
  int steps_ = 0;
};

TEST_F(InstallTransactionTest, AJournalReadsBackAsItWasWritten) {
  const InstallJournal journal{InstallState::rollingBack,
                               "2026.06.15",
                               "/tmp/morvane-plugin-update-x/100%\n",
                               "morvane-local-plugin.exe",
                               {{InstallEntry::Kind::replaceFile, "a b/名字%25\t!.txt"},
                                {InstallEntry::Kind::addFolder, "new"},
                                {InstallEntry::Kind::addFile, "new/\r\x7f"}}};
  auto parsed = parseJournal(journalText(journal));
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(journalText(*parsed), journalText(journal));
  EXPECT_EQ(parsed->Entries[0].Path, "a b/名字%25\t!.txt");
  EXPECT_EQ(parsed->UpdateFolder, "/tmp/morvane-plugin-update-x/100%\n");

  // A journal cut off while it was written, or not one of ours, is never acted on.
  const std::string whole = journalText(journal);
  for (const std::string& broken :
       {whole.substr(0, whole.size() - 4), whole.substr(0, whole.size() - 1), std::string(),
        std::string("morvane-update-journal 2\n") + whole.substr(whole.find('\n') + 1),
        whole.substr(0, whole.find("replace")) + "rename x\nend\n",
        whole.substr(0, whole.find("replace")) + "add %4\nend\n",
        whole.substr(0, whole.find("replace")) + "add \nend\n"}) {
    EXPECT_FALSE(parseJournal(broken)) << broken;
  }
}

TEST_F(InstallTransactionTest, AnInstallPutsThePackageInPlaceAndCompletes) {
  ASSERT_TRUE(installPackage(package_, program_, "2026.06.15", updateFolder_,
                             "morvane-local-plugin", "start-linux.sh"));
  EXPECT_EQ(tree(program_), fresh_);
  auto journal = readJournal(program_);
  ASSERT_TRUE(journal && journal->has_value());
  EXPECT_EQ((*journal)->State, InstallState::swapped);
  // The old files are kept until the new version has proved itself.
  EXPECT_EQ(bytesOf(pathFrom(program_ + "/" + backupFolderName + "/data/settings.txt")),
            "old settings");

  ASSERT_TRUE(completeInstall(program_, **journal));
  auto done = readJournal(program_);
  ASSERT_TRUE(done && done->has_value());
  finishInstall(program_, **done);
  expectWholeAndClean(fresh_);
}

TEST_F(InstallTransactionTest, ARollBackPutsTheOldVersionBackWhole) {
  ASSERT_TRUE(installPackage(package_, program_, "2026.06.15", updateFolder_,
                             "morvane-local-plugin", "start-linux.sh"));
  auto journal = readJournal(program_);
  ASSERT_TRUE(journal && journal->has_value());
  ASSERT_TRUE(rollBackInstall(program_, **journal));
  finishInstall(program_, **readJournal(program_));
  expectWholeAndClean(old_);
}

// A cut after every step of an install, then the recovery that the next start runs: the folder
// holds the old version or the new one, byte for byte, and the user's files as they were. Once
// the swap has finished, the recovery completes it: it never goes back.
TEST_F(InstallTransactionTest, ACutAtAnyStepOfAnInstallIsRecoveredToAWholeVersion) {
  bool swapped = false;
  for (int at = 1;; ++at) {
    SCOPED_TRACE("cut at step " + std::to_string(at));
    fs::create_directories(updateFolder_);
    bool cut = false;
    try {
      ASSERT_TRUE(installPackage(package_, program_, "2026.06.15", updateFolder_,
                                 "morvane-local-plugin", "start-linux.sh", cutAt(at)));
    } catch (const Cut&) {
      cut = true;
    }
    auto journal = readJournal(program_);
    ASSERT_TRUE(journal);
    // Once the new program stands in the folder, the program that starts next is the new one,
    // and the folder is finished as the new version.
    const bool inTheSwap = journal->has_value() && (*journal)->State == InstallState::swapping;
    const bool programInPlace =
        inTheSwap && !exists(program_ + "/" + stagingFolderName + "/morvane-local-plugin");
    const bool pastTheSwap =
        programInPlace || (journal->has_value() && (*journal)->State == InstallState::swapped);
    auto recovered = recoverInstall(program_);
    ASSERT_TRUE(recovered) << recovered.error();
    expectWholeAndClean(pastTheSwap ? fresh_ : old_);
    EXPECT_EQ(*recovered, pastTheSwap ? Recovery::completed
                          : inTheSwap ? Recovery::undone
                                      : Recovery::nothingToDo);
    if (programInPlace) {
      // The program went next to last, before its start script: every other file was in place.
      ASSERT_GE((*journal)->Entries.size(), 2u);
      EXPECT_EQ((*journal)->Entries.rbegin()[1].Path, "morvane-local-plugin");
      EXPECT_EQ((*journal)->Entries.back().Path, "start-linux.sh");
    }
    swapped = swapped || pastTheSwap;
    if (!cut) break;
    // Back to the old version for the next cut.
    fs::remove_all(pathFrom(program_));
    write(program_, {});
    for (const auto& [name, bytes] : old_) {
      if (bytes == "/") {
        fs::create_directories(pathFrom(program_ + "/" + name));
      } else {
        write(program_, {{name, bytes}});
      }
    }
  }
  EXPECT_TRUE(swapped);
  EXPECT_GT(steps_, 10);
}

// The recovery itself may be cut (the power fails again while the plugin starts): the next
// recovery finishes the job. Likewise a roll-back that is cut goes on rolling back.
TEST_F(InstallTransactionTest, ACutRecoveryOrRollBackIsRecoveredTheSameWay) {
  for (bool rollBack : {false, true}) {
    for (int at = 1;; ++at) {
      SCOPED_TRACE((rollBack ? "roll-back cut at step " : "recovery cut at step ") +
                   std::to_string(at));
      fs::create_directories(updateFolder_);
      if (at == 1 || exists(program_ + "/" + journalName)) {
        // Start again from the old version, with a swap cut half-way or finished.
        fs::remove_all(pathFrom(program_));
        for (const auto& [name, bytes] : old_) {
          if (bytes == "/") {
            fs::create_directories(pathFrom(program_ + "/" + name));
          } else {
            write(program_, {{name, bytes}});
          }
        }
      }
      try {
        static_cast<void>(installPackage(package_, program_, "2026.06.15", updateFolder_,
                                         "morvane-local-plugin", "start-linux.sh",
                                         rollBack ? StepHook() : cutAt(9)));
      } catch (const Cut&) {
      }
      bool cut = false;
      try {
        if (rollBack) {
          auto journal = readJournal(program_);
          ASSERT_TRUE(journal && journal->has_value());
          static_cast<void>(rollBackInstall(program_, **journal, cutAt(at)));
        } else {
          static_cast<void>(recoverInstall(program_, cutAt(at)));
        }
      } catch (const Cut&) {
        cut = true;
      }
      ASSERT_TRUE(recoverInstall(program_));
      expectWholeAndClean(old_);
      if (!cut) break;
    }
  }
}

TEST_F(InstallTransactionTest, AFailedSwapIsUndoneBeforeItsErrorIsReturned) {
  // The staged copy of a file vanishes just before it would be renamed into place.
  const std::string staged = program_ + "/" + stagingFolderName + "/start-linux.sh";
  int step = 0;
  core::Status installed = installPackage(package_, program_, "2026.06.15", updateFolder_,
                                          "morvane-local-plugin", "start-linux.sh", [&] {
                                            if (++step == 9) fs::remove(staged);
                                          });
  ASSERT_FALSE(installed);
  EXPECT_NE(installed.error().find("start-linux.sh"), std::string::npos) << installed.error();
  EXPECT_EQ(tree(program_), old_);
  EXPECT_FALSE(leftOver(journalName));
  EXPECT_FALSE(leftOver(backupFolderName));
  EXPECT_FALSE(leftOver(stagingFolderName));
}

TEST_F(InstallTransactionTest, APackageFileWhereTheFolderHasAFolderIsRefusedBeforeAnyChange) {
  write(package_, {{"notes.txt/inside.txt", "x"}});
  core::Status installed = installPackage(package_, program_, "2026.06.15", updateFolder_,
                                          "morvane-local-plugin", "start-linux.sh");
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), "更新包中的 notes.txt 与插件文件夹中的同名项类型不同");
  EXPECT_EQ(tree(program_), old_);
}

TEST_F(InstallTransactionTest, AnEarlierVersionsBackupIsPutBack) {
  // Its restart script moved the old settings aside and was cut before it put the new ones in.
  fs::create_directories(pathFrom(program_ + "/" + backupFolderName + "/data"));
  fs::rename(pathFrom(program_ + "/data/settings.txt"),
             pathFrom(program_ + "/" + backupFolderName + "/data/settings.txt"));
  fs::create_directories(pathFrom(program_ + "/" + stagingFolderName));
  auto recovered = recoverInstall(program_);
  ASSERT_TRUE(recovered) << recovered.error();
  EXPECT_EQ(*recovered, Recovery::legacyRestored);
  EXPECT_EQ(tree(program_), old_);
  EXPECT_FALSE(leftOver(stagingFolderName));
}

}  // namespace
}  // namespace update
