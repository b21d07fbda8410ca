// The seam of processor-specific code: the byte loops that the scan runs over every sample, each
// with a version that takes many bytes a step with the processor's vector instructions and a
// portable twin that gives exactly the same answer for every input, as src/platform/ is the seam
// of the operating system:
// - byte_kernels_portable.cpp: the twins, a byte (or eight) a step. Compiled in every build.
// - byte_kernels_x86_64.cpp: x86-64 builds. SSE2, which every x86-64 processor has, for the lead
//   count; AVX2 for the validation, the code units, the plain stretch and the UTF-8 length of code
//   units where the processor has it, chosen once at run time.
// - byte_kernels_generic.cpp: builds for every other processor: the twins.
// CMake picks one of the last two (src/text/CMakeLists.txt); nothing else in the product names an
// instruction set. Its test, and for the validation tests/text/utf8_validation_test.cpp too, run
// this processor's kernels and their twins on the same tables and random texts.
#pragma once

#include <cstddef>
#include <string_view>

namespace text::kernels {

// The first n code points of a text, counted as valid UTF-8 counts them: one per byte that is not
// a continuation byte (80-BF). Offset: just after them, before the next such byte (or the end);
// Count: n, or fewer when the text ends first. For a valid text this is the division of
// text::decodeCodePoint; callers check validity themselves.
struct LeadCount {
  std::size_t Offset;
  std::size_t Count;
};

// Of a text's start, what copyPlainStretch copied: its bytes and their code points.
struct PlainCopy {
  std::size_t Bytes;
  std::size_t CodePoints;
};

// copyPlainStretch may write this many bytes, and this many units, past those it copies.
inline constexpr std::size_t plainCopySlack = 32;

// Each of these is this processor's way (see above); the twins of the same names follow.

LeadCount leadsUpTo(std::string_view text, std::size_t n);

// Copies to `out` the bytes at the start of `text` that come before its first byte below 0x21
// (every ASCII whitespace byte is one), at most `room` code points of them: the plain stretch that
// a whitespace collapse keeps as it is; and writes each of those code points to `units` as
// toCodeUnits does. `text` must be valid UTF-8 (isValidUtf8). May write up to plainCopySlack
// bytes and units past those it copies.
PlainCopy copyPlainStretch(std::string_view text, char* out, char16_t* units, std::size_t room);

// True when the whole text is strict UTF-8 (RFC 3629), by the rule of text::decodeCodePoint.
bool isValidUtf8(std::string_view text);

// Writes each code point of `text`, which must be valid UTF-8 (isValidUtf8), to `out` as one
// 16-bit unit: the code point itself up to U+FFFF, and unitAboveFFFF for each above. Returns the
// number of units written, the text's code points. `out` has room for text.size() +
// codeUnitSlack units: the kernel may write that many units past those it returns.
std::size_t toCodeUnits(std::string_view text, char16_t* out);
inline constexpr char16_t unitAboveFFFF = 0xD800;  // a surrogate: no valid UTF-8 encodes one
inline constexpr std::size_t codeUnitSlack = 8;

// The bytes of the UTF-8 that code units written by toCodeUnits stand for: 1 to 4 a unit.
std::size_t utf8Length(std::u16string_view units);

// The instructions this processor's kernels use, such as "SSE2, AVX2", or "portable".
const char* instructionSet();

namespace portable {

LeadCount leadsUpTo(std::string_view text, std::size_t n);
PlainCopy copyPlainStretch(std::string_view text, char* out, char16_t* units, std::size_t room);
bool isValidUtf8(std::string_view text);
std::size_t toCodeUnits(std::string_view text, char16_t* out);
std::size_t utf8Length(std::u16string_view units);

}  // namespace portable
}  // namespace text::kernels
