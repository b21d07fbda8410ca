// The whitespace collapse by hand rather than by a regular expression over the whole sample: one
// pass that stops at the limit, so that of a 700000-byte sample only the part the analysis reads
// is touched. The bytes before the next byte below 0x21 (every whitespace byte is one) hold no
// whitespace and are copied as they are, many a step, and their code points written as units for
// the keyword matcher in the same pass (text::kernels::copyPlainStretch); each byte below 0x21 is
// a code point of its own and goes through the byte loop.
// Guarantee: the same text as replacing every match of text::whitespaceRun by one space and then
// taking text::firstRunes(limit), and its code points as text::kernels::toCodeUnits gives them.
// Its test holds it to exactly that (referenceNormalizeText) on random texts in random pieces.
#include "library/text_normalizer.h"

#include <algorithm>
#include <limits>
#include <string>

#include "text/byte_kernels.h"
#include "text/utf8.h"
#include "text/utf8_validation.h"
#include "text/white_space.h"

namespace library {

bool TextNormalizer::append(std::string_view piece) {
  if (full_) return false;
  // Locals, not members, in the loop: the output is written through a char pointer, which may
  // alias anything, and would make the compiler store and reload the members at every byte.
  const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
  const std::size_t size = piece.size();
  char* const out = out_;
  char16_t* const units = units_;
  const std::size_t limit = limit_;
  std::size_t written = size_;
  std::size_t codePoints = codePoints_;
  bool inRun = inRun_;
  std::size_t i = 0;
  while (i < size) {
    if (bytes[i] > 0x20) {  // a plain stretch begins: the kernel copies it
      const text::kernels::PlainCopy plain = text::kernels::copyPlainStretch(
          piece.substr(i), out + written, units + codePoints, limit - codePoints);
      i += plain.Bytes;
      written += plain.Bytes;
      codePoints += plain.CodePoints;
      if (plain.Bytes > 0) inRun = false;
      // The kernel stops at the end, at a byte below 0x21, or at the limit.
      if (i == size || bytes[i] > 0x20) break;
    }
    // A byte below 0x21: a code point of its own.
    const unsigned char byte = bytes[i++];
    if (text::isAsciiWhitespace(static_cast<char>(byte))) {
      if (inRun) continue;
      if (codePoints == limit) break;
      out[written++] = ' ';
      units[codePoints++] = u' ';
      inRun = true;
      continue;
    }
    if (codePoints == limit) break;
    out[written++] = static_cast<char>(byte);
    units[codePoints++] = static_cast<char16_t>(byte);
    inRun = false;
  }
  size_ = written;
  codePoints_ = codePoints;
  inRun_ = inRun;
  if (codePoints_ == limit_) full_ = true;
  return !full_;
}

std::string normalizeText(std::string_view text) {
  // The collapse works on valid UTF-8; an invalid text is first written as firstRunes reads it,
  // each invalid byte as U+FFFD, which changes no whitespace run.
  std::string valid;
  if (!text::isValidUtf8(text)) {
    valid = text::firstRunes(text, std::numeric_limits<std::size_t>::max());
    text = valid;
  }
  std::string out(std::min(text.size(), 4 * normalizedTextLimit) + TextNormalizer::slack, '\0');
  std::u16string units(std::min(text.size(), normalizedTextLimit) + TextNormalizer::slack, u'\0');
  TextNormalizer normalizer(out.data(), units.data(), normalizedTextLimit);
  normalizer.append(text);
  out.resize(normalizer.text().size());
  return out;
}

}  // namespace library
