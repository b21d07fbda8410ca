// The update's signature check end to end, with a key pair of this target's own (made from a
// fixed seed here, trusted by no build): any text as a signature file against any package bytes.
//
// The first byte chooses the form of the input:
// - bit 0 clear: the text as it comes. Then bytes 1-2 (little-endian) are the signature file's
//   length, the file follows, and the package is the rest.
// - bit 0 set: a signature that this target makes with the test key, then changes in one byte.
//   Bit 1 chooses the hashed form ("ED") or the legacy one ("Ed"), bit 2 "\r\n" line ends, bit 3
//   a line end after the last line. Bytes 1-2 are the changed byte's position in the signature
//   file followed by the package (modulo their length), byte 3 what it is XORed with (0 leaves
//   the file as made), byte 4 the length of text added to the trusted comment, which follows;
//   the package is the rest.
//
// Properties:
// - nothing is accepted that a reference verifier refuses: the four lines read again here,
//   the signature checked with libsodium's crypto_sign_verify_detached over what minisign signs
//   (the package's BLAKE2b-512 hash for "ED", the package itself for "Ed"), the global
//   signature over signature and trusted comment;
// - a signature made here is accepted when its trusted comment names the expected file and a
//   newer version, and with one byte changed it is refused, unless that byte lies where nothing
//   is signed: the untrusted comment's text (changed to anything but a line end), or the last
//   line's end, changed so that only line ends and blank lines follow that line (its "\r" to
//   "\n", its "\n" to a last "\r");
// - a refusal always says why.
#include <sodium.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "update/package_signature.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view expectedFile = "package.zip";
constexpr std::string_view ownVersion = "1.0.0";
constexpr std::string_view untrustedPrefix = "untrusted comment: ";

// The test key pair: made from this seed, so every run and every machine has the same one.
constexpr std::string_view keySeed = "fuzz-only update key, not trusted";  // its first 32 bytes
constexpr std::array<unsigned char, 8> keyId = {'f', 'u', 'z', 'z', 'k', 'e', 'y', '1'};
std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey{};
std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey{};
std::vector<update::PublicKey> trustedKeys;
fs::path packagePath;

void removePackage() {
  std::error_code ignored;
  fs::remove(packagePath, ignored);
}

// Padded standard base64, read without libsodium's decoder.
std::optional<std::string> decodeBase64(std::string_view text) {
  static constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  for (size_t at = 0; at < text.size(); at += 4) {
    const bool last = at + 4 == text.size();
    std::uint32_t group = 0;
    int padding = 0;
    for (size_t i = 0; i < 4; ++i) {
      const char c = text[at + i];
      if (c == '=' && last && i >= 2) {
        ++padding;
        group <<= 6;
        continue;
      }
      const size_t value = alphabet.find(c);
      if (value == std::string_view::npos || padding > 0) return std::nullopt;
      group = (group << 6) | static_cast<std::uint32_t>(value);
    }
    out += static_cast<char>(group >> 16);
    if (padding < 2) out += static_cast<char>((group >> 8) & 0xFF);
    if (padding < 1) out += static_cast<char>(group & 0xFF);
  }
  return out;
}

std::string hashOf(std::string_view bytes) {
  std::string hash(crypto_generichash_BYTES_MAX, '\0');
  crypto_generichash(reinterpret_cast<unsigned char*>(hash.data()), hash.size(),
                     reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr,
                     0);
  return hash;
}

bool verified(std::string_view signature, std::string_view message) {
  return signature.size() == crypto_sign_BYTES &&
         crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                     reinterpret_cast<const unsigned char*>(message.data()),
                                     message.size(), publicKey.data()) == 0;
}

std::string signature(std::string_view message) {
  std::string out(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(out.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       secretKey.data());
  return out;
}

std::string encodeBase64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the NUL
  return out;
}

// Whether minisign's format and signatures hold for this file and package with the test key.
bool referenceAccepts(std::string_view text, std::string_view package) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  while (lines.size() > 4 && lines.back().empty()) lines.pop_back();
  if (lines.size() != 4 || !lines[0].starts_with("untrusted comment: ") ||
      !lines[2].starts_with("trusted comment: ")) {
    return false;
  }
  const auto signatureLine = decodeBase64(lines[1]);
  const auto globalLine = decodeBase64(lines[3]);
  if (!signatureLine || signatureLine->size() != 74 || !globalLine) return false;
  const std::string_view algorithm = std::string_view(*signatureLine).substr(0, 2);
  if (algorithm != "ED" && algorithm != "Ed") return false;
  if (signatureLine->compare(2, 8, reinterpret_cast<const char*>(keyId.data()), 8) != 0) {
    return false;
  }
  const std::string packageSignature = signatureLine->substr(10);
  const std::string comment = lines[2].substr(std::string_view("trusted comment: ").size());
  if (!verified(*globalLine, packageSignature + comment)) return false;
  return verified(packageSignature, algorithm == "ED" ? hashOf(package) : std::string(package));
}

