// Whether a downloaded package was signed by a key this program trusts, for this program and as
// a newer version. The signature is a minisign signature file, so that a release is signed with
// the minisign tool and anyone can check it with `minisign -V`:
//
//   untrusted comment: <anything>
//   base64( algorithm "Ed" or "ED" (2 bytes) | key id (8) | Ed25519 signature (64) )
//   trusted comment: <text>
//   base64( Ed25519 signature (64) of: the signature above (64) | <text> )
//
// "Ed" signs the package itself (minisign's legacy form), "ED" its BLAKE2b-512 hash (the form
// minisign writes by default). The trusted comment names what was signed, as tab- or
// space-separated name:value fields: "file:<package file name>" and "version:<version>" are
// required, others (minisign's "timestamp:") are ignored. Every piece of cryptography is
// libsodium's.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"

namespace update {

// A minisign public key: the base64 line of a ".pub" file decodes to "Ed", the key id and the
// Ed25519 key.
struct PublicKey {
  std::array<unsigned char, 8> KeyId{};
  std::array<unsigned char, 32> Key{};
};

// The keys of a comma-separated list of base64 lines (white space around each is ignored; an
// empty list is no keys). Fails with "更新签名公钥无法读取：<entry>" for an entry that is not one.
core::Expected<std::vector<PublicKey>> parsePublicKeys(std::string_view list);

// A key id as minisign prints it: the id read as a little-endian number, in upper-case hex
// digits without leading zeros.
std::string keyIdText(const std::array<unsigned char, 8>& keyId);

enum class SignedData {
  Package,      // "Ed": the signature is over the package's bytes
  PackageHash,  // "ED": over the BLAKE2b-512 hash of the package
};

// A signature file's contents.
struct PackageSignature {
  SignedData Signs = SignedData::PackageHash;
  std::array<unsigned char, 8> KeyId{};
  std::array<unsigned char, 64> Signature{};
  std::string TrustedComment;  // the text after "trusted comment: "
  std::array<unsigned char, 64> GlobalSignature{};
};

// Reads a signature file (lines end in "\n" or "\r\n"; the last may lack its end; blank lines
// after the fourth are allowed). Fails with "更新包签名格式不正确：<what>".
core::Expected<PackageSignature> parsePackageSignature(std::string_view text);

// What a trusted comment says was signed.
struct SignedRelease {
  std::string File;
  std::string Version;
};

// The file and version fields of a trusted comment. Fails with
// "更新包签名的可信注释缺少 <name> 字段" or "更新包签名的可信注释重复了 <name> 字段".
core::Expected<SignedRelease> parseTrustedComment(std::string_view comment);

// What the package must be: the file this program downloads for its own system, of a version
// byte-wise greater than its own (the update endpoint's comparison).
struct ExpectedPackage {
  std::string FileName;
  std::string NewerThan;
};

// Checks the signature file's text against the package at `packagePath`, in this order, each
// refusal with its own message:
//   the file's format                       (parsePackageSignature's message)
//   its key id among `keys`                 "更新包签名所用的密钥不受信任：<key id>"
//   the global signature over the comment   "更新包签名无效：签名与可信注释不符"
//   the comment's fields                    (parseTrustedComment's message)
//   the file name                           "更新包签名属于另一个文件：<file>，应为 <expected>"
//   the version                             "更新包签名的版本 <version> 不比当前版本 <own> 新"
//   the signature over the package          "更新包与签名不符：文件已损坏或被改动"
// The package is read only for the last step, once the comment is known to come from a trusted
// key; it is read whole into memory for the legacy form, streamed for the hashed one. A package
// that cannot be read fails with the file system's message. Returns what the signature vouches
// for once every check has passed.
core::Expected<SignedRelease> checkPackageSignature(std::string_view signatureText,
                                                    const std::string& packagePath,
                                                    const std::vector<PublicKey>& keys,
                                                    const ExpectedPackage& expected);

}  // namespace update
