// The automaton is Aho and Corasick's ("Efficient string matching", CACM 1975): a trie of the
// distinct keywords, each state's failure link pointing to the longest proper suffix of its path
// that is also a trie path, and each state's output the keywords that end there, its own and those
// of its failure chain. Completing every missing transition through the failure links makes it a
// DFA, so the scan reads each byte once with one table look-up; a state that ends keywords then
// costs one step per keyword it ends. Counting without overlap needs, per keyword, only the end of
// its last counted occurrence: occurrences of one keyword are reported in order of their ends.
//
// The prefix ends are found in the same pass: while a prefix is still open the scan steps code
// point by code point (text::decodeRune), and when the code points seen reach a prefix's length
// the counts so far are that prefix's counts, since every occurrence that ends within it has been
// reported by then.
#include "analysis/keyword_matcher.h"

#include <algorithm>
#include <deque>
#include <map>
#include <stdexcept>

#include "analysis/keyword_tables.h"
#include "text/utf8.h"

namespace analysis {

KeywordMatcher::KeywordMatcher(std::span<const std::string_view> keywords,
                               std::span<const size_t> prefixCodePoints)
    : prefixCodePoints_(prefixCodePoints.begin(), prefixCodePoints.end()) {
  if (!std::is_sorted(prefixCodePoints_.begin(), prefixCodePoints_.end())) {
    throw std::invalid_argument("keyword matcher: prefixes must be ascending");
  }

  // The distinct keywords.
  std::map<std::string_view, uint16_t> patternIndex;
  std::vector<std::string_view> patterns;
  for (std::string_view keyword : keywords) {
    if (keyword.empty()) throw std::invalid_argument("keyword matcher: empty keyword");
    auto [at, added] = patternIndex.try_emplace(keyword, static_cast<uint16_t>(patterns.size()));
    if (added) {
      patterns.push_back(keyword);
      patternLength_.push_back(keyword.size());
    }
    patternOf_.push_back(at->second);
  }

  // The trie, with all 256 transitions per state while building (-1: none yet).
  std::vector<std::array<int32_t, 256>> go(1);
  go[0].fill(-1);
  std::vector<std::vector<uint16_t>> ends(1);
  for (uint16_t pattern = 0; pattern < patterns.size(); ++pattern) {
    int32_t state = 0;
    for (char c : patterns[pattern]) {
      const auto byte = static_cast<unsigned char>(c);
      if (go[state][byte] < 0) {
        go[state][byte] = static_cast<int32_t>(go.size());
        go.emplace_back().fill(-1);
        ends.emplace_back();
      }
      state = go[state][byte];
    }
    ends[state].push_back(pattern);
  }
  if (go.size() > UINT16_MAX) throw std::length_error("keyword matcher: too many keyword bytes");

  // Failure links and outputs in breadth-first order, which completes each state's transitions
  // after those of its failure state (a shallower one).
  std::vector<int32_t> fail(go.size(), 0);
  std::vector<int32_t> order;  // breadth-first
  std::deque<int32_t> queue{0};
  while (!queue.empty()) {
    const int32_t state = queue.front();
    queue.pop_front();
    order.push_back(state);
    for (int byte = 0; byte < 256; ++byte) {
      const int32_t child = go[state][byte];
      const int32_t fallback = state == 0 ? 0 : go[fail[state]][byte];
      if (child < 0) {
        go[state][byte] = fallback;
        continue;
      }
      fail[child] = fallback;
      ends[child].insert(ends[child].end(), ends[fallback].begin(), ends[fallback].end());
      queue.push_back(child);
    }
  }

  // Byte classes: one per byte that occurs in a keyword, class 0 for all others.
  std::vector<unsigned char> classByte{0};  // a representative byte of each class
  for (std::string_view pattern : patterns) {
    for (char c : pattern) {
      const auto byte = static_cast<unsigned char>(c);
      if (byteClass_[byte] == 0) {
        if (classByte.size() > UINT8_MAX) throw std::length_error("keyword matcher: too many bytes");
        byteClass_[byte] = static_cast<uint8_t>(classByte.size());
        classByte.push_back(byte);
      }
    }
  }
  classCount_ = classByte.size();

  // Renumber: the states that end no keyword first (the root stays 0), then those that do.
  std::vector<uint16_t> number(go.size());
  std::vector<int32_t> byNumber;
  for (bool outputs : {false, true}) {
    if (outputs) firstOutputState_ = static_cast<uint16_t>(byNumber.size());
    for (int32_t state : order) {
      if (ends[state].empty() == outputs) continue;
      number[state] = static_cast<uint16_t>(byNumber.size());
      byNumber.push_back(state);
    }
  }

  next_.assign(go.size() * classCount_, 0);  // class 0 leads back to the root
  for (size_t state = 0; state < byNumber.size(); ++state) {
    for (size_t byteClass = 1; byteClass < classCount_; ++byteClass) {
      next_[state * classCount_ + byteClass] = number[go[byNumber[state]][classByte[byteClass]]];
    }
  }
  for (size_t state = firstOutputState_; state < byNumber.size(); ++state) {
    outputBegin_.push_back(static_cast<uint32_t>(outputs_.size()));
    const auto& patternsEnding = ends[byNumber[state]];
    outputs_.insert(outputs_.end(), patternsEnding.begin(), patternsEnding.end());
  }
  outputBegin_.push_back(static_cast<uint32_t>(outputs_.size()));
}

void KeywordMatcher::scan(std::string_view text, KeywordScan& out, ScanEnd end) const {
  const size_t patterns = patternLength_.size();
  const size_t prefixes = prefixCodePoints_.size();
  out.matcher_ = this;
  out.patterns_ = patterns;
  out.prefixes_ = prefixes;
  out.cells_.assign((prefixes + 3) * patterns, 0);
  size_t* const counts = out.cells_.data() + prefixes * patterns;
  size_t* const first = counts + patterns;
  size_t* const lastEnd = first + patterns;
  std::fill(first, first + patterns, KeywordScan::npos);

  // The hot loop reads only locals: the counts are written through pointers, which would otherwise
  // oblige the compiler to reload the members after every match.
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  const uint8_t* const byteClass = byteClass_.data();
  const uint16_t* const next = next_.data();
  const size_t classes = classCount_;
  const uint32_t firstOutput = firstOutputState_;
  uint32_t state = 0;
  auto step = [&](size_t i) {
    state = next[state * classes + byteClass[bytes[i]]];
    if (state < firstOutput) return;
    const size_t matchEnd = i + 1;
    const uint32_t output = state - firstOutput;
    for (uint32_t k = outputBegin_[output]; k < outputBegin_[output + 1]; ++k) {
      const uint16_t pattern = outputs_[k];
      const size_t start = matchEnd - patternLength_[pattern];
      if (start < lastEnd[pattern]) continue;  // overlaps the last one counted
      if (counts[pattern]++ == 0) first[pattern] = start;
      lastEnd[pattern] = matchEnd;
    }
  };

  size_t i = 0;
  size_t codePoints = 0;  // the code points before byte i
  for (size_t prefix = 0; prefix < prefixes;) {
    if (i == text.size() || codePoints == prefixCodePoints_[prefix]) {
      std::copy(counts, counts + patterns, out.cells_.data() + prefix * patterns);
      ++prefix;
      continue;
    }
    const size_t runeEnd = i + (bytes[i] < 0x80 ? 1 : text::decodeRune(text, i).length);
    for (; i < runeEnd; ++i) step(i);
    ++codePoints;
  }
  if (end == ScanEnd::lastPrefix) return;
  for (; i < text.size(); ++i) step(i);
}

namespace {

constexpr std::array<size_t, 2> tablePrefixes = {scenarioTextCut, genreTextCut};
static_assert(tablePrefixes[scenarioPrefix] == scenarioTextCut);
static_assert(tablePrefixes[genrePrefix] == genreTextCut);

}  // namespace

const KeywordMatcher& tableKeywordMatcher() {
  static const KeywordMatcher matcher(tableKeywords, tablePrefixes);
  return matcher;
}

namespace {

// Builds the table matcher while the program starts, beside the compiled patterns, so that no
// request waits for it. An initialiser elsewhere that calls it first gets it built then instead.
[[maybe_unused]] const KeywordMatcher& builtAtStartUp = tableKeywordMatcher();

}  // namespace

}  // namespace analysis
