// The signature check on libsodium. The trusted comment is checked before the package is read,
// so a server without a trusted key cannot make the program hash (or, for the legacy form, hold
// in memory) a package only to refuse it.
#include "update/package_signature.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/files.h"
#include "text/setting_list.h"
#include "update/download.h"

namespace update {

namespace {

// sodium_init chooses the fastest implementations for this processor; it must run once before
// any other call and is safe to call again.
[[maybe_unused]] const int sodiumReady = sodium_init();

// Both prefixes end in a space, so a line that stops at the colon is refused as malformed.
constexpr std::string_view untrustedPrefix = "untrusted comment: ";
constexpr std::string_view trustedPrefix = "trusted comment: ";
// 1 MiB: what hashing holds of the package at a time, whatever its size.
constexpr std::size_t hashChunkBytes = std::size_t{1} << 20;

// Decodes padded standard base64 of exactly `size` bytes; nothing for any other text. A byte
// outside the alphabet is refused here: libsodium's decoder reads some bytes above 0x7F as
// letters of the alphabet, so that a changed signature file would still be read as the same.
template <std::size_t size>
std::optional<std::array<unsigned char, size>> decodeBase64(std::string_view text) {
  if (text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") !=
      std::string_view::npos) {
    return std::nullopt;
  }
  std::array<unsigned char, size + 2> decoded{};  // room to notice a longer text
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(decoded.data(), decoded.size(), text.data(), text.size(), nullptr, &length,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size() || length != size) {
    return std::nullopt;
  }
  std::array<unsigned char, size> result{};
  std::copy_n(decoded.begin(), size, result.begin());
  return result;
}

// The lines of a text, without their "\n" or "\r\n".
std::vector<std::string_view> linesOf(std::string_view text) {
  // The lines are views into `text` and last only as long as its bytes do. "a\n\nb\n" gives "a",
  // "" and "b": the final line end adds no empty line.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // Without this break the last line would loop for ever: npos + 1 wraps to 0, so remove_prefix
    // would remove nothing.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

core::Failure malformed(std::string_view what) {
  return core::fail("更新包签名格式不正确：" + std::string(what));
}

// Points into `keys`, so the result is valid only while that vector is unchanged. Null when no id
// matches; the first key wins when two share an id.
const PublicKey* keyWithId(const std::vector<PublicKey>& keys,
                           const std::array<unsigned char, 8>& keyId) {
  for (const PublicKey& key : keys) {
    if (key.KeyId == keyId) return &key;
  }
  return nullptr;
}

// The message is raw bytes with an explicit length, so zero bytes in a hash or package count like
// any others.
bool verifies(const std::array<unsigned char, 64>& signature, std::string_view message,
              const PublicKey& key) {
  return crypto_sign_verify_detached(signature.data(),
                                     reinterpret_cast<const unsigned char*>(message.data()),
                                     message.size(), key.Key.data()) == 0;
}

// The BLAKE2b-512 hash of the file, read in pieces.
core::Expected<std::string> fileHash(const std::string& path) {
  auto file = platform::ReadOnlyFile::open(path);
  if (!file) return core::fail(file.error());
  crypto_generichash_state state;
  // Unkeyed, with a 64-byte result. BLAKE2b mixes the length into its state, so
  // crypto_generichash_final must be given the same length.
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  auto buffer = std::make_unique<char[]>(hashChunkBytes);
  std::int64_t offset = 0;
  while (std::size_t got = file->readAt(offset, buffer.get(), hashChunkBytes)) {
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buffer.get()), got);
    offset += static_cast<std::int64_t>(got);
  }
  // The raw 64 bytes, not hex, because these are what the signature covers.
  std::string hash(crypto_generichash_BYTES_MAX, '\0');
  crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(hash.data()), hash.size());
  return hash;
}

// What the package signature is over: the package or its hash.
core::Expected<std::string> signedMessage(SignedData signs, const std::string& path) {
  if (signs == SignedData::PackageHash) return fileHash(path);
  // The legacy form needs the whole package at once, so the download's size limit bounds the read
  // as well.
  return platform::readFileUpTo(path, packageSizeLimit);
}

}  // namespace

// One unreadable entry fails the whole list, so a mistyped key is reported rather than silently
// dropped.
core::Expected<std::vector<PublicKey>> parsePublicKeys(std::string_view list) {
  std::vector<PublicKey> keys;
  for (std::string_view entry : text::settingListEntries(list)) {
    // 42 = 2 bytes of algorithm + 8 of key id + 32 of key, hence the offsets 2 and 10 below.
    auto decoded = decodeBase64<42>(entry);
    // A key is tagged "Ed" for both kinds of signature; only a signature can say "ED".
    if (!decoded || (*decoded)[0] != 'E' || (*decoded)[1] != 'd') {
      return core::fail("更新签名公钥无法读取：" + std::string(entry));
    }
    PublicKey key;
    std::copy_n(decoded->begin() + 2, key.KeyId.size(), key.KeyId.begin());
    std::copy_n(decoded->begin() + 10, key.Key.size(), key.Key.begin());
    keys.push_back(key);
  }
  return keys;
}

