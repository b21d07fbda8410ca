// Whether a text is valid UTF-8, by the rule of text::decodeRune (utf8.h): strict RFC 3629 (no
// overlong forms, no surrogates, nothing above U+10FFFF). Callers use isValidUtf8; the two ways
// it can take are declared too, for the tests that hold each against the obvious decoding.
// Tested by tests/text/utf8_validation_test.cpp.
#pragma once

#include <string_view>

namespace text {

// True when the whole text is valid UTF-8. 32 bytes a step where the processor has AVX2.
bool isValidUtf8(std::string_view text);

// A deterministic automaton over the bytes: one table look-up and one shift per byte. Any
// processor.
bool isValidUtf8Portable(std::string_view text);

// True when this build and this processor can run isValidUtf8Vector (x86-64 with AVX2).
bool vectorUtf8ValidationAvailable();

// 32 bytes at a time with AVX2. Only when vectorUtf8ValidationAvailable().
bool isValidUtf8Vector(std::string_view text);

}  // namespace text
