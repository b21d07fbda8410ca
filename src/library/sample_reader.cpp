// The fast path of a scan's reading. What the plain reading does over the whole sample (decode
// it into a new text, then normalise that: the tests' referenceReadTextSample, then normalizeText)
// is done here in buffers kept from file to file, touching of each sample only what the analysis
// reads:
// - Reading (sample_bytes.h): a whole file with one open and one read, a larger one with one open
//   and three positioned reads, into one buffer; the head is read first, and when it is not
//   UTF-8 and decodes to the whole normalised text, the middle and tail are not read at all.
// - The encoding decision is made on the whole sample (isUtf8Sample, sample_encoding.h), each
//   piece tested once: the head first, the middle and tail only after a head that passes (a head
//   that fails decides alone). Past the decision the text is known to be valid UTF-8, tested or
//   decoded, and the title's cut counts its code points without testing it again.
// - A UTF-8 sample is the text: its pieces and the markers go to the normaliser as they lie.
// - A GB18030 sample is decoded in parts (decodeGb18030Part), each part sized by the code points
//   the normaliser still takes, and decoding stops once it is full.
// - The normaliser (text_normalizer.h) collapses the whitespace by hand, writing the code points
//   for the keyword matcher as it goes, and stops at normalizedTextLimit code points; the title
//   text is the start of the decoded text.
// Guarantee: titleText() and normalizedText() equal firstRunes(sample, 2000) and
// normalizeText(sample) of the plain reading's decoded sample, and a failure is the plain
// reading's: held to it by its test on files of every kind, and end to end by
// tests/e2e/test_scan_golden.py, which holds whole scans to answers recorded before this reader.
#include "library/sample_reader.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "library/gb18030_decoder.h"
#include "library/sample_encoding.h"
#include "library/sample_plan.h"
#include "library/text_normalizer.h"
#include "library/title.h"
#include "text/utf8.h"