std::string keyIdText(const std::array<unsigned char, 8>& keyId) {
  std::string text;
  for (std::size_t i = keyId.size(); i-- > 0;) {
    char digits[3];
    static_cast<void>(std::snprintf(digits, sizeof digits, "%02X", keyId[i]));  // two digits fit
    text += digits;
  }
  // minisign prints the number without leading zeros; so does this, so that the id in a refusal
  // can be found in a ".pub" file's comment as it stands.
  const std::size_t first = text.find_first_not_of('0');
  return first == std::string::npos ? "0" : text.substr(first);
}

core::Expected<PackageSignature> parsePackageSignature(std::string_view text) {
  std::vector<std::string_view> lines = linesOf(text);
  while (!lines.empty() && lines.back().empty() && lines.size() > 4) lines.pop_back();
  if (lines.size() != 4)
    return malformed("应为 4 行，实为 " + std::to_string(lines.size()) + " 行");
  if (!lines[0].starts_with(untrustedPrefix)) {
    return malformed("第 1 行应以 \"untrusted comment: \" 开头");
  }
  auto signature = decodeBase64<74>(lines[1]);
  if (!signature) return malformed("第 2 行不是 74 字节的 base64 签名");
  PackageSignature parsed;
  if ((*signature)[0] == 'E' && (*signature)[1] == 'd') {
    parsed.Signs = SignedData::Package;
  } else if ((*signature)[0] == 'E' && (*signature)[1] == 'D') {
    parsed.Signs = SignedData::PackageHash;
  } else {
    return malformed("未知的签名算法");
  }
  std::copy_n(signature->begin() + 2, parsed.KeyId.size(), parsed.KeyId.begin());
  std::copy_n(signature->begin() + 10, parsed.Signature.size(), parsed.Signature.begin());
  if (!lines[2].starts_with(trustedPrefix)) {
    return malformed("第 3 行应以 \"trusted comment: \" 开头");
  }
  parsed.TrustedComment = std::string(lines[2].substr(trustedPrefix.size()));
  auto global = decodeBase64<64>(lines[3]);
  if (!global) return malformed("第 4 行不是 64 字节的 base64 全局签名");
  parsed.GlobalSignature = *global;
  return parsed;
}

core::Expected<SignedRelease> parseTrustedComment(std::string_view comment) {
  std::optional<std::string> file;
  std::optional<std::string> version;
  while (!comment.empty()) {
    const std::size_t start = comment.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    comment.remove_prefix(start);
    const std::string_view field = comment.substr(0, comment.find_first_of(" \t"));
    comment.remove_prefix(field.size());
    const std::size_t colon = field.find(':');
    if (colon == std::string_view::npos) continue;  // such as minisign's "hashed"
    const std::string_view name = field.substr(0, colon);
    std::optional<std::string>* slot = name == "file"      ? &file
                                       : name == "version" ? &version
                                                           : nullptr;
    if (slot == nullptr) continue;
    if (slot->has_value()) {
      return core::fail("更新包签名的可信注释重复了 " + std::string(name) + " 字段");
    }
    slot->emplace(field.substr(colon + 1));
  }
  if (!file) return core::fail("更新包签名的可信注释缺少 file 字段");
  if (!version) return core::fail("更新包签名的可信注释缺少 version 字段");
  return SignedRelease{std::move(*file), std::move(*version)};
}

core::Expected<SignedRelease> checkPackageSignature(std::string_view signatureText,
                                                    const std::string& packagePath,
                                                    const std::vector<PublicKey>& keys,
                                                    const ExpectedPackage& expected) {
  auto signature = parsePackageSignature(signatureText);
  if (!signature) return core::fail(signature.error());
  const PublicKey* key = keyWithId(keys, signature->KeyId);
  if (key == nullptr) {
    return core::fail("更新包签名所用的密钥不受信任：" + keyIdText(signature->KeyId));
  }
  const std::string commented =
      std::string(reinterpret_cast<const char*>(signature->Signature.data()),
                  signature->Signature.size()) +
      signature->TrustedComment;
  if (!verifies(signature->GlobalSignature, commented, *key)) {
    return core::fail("更新包签名无效：签名与可信注释不符");
  }
  auto release = parseTrustedComment(signature->TrustedComment);
  if (!release) return core::fail(release.error());
  if (release->File != expected.FileName) {
    return core::fail("更新包签名属于另一个文件：" + release->File + "，应为 " + expected.FileName);
  }
  if (!(std::string_view(release->Version) > std::string_view(expected.NewerThan))) {
    return core::fail("更新包签名的版本 " + release->Version + " 不比当前版本 " +
                      expected.NewerThan + " 新");
  }
  auto message = signedMessage(signature->Signs, packagePath);
  if (!message) return core::fail(message.error());
  if (!verifies(signature->Signature, *message, *key)) {
    return core::fail("更新包与签名不符：文件已损坏或被改动");
  }
  return std::move(*release);
}

}  // namespace update
