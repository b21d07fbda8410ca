// The two ways text::isValidUtf8 (utf8.h) checks a text, for the tests that hold each against the
// obvious decoding. Callers use text::isValidUtf8, which picks the vector way when the processor
// has it. Tested by tests/text/utf8_validation_test.cpp.
#pragma once

#include <string_view>

namespace text {

// A deterministic automaton over the bytes: one table look-up and one shift per byte. Any
// processor.
bool isValidUtf8Portable(std::string_view text);

// True when this build and this processor can run isValidUtf8Vector (x86-64 with AVX2).
bool vectorUtf8ValidationAvailable();

// 32 bytes at a time with AVX2. Only when vectorUtf8ValidationAvailable().
bool isValidUtf8Vector(std::string_view text);

}  // namespace text
