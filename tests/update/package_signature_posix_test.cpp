#include "update/package_signature.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdlib>
#include <functional>

#include "support/temporary_folder.h"

namespace update {
namespace {

// Signature files made by the minisign tool with key pairs made for the test, then changed the
// way a server or the path to it could change them. Each accepted form is also checked with
// `minisign -V`, so that the check here and the tool agree on what a good signature is.
class PackageSignatureTest : public testsupport::TemporaryFolderTest {
 protected:
  void SetUp() override {
    TemporaryFolderTest::SetUp();
    package_ = writeFile("morvane-local-plugin-linux.zip", "PK\x03\x04 the package's bytes");
    makeKeyPair("release");
    makeKeyPair("other");
    keys_ = {publicKeyOf("release")};
  }

  static int run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
  }

  static std::string quoted(const std::string& text) { return "'" + text + "'"; }

  void makeKeyPair(const std::string& name) {
    ASSERT_EQ(run("minisign -G -W -p " + quoted(pathOf(name + ".pub")) + " -s " +
                  quoted(pathOf(name + ".key"))),
              0);
  }

  // The base64 line of the key pair's .pub file.
  std::string publicKeyLine(const std::string& name) const {
    const std::string text = readFile(pathOf(name + ".pub"));
    const std::size_t start = text.find('\n') + 1;
    return text.substr(start, text.find('\n', start) - start);
  }

  PublicKey publicKeyOf(const std::string& name) const {
    auto keys = parsePublicKeys(publicKeyLine(name));
    EXPECT_TRUE(keys && keys->size() == 1);
    return keys ? keys->front() : PublicKey{};
  }

  enum class Form { Hashed, Legacy };

  // The signature file minisign writes for the package with this trusted comment.
  std::string sign(const std::string& comment, Form form = Form::Hashed,
                   const std::string& key = "release") const {
    const std::string signature = pathOf("signature.minisig");
    EXPECT_EQ(run("minisign -S " + std::string(form == Form::Legacy ? "-l " : "") + "-s " +
                  quoted(pathOf(key + ".key")) + " -m " + quoted(package_) + " -x " +
                  quoted(signature) + " -t " + quoted(comment)),
              0);
    return readFile(signature);
  }

  bool minisignAccepts(const std::string& signatureText, const std::string& key = "release") {
    const std::string signature = writeFile("checked.minisig", signatureText);
    return run("minisign -V -p " + quoted(pathOf(key + ".pub")) + " -m " + quoted(package_) +
               " -x " + quoted(signature)) == 0;
  }

  core::Status check(const std::string& signatureText, const std::vector<PublicKey>& keys) const {
    auto release = checkPackageSignature(signatureText, package_, keys, expected_);
    if (!release) return core::fail(release.error());
    return {};
  }

  std::string package_;
  std::vector<PublicKey> keys_;
  const ExpectedPackage expected_{"morvane-local-plugin-linux.zip", "2026.06.14.8"};
  static constexpr const char* goodComment =
      "timestamp:1797400000\tfile:morvane-local-plugin-linux.zip\tversion:2026.06.15";
};

// Base64 of bytes, as minisign writes it.
std::string base64(std::string_view bytes) {
  std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();  // the terminating zero
  return text;
}

std::string decoded(std::string_view text) {
  std::string bytes(text.size(), '\0');
  std::size_t length = 0;
  EXPECT_EQ(
      sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
      0);
  bytes.resize(length);
  return bytes;
}

// The four lines of a signature file, changed by `change` and put together again.
std::string changedLines(const std::string& signature,
                         const std::function<void(std::vector<std::string>&)>& change) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < signature.size()) {
    const std::size_t end = signature.find('\n', start);
    lines.push_back(signature.substr(start, end - start));
    start = end + 1;
  }
  change(lines);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The signature line with byte k of its decoded bytes replaced.
void setSignatureByte(std::vector<std::string>& lines, std::size_t k, char value) {
  std::string bytes = decoded(lines[1]);
  bytes[k] = value;
  lines[1] = base64(bytes);
}

// The signature line with one bit of byte k of its decoded bytes flipped.
void flipSignatureByte(std::vector<std::string>& lines, std::size_t k) {
  setSignatureByte(lines, k, static_cast<char>(decoded(lines[1])[k] ^ 0x01));
}