// Whether the text after the last line leaves that line as it was: line ends ("\n", "\r\n",
// or a last "\r") and blank lines only.
bool onlyLineEnds(std::string_view tail) {
  for (size_t at = 0; at < tail.size(); ++at) {
    if (tail[at] == '\n') continue;
    if (tail[at] != '\r' || (at + 1 < tail.size() && tail[at + 1] != '\n')) return false;
  }
  return true;
}

bool accepts(std::string_view text, std::string_view package) {
  std::ofstream(packagePath, std::ios::binary | std::ios::trunc)
      .write(package.data(), static_cast<std::streamsize>(package.size()));
  const auto release = update::checkPackageSignature(
      text, packagePath.string(), trustedKeys,
      update::ExpectedPackage{std::string(expectedFile), std::string(ownVersion)});
  if (!release) FUZZ_CHECK(!release.error().empty());
  // What it vouches for is what the comment says, which the checks let through.
  if (release) FUZZ_CHECK(referenceAccepts(text, package) && release->File == expectedFile);
  return release.ok();
}

// Whether the checks of the trusted comment's fields let a well-signed file through.
bool commentAccepted(std::string_view comment) {
  const auto release = update::parseTrustedComment(comment);
  return release && release->File == expectedFile && release->Version > ownVersion;
}

void checkSigned(const uint8_t* data, size_t size) {
  if (size < 5) return;
  const bool hashed = (data[0] & 2) != 0;
  const std::string lineEnd = (data[0] & 4) != 0 ? "\r\n" : "\n";
  const bool endsWithLineEnd = (data[0] & 8) != 0;
  const size_t position = data[1] | (size_t{data[2]} << 8);
  const auto change = static_cast<unsigned char>(data[3]);
  const size_t added = std::min<size_t>(data[4], size - 5);
  std::string comment = "timestamp:1767225600\tfile:package.zip\tversion:2.0.0";
  for (size_t i = 0; i < added; ++i) {
    const char c = static_cast<char>(data[5 + i]);
    if (c != '\n' && c != '\r') comment += c;
  }
  std::string package(reinterpret_cast<const char*>(data) + 5 + added, size - 5 - added);

  const std::string packageSignature = signature(hashed ? hashOf(package) : package);
  const std::string signatureLine = std::string(hashed ? "ED" : "Ed") +
                                    std::string(keyId.begin(), keyId.end()) + packageSignature;
  const std::string untrusted = "untrusted comment: signature from the fuzz test key";
  const std::string lastLine = encodeBase64(signature(packageSignature + comment));
  std::string text = untrusted + lineEnd + encodeBase64(signatureLine) + lineEnd +
                     "trusted comment: " + comment + lineEnd + lastLine;
  const size_t lastLineEnd = text.size();
  if (endsWithLineEnd) text += lineEnd;

  const bool valid = accepts(text, package);
  FUZZ_CHECK(valid == commentAccepted(comment));
  if (change == 0 || !valid) return;

  const size_t at = position % (text.size() + package.size());
  const bool inText = at < text.size();
  char& changed = inText ? text[at] : package[at - text.size()];
  const char was = changed;
  changed = static_cast<char>(was ^ static_cast<char>(change));
  const bool unsignedByte =
      inText && ((at >= untrustedPrefix.size() && at < untrusted.size() + (lineEnd.size() - 1) &&
                  changed != '\n') ||
                 (at >= lastLineEnd && onlyLineEnds(std::string_view(text).substr(lastLineEnd))));
  if (accepts(text, package)) FUZZ_CHECK(unsignedByte);
}

void checkRaw(const uint8_t* data, size_t size) {
  if (size < 3) return;
  const size_t length = std::min<size_t>(data[1] | (size_t{data[2]} << 8), size - 3);
  const std::string_view text(reinterpret_cast<const char*>(data) + 3, length);
  const std::string_view package(reinterpret_cast<const char*>(data) + 3 + length,
                                 size - 3 - length);
  accepts(text, package);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FUZZ_CHECK(sodium_init() >= 0);
  static_assert(keySeed.size() + 1 >= crypto_sign_SEEDBYTES);
  crypto_sign_seed_keypair(publicKey.data(), secretKey.data(),
                           reinterpret_cast<const unsigned char*>(keySeed.data()));
  update::PublicKey key;
  key.KeyId = keyId;
  std::copy(publicKey.begin(), publicKey.end(), key.Key.begin());
  trustedKeys.push_back(key);
  packagePath = fs::temp_directory_path() / ("package-signature-fuzz-" + std::to_string(getpid()));
  std::atexit(removePackage);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if ((data[0] & 1) != 0) {
    checkSigned(data, size);
  } else {
    checkRaw(data, size);
  }
  return 0;
}
