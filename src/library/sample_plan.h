// Where the sample of a novel file lies in it, by the file's size alone. A file of at most
// wholeFileLimit bytes is read whole. A larger one is sampled: its head (320000 bytes at offset
// 0), middle (220000 bytes at size / 2 - 120000) and tail (160000 bytes at size - 160000), joined
// by the middle and tail markers and cut to sampleLimit bytes, so that the last 40 bytes of such
// a file never reach the sample. The pieces are placed apart from each other: just above the
// limit the middle piece starts inside the head piece.
//
// Every reader of samples places its reads by this plan: the scan's (sample_bytes.h) and the
// tests' reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/sample_markers.h"

namespace library {

inline constexpr std::int64_t wholeFileLimit = 700000;
inline constexpr std::size_t sampleLimit = 700000;
inline constexpr std::int64_t headPieceLength = 320000;
inline constexpr std::int64_t middlePieceLength = 220000;
inline constexpr std::int64_t middlePieceStartBeforeHalf = 120000;
inline constexpr std::int64_t tailPieceLength = 160000;
inline constexpr std::string_view middleMarker = text::middleSampleMarker;
inline constexpr std::string_view tailMarker = text::tailSampleMarker;

// Room for the pieces of any plan side by side, each at its own place (SamplePiece::At).
inline constexpr std::size_t sampleRoom = headPieceLength + middlePieceLength + tailPieceLength;
static_assert(sampleRoom >= wholeFileLimit);

// One positioned read: up to Length bytes at Offset of the file (an offset below 0 reads at 0),
// into the place At bytes from the start of a buffer of sampleRoom bytes.
struct SamplePiece {
  std::int64_t Offset = 0;
  std::size_t Length = 0;
  std::size_t At = 0;
};

// The reads of a sample: one piece (the whole file, never more than wholeFileLimit bytes even if
// it has grown since its size was taken) or three (head, middle, tail).
struct SamplePlan {
  std::size_t Count = 0;
  SamplePiece Pieces[3];

  bool sampled() const { return Count == 3; }
};

// The plan for a file of this size (as the file system reported it just before).
SamplePlan planSample(std::int64_t size);

// Of a sampled file whose head and middle pieces gave `head` and `middle` bytes: how many of the
// `tail` bytes that the tail piece gave stay in the sample, once the joined sample (head, middle
// marker, middle, tail marker, tail) is cut to sampleLimit bytes. Only the tail can reach the cut.
std::size_t keptTailLength(std::size_t head, std::size_t middle, std::size_t tail);

// The bytes of a UTF-8 byte-order mark (EF BB BF) at the start of the first piece: 3 or 0. It is
// dropped before the encoding is decided; no other mark is recognised (the GB18030 mark decodes
// to U+FEFF, a UTF-16 file is simply not UTF-8).
std::size_t byteOrderMarkLength(std::string_view firstPiece);

}  // namespace library