TEST_F(PackageSignatureTest, BothFormsMinisignWritesAreAccepted) {
  struct Case {
    const char* name;
    Form form;
    std::string comment;
    bool crlf;
  };
  const Case cases[] = {
      {"hashed, minisign's default", Form::Hashed, goodComment, false},
      {"legacy", Form::Legacy, goodComment, false},
      {"space-separated fields, others ignored", Form::Hashed,
       "version:2026.06.15 hashed file:morvane-local-plugin-linux.zip channel:beta", false},
      {"line ends CR LF", Form::Legacy, goodComment, true},
      {"a version greater byte by byte", Form::Hashed,
       "file:morvane-local-plugin-linux.zip version:2026.06.14.9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string signature = sign(c.comment, c.form);
    EXPECT_TRUE(minisignAccepts(signature));
    if (c.crlf) {
      signature = changedLines(signature, [](std::vector<std::string>& lines) {
        for (std::string& line : lines) line += "\r";
      });
    }
    const core::Status checked = check(signature, keys_);
    EXPECT_TRUE(checked) << checked.error();
  }
}

TEST_F(PackageSignatureTest, AnyBuiltInKeyVerifiesByItsKeyId) {
  const std::string byOther = sign(goodComment, Form::Hashed, "other");
  const std::vector<PublicKey> both = {publicKeyOf("release"), publicKeyOf("other")};
  EXPECT_TRUE(check(byOther, both));
  EXPECT_TRUE(check(sign(goodComment), both));
  EXPECT_EQ(check(byOther, keys_).error(),
            "更新包签名所用的密钥不受信任：" + keyIdText(publicKeyOf("other").KeyId));
  // The key id as minisign prints it in the public key's comment.
  EXPECT_NE(readFile(pathOf("other.pub")).find(keyIdText(publicKeyOf("other").KeyId)),
            std::string::npos);
}

TEST_F(PackageSignatureTest, ChangedSignatureFilesAreRefused) {
  const std::string hashed = sign(goodComment);
  const std::string legacy = sign(goodComment, Form::Legacy);
  using Lines = std::vector<std::string>&;
  struct Case {
    const char* name;
    std::string signature;
    std::string error;
  };
  const Case cases[] = {
      {"empty", "", "更新包签名格式不正确：应为 4 行，实为 0 行"},
      {"an HTML page", "<html><body>Not here</body></html>\n",
       "更新包签名格式不正确：应为 4 行，实为 1 行"},
      {"three lines", changedLines(hashed, [](Lines l) { l.pop_back(); }),
       "更新包签名格式不正确：应为 4 行，实为 3 行"},
      {"a fifth line", changedLines(hashed, [](Lines l) { l.push_back("x"); }),
       "更新包签名格式不正确：应为 4 行，实为 5 行"},
      {"no untrusted comment", changedLines(hashed, [](Lines l) { l[0] = "comment: x"; }),
       "更新包签名格式不正确：第 1 行应以 \"untrusted comment: \" 开头"},
      {"signature not base64", changedLines(hashed, [](Lines l) { l[1][5] = '*'; }),
       "更新包签名格式不正确：第 2 行不是 74 字节的 base64 签名"},
      {"signature cut short",
       changedLines(hashed, [](Lines l) { l[1] = base64(decoded(l[1]).substr(0, 73)); }),
       "更新包签名格式不正确：第 2 行不是 74 字节的 base64 签名"},
      {"unknown algorithm", changedLines(hashed, [](Lines l) { setSignatureByte(l, 1, 'x'); }),
       "更新包签名格式不正确：未知的签名算法"},
      {"no trusted comment", changedLines(hashed, [](Lines l) { l[2] = "trusted: x"; }),
       "更新包签名格式不正确：第 3 行应以 \"trusted comment: \" 开头"},
      {"global signature not base64", changedLines(hashed, [](Lines l) { l[3].pop_back(); }),
       "更新包签名格式不正确：第 4 行不是 64 字节的 base64 全局签名"},
      // A byte that libsodium's decoder alone would read as a letter of the alphabet.
      {"global signature with a byte above the alphabet",
       changedLines(hashed, [](Lines l) { l[3][0] = '\xA9'; }),
       "更新包签名格式不正确：第 4 行不是 64 字节的 base64 全局签名"},
      {"one byte of the key id", changedLines(hashed, [](Lines l) { flipSignatureByte(l, 2); }),
       "更新包签名所用的密钥不受信任："},
      {"one byte of the signature", changedLines(hashed, [](Lines l) { flipSignatureByte(l, 40); }),
       "更新包签名无效：签名与可信注释不符"},
      {"hashed named legacy", changedLines(hashed, [](Lines l) { setSignatureByte(l, 1, 'd'); }),
       "更新包与签名不符：文件已损坏或被改动"},
      {"legacy named hashed", changedLines(legacy, [](Lines l) { setSignatureByte(l, 1, 'D'); }),
       "更新包与签名不符：文件已损坏或被改动"},
      {"one byte of the trusted comment",
       changedLines(hashed, [](Lines l) { l[2].replace(l[2].find("15"), 2, "16"); }),
       "更新包签名无效：签名与可信注释不符"},
      {"one byte of the global signature",
       changedLines(hashed, [](Lines l) { l[3][10] = l[3][10] == 'A' ? 'B' : 'A'; }),
       "更新包签名无效：签名与可信注释不符"},
      {"a signature of the other system's package",
       sign("file:morvane-local-plugin-windows.zip version:2026.06.15"),
       "更新包签名属于另一个文件：morvane-local-plugin-windows.zip，应为 "
       "morvane-local-plugin-linux.zip"},
      {"a signed older version", sign("file:morvane-local-plugin-linux.zip version:2026.06.14.10"),
       "更新包签名的版本 2026.06.14.10 不比当前版本 2026.06.14.8 新"},
      {"a signed equal version",
       sign("file:morvane-local-plugin-linux.zip\tversion:2026.06.14.8", Form::Legacy),
       "更新包签名的版本 2026.06.14.8 不比当前版本 2026.06.14.8 新"},
      {"no version", sign("timestamp:1 file:morvane-local-plugin-linux.zip"),
       "更新包签名的可信注释缺少 version 字段"},
      {"no file", sign("version:2026.06.15 morvane-local-plugin-linux.zip"),
       "更新包签名的可信注释缺少 file 字段"},
      {"two versions", sign("file:morvane-local-plugin-linux.zip version:2026.06.15 version:1"),
       "更新包签名的可信注释重复了 version 字段"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const core::Status checked = check(c.signature, keys_);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().substr(0, c.error.size()), c.error);
  }
}

TEST_F(PackageSignatureTest, AChangedPackageIsRefusedInBothForms) {
  for (Form form : {Form::Hashed, Form::Legacy}) {
    SCOPED_TRACE(form == Form::Hashed ? "hashed" : "legacy");
    const std::string original = readFile(package_);
    const std::string signature = sign(goodComment, form);
    for (std::size_t k : {std::size_t{0}, original.size() - 1}) {
      std::string changed = original;
      changed[k] ^= 0x01;
      writeFile("morvane-local-plugin-linux.zip", changed);
      EXPECT_FALSE(minisignAccepts(signature));
      EXPECT_EQ(check(signature, keys_).error(), "更新包与签名不符：文件已损坏或被改动");
    }
    writeFile("morvane-local-plugin-linux.zip", original + "x");
    EXPECT_EQ(check(signature, keys_).error(), "更新包与签名不符：文件已损坏或被改动");
    writeFile("morvane-local-plugin-linux.zip", original);
  }
  const std::string signature = sign(goodComment);
  std::filesystem::remove(package_);
  EXPECT_EQ(check(signature, keys_).error().rfind("open " + package_ + ": ", 0), 0u);
}

TEST(PublicKeysTest, ListsOfKeys) {
  const std::string key = "RWSgr2OwQYHACveiunSlC+p106Mb15ZrO8GNOBnnzcxWK/4nSstIszH9";
  auto one = parsePublicKeys(key);
  ASSERT_TRUE(one);
  ASSERT_EQ(one->size(), 1u);
  // As minisign prints it: without the leading zero of 0AC08141B063AFA0.
  EXPECT_EQ(keyIdText(one->front().KeyId), "AC08141B063AFA0");
  auto two = parsePublicKeys(" " + key + " ,, " + key + "\t");
  ASSERT_TRUE(two);
  EXPECT_EQ(two->size(), 2u);
  auto none = parsePublicKeys(" , ");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  const std::string bad[] = {
      key.substr(0, 55),                                         // cut short
      key + "AAAA",                                              // too long
      "RX" + key.substr(2),                                      // not "Ed"
      "untrusted comment: minisign public key AC08141B063AFA0",  // the wrong line
  };
  for (const std::string& entry : bad) {
    SCOPED_TRACE(entry);
    auto parsed = parsePublicKeys(key + "," + entry);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), "更新签名公钥无法读取：" + entry);
  }
}

}  // namespace
}  // namespace update
