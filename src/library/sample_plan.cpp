/*
 * Works out from a file's size where to read, and from the bytes read how much to keep.
 */
#include "library/sample_plan.h"

#include <algorithm>

namespace library {

// The head, the middle and both markers always fit below the cut: only the tail is ever cut.
static_assert(headPieceLength + middleMarker.size() + middlePieceLength + tailMarker.size() <
              sampleLimit);

SamplePlan planSample(std::int64_t size) {
  SamplePlan plan;
  if (size <= wholeFileLimit) {
    plan.Count = 1;
    plan.Pieces[0] = {0, static_cast<std::size_t>(wholeFileLimit), 0};
    return plan;
  }
  plan.Count = 3;
  plan.Pieces[0] = {0, headPieceLength, 0};
  // At 700001 bytes this starts at 230000, inside the head; from 880000 bytes on the two no longer
  // overlap.
  plan.Pieces[1] = {size / 2 - middlePieceStartBeforeHalf, middlePieceLength, headPieceLength};
  plan.Pieces[2] = {size - tailPieceLength, tailPieceLength, headPieceLength + middlePieceLength};
  return plan;
}

std::size_t keptTailLength(std::size_t head, std::size_t middle, std::size_t tail) {
  const std::size_t beforeTail = head + middleMarker.size() + middle + tailMarker.size();
  // The subtraction cannot wrap while head and middle stay within their piece lengths, as the
  // static_assert shows; full pieces keep 159960 tail bytes.
  return std::min(tail, sampleLimit - beforeTail);
}

std::size_t byteOrderMarkLength(std::string_view firstPiece) {
  constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";
  return firstPiece.starts_with(utf8ByteOrderMark) ? utf8ByteOrderMark.size() : 0;
}

}  // namespace library