namespace library {
namespace {

// Decoding a GB18030 piece goes in parts of at least this many bytes.
constexpr std::size_t smallestDecodedPart = 8192;

// The first n code points of the text made of the parts (valid UTF-8 each), as a view into the
// first part when it holds them all, or else copied into `joined`.
std::string_view firstCodePoints(std::span<const std::string_view> parts, std::size_t n,
                                 std::string& joined) {
  const std::size_t inFirst = text::byteOffsetOfCodePointInValidText(parts[0], n);
  if (inFirst < parts[0].size() || parts.size() == 1) return parts[0].substr(0, inFirst);
  joined.clear();
  for (std::string_view part : parts) {
    const std::string_view taken = part.substr(0, text::byteOffsetOfCodePointInValidText(part, n));
    joined.append(taken);
    n -= text::countCodePointsInValidText(taken);
    if (n == 0) break;
  }
  return joined;
}

}  // namespace

SampleReader::SampleReader()
    : normalized_(4 * normalizedTextLimit + TextNormalizer::slack, '\0'),
      normalizedUnits_(normalizedTextLimit) {}

const core::Status& SampleReader::read(const std::string& path) {
  bytes_.readHead(path);
  if (!bytes_.hasRestToRead()) return decode(bytes_);  // a whole file, or one that failed
  // The head of a sampled file is tested first, and that test is the decision's first step: a
  // head that is not UTF-8 makes the whole sample GB18030, and the head of a novel (320000
  // bytes) mostly holds the analysed text's code points by itself: then the middle and tail
  // would change nothing, and are not read. A head that is UTF-8 is not tested again.
  const bool headIsUtf8 = isUtf8Piece(bytes_.pieces()[0]);
  if (!headIsUtf8 && decodeGb18030(bytes_.pieces())) {
    bytes_.leaveRestUnread();
    return bytes_.status();
  }
  bytes_.readRest();
  if (headIsUtf8 && isUtf8Sample(bytes_.pieces(), 1)) {
    decodeUtf8(bytes_.pieces());
  } else {
    decodeGb18030(bytes_.pieces());
  }
  return bytes_.status();
}

void SampleReader::fail(core::Status failure) {
  bytes_.fail(std::move(failure));
  titleText_ = normalizedText_ = {};
  normalizedUnits_.clear();
}

const core::Status& SampleReader::decode(const SampleBytes& sample) {
  titleText_ = normalizedText_ = {};
  normalizedUnits_.clear();
  if (sample.status()) decode(sample.pieces());
  return sample.status();
}

void SampleReader::decode(std::span<const std::string_view> pieces) {
  titleText_ = normalizedText_ = {};
  if (isUtf8Sample(pieces)) {
    decodeUtf8(pieces);
  } else {
    decodeGb18030(pieces);
  }
}

TextNormalizer SampleReader::normalizerOfText() {
  return TextNormalizer(normalized_.data(), normalizedUnits_.unitsRoom(normalizedTextLimit),
                        normalizedTextLimit);
}

void SampleReader::keepNormalized(const TextNormalizer& normalizer) {
  normalizedText_ = normalizer.text();
  normalizedUnits_.adopt(normalizedText_, normalizer.codePoints());
}

void SampleReader::decodeUtf8(std::span<const std::string_view> pieces) {
  std::string_view parts[5];
  std::size_t count = 0;
  if (pieces.size() == 1) {
    parts[count++] = pieces[0];
  } else {
    parts[count++] = cutUtf8Characters(pieces[0]);
    parts[count++] = middleMarker;
    parts[count++] = cutUtf8Characters(pieces[1]);
    parts[count++] = tailMarker;
    parts[count++] = cutUtf8Characters(pieces[2]);
  }
  TextNormalizer normalizer = normalizerOfText();
  for (std::size_t i = 0; i < count; ++i) {
    if (!normalizer.append(parts[i])) break;
  }
  keepNormalized(normalizer);
  titleText_ = firstCodePoints(std::span(parts, count), titleSampleCodePoints, title_);
}

bool SampleReader::decodeGb18030(std::span<const std::string_view> pieces) {
  TextNormalizer normalizer = normalizerOfText();
  // decoded_ keeps the start of the text until it holds the title's code points; after that each
  // part is decoded after that start, over the part before, since the normaliser has copied it.
  // So the buffer stays near the size of one part however much whitespace the normaliser drops.
  std::size_t keptSize = 0;  // bytes at the start of decoded_ that are kept
  std::size_t keptCodePoints = 0;
  bool titleKept = false;
  auto decodeInto = [&](std::size_t room, auto&& write) {
    if (decoded_.size() < keptSize + room) {
      decoded_.resize(std::max(keptSize + room, 2 * decoded_.size()));
    }
    char* const start = decoded_.data() + keptSize;
    const std::string_view part(start, write(start) - start);
    normalizer.append(part);
    if (!titleKept) {  // counted only as far as the title reads: a part is long
      keptSize += part.size();
      const std::size_t wanted = titleSampleCodePoints - keptCodePoints;
      if (text::byteOffsetOfCodePointInValidText(part, wanted) < part.size()) {
        titleKept = true;
      } else {
        keptCodePoints += text::countCodePointsInValidText(part);  // at most `wanted`
        titleKept = keptCodePoints >= titleSampleCodePoints;
      }
    }
  };
  const std::string_view markers[] = {middleMarker, tailMarker};
  for (std::size_t k = 0; k < pieces.size() && !normalizer.full(); ++k) {
    if (k > 0) {  // each piece is decoded on its own, the markers standing between them as text
      const std::string_view marker = markers[k - 1];
      decodeInto(marker.size(), [&](char* out) {
        std::memcpy(out, marker.data(), marker.size());
        return out + marker.size();
      });
    }
    const std::string_view piece = pieces[k];
    std::size_t position = 0;
    while (position < piece.size() && !normalizer.full()) {
      // Two bytes a code point, as Chinese text takes; more parts follow where it takes fewer.
      const std::size_t wanted = 2 * (normalizedTextLimit - normalizer.codePoints());
      const std::size_t until =
          std::min(piece.size(), position + std::max(wanted, smallestDecodedPart));
      decodeInto(gb18030PartRoom(position, until),
                 [&](char* out) { return decodeGb18030Part(piece, position, until, out); });
    }
  }
  keepNormalized(normalizer);
  const std::string_view kept(decoded_.data(), keptSize);
  titleText_ = firstCodePoints(std::span(&kept, 1), titleSampleCodePoints, title_);
  return normalizer.full();
}

}  // namespace library
