// The automaton is Aho and Corasick's ("Efficient string matching", CACM 1975): a trie of the
// distinct keywords, each state's failure link pointing to the longest proper suffix of its path
// that is also a trie path, and each state's output the keywords that end there, its own and those
// of its failure chain. Completing every missing transition through the failure links makes it a
// DFA, so the scan reads each byte once with one table look-up (a state is stored as the offset of
// its row, so a step is an addition and a load).
//
// Speed: one pass of such a DFA is a chain of dependent loads, one per byte, and waits on each. So
// a text of 4096 bytes or more is cut into eight stretches read by eight passes in step, whose
// loads overlap. Each pass starts at its stretch in the root state and reads on, into the next
// stretch, as many bytes as the longest keyword has less one. A match that ends at or after that
// point of a stretch began within it, where its pass has the right state (the automaton's state
// after any text holds every keyword that ends there, once the text read covers the keyword); a
// match that ends before it may have begun in the stretch before, and that stretch's pass, which
// reads on to there, reports it. A pass writes an end wherever it is in a state that ends
// keywords, and ends are kept only where its pass reports them.
//
// Counting, after the passes, over the ends in text order (pass after pass): without overlap it
// needs, per keyword, only the end of its last counted occurrence, since occurrences of one
// keyword come in order of their ends; a prefix's counts are the counts before the first end past
// the prefix, whose end in bytes text::byteOffsetOfCodePoint finds beforehand.
//
// Guarantee: the numbers of counting each keyword by itself with repeated find. Tested by
// tests/analysis/keyword_matcher_test.cpp: against separate counting on random texts, short and
// long, and with keywords at every offset around the borders of the stretches.
#include "analysis/keyword_matcher.h"

#include <algorithm>
#include <deque>
#include <map>
#include <stdexcept>

#include "analysis/keyword_tables.h"
#include "text/utf8.h"

namespace analysis {

namespace {

// The distinct keywords, each once, in order of first appearance, and the pattern of each keyword
// id. Throws std::invalid_argument on an empty keyword.
struct DistinctKeywords {
  std::vector<std::string_view> Patterns;
  std::vector<uint16_t> PatternOf;  // keyword id -> pattern
};

DistinctKeywords findDistinctKeywords(std::span<const std::string_view> keywords) {
  DistinctKeywords distinct;
  std::map<std::string_view, uint16_t> patternIndex;
  for (std::string_view keyword : keywords) {
    if (keyword.empty()) throw std::invalid_argument("keyword matcher: empty keyword");
    auto [at, added] =
        patternIndex.try_emplace(keyword, static_cast<uint16_t>(distinct.Patterns.size()));
    if (added) distinct.Patterns.push_back(keyword);
    distinct.PatternOf.push_back(at->second);
  }
  return distinct;
}

// The automaton while it is built: all 256 transitions per state (-1: none yet), and the
// patterns each state ends.
struct BuildingAutomaton {
  std::vector<std::array<int32_t, 256>> Go;
  std::vector<std::vector<uint16_t>> Ends;
};

// The trie of the patterns: each state ends the patterns whose path it is. Throws
// std::length_error when the states would not fit the 16-bit numbers of the tables.
BuildingAutomaton buildTrie(const std::vector<std::string_view>& patterns) {
  BuildingAutomaton trie;
  trie.Go.resize(1);
  trie.Go[0].fill(-1);
  trie.Ends.resize(1);
  for (uint16_t pattern = 0; pattern < patterns.size(); ++pattern) {
    int32_t state = 0;
    for (char c : patterns[pattern]) {
      const auto byte = static_cast<unsigned char>(c);
      if (trie.Go[state][byte] < 0) {
        trie.Go[state][byte] = static_cast<int32_t>(trie.Go.size());
        trie.Go.emplace_back().fill(-1);
        trie.Ends.emplace_back();
      }
      state = trie.Go[state][byte];
    }
    trie.Ends[state].push_back(pattern);
  }
  if (trie.Go.size() > UINT16_MAX) {
    throw std::length_error("keyword matcher: too many keyword bytes");
  }
  return trie;
}

// Turns the trie into the DFA: follows the failure links in breadth-first order, which completes
// each state's transitions after those of its failure state (a shallower one), and adds the
// failure state's outputs to each state's own. Returns the states in that order.
std::vector<int32_t> completeThroughFailureLinks(BuildingAutomaton& automaton) {
  auto& go = automaton.Go;
  auto& ends = automaton.Ends;
  std::vector<int32_t> fail(go.size(), 0);
  std::vector<int32_t> order;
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
  return order;
}

// The columns of the table: one class per byte that occurs in a pattern, class 0 for all others.
struct ByteClasses {
  std::array<uint8_t, 256> ClassOf{};
  std::vector<unsigned char> Representative{0};  // a byte of each class
};

ByteClasses classifyBytes(const std::vector<std::string_view>& patterns) {
  ByteClasses classes;
  for (std::string_view pattern : patterns) {
    for (char c : pattern) {
      const auto byte = static_cast<unsigned char>(c);
      if (classes.ClassOf[byte] == 0) {
        if (classes.Representative.size() > UINT8_MAX) {
          throw std::length_error("keyword matcher: too many bytes");
        }
        classes.ClassOf[byte] = static_cast<uint8_t>(classes.Representative.size());
        classes.Representative.push_back(byte);
      }
    }
  }
  return classes;
}

// The final numbers of the states: first those that end no keyword (the root stays 0), then
// those that do, each group in breadth-first order.
struct StateNumbers {
  std::vector<uint16_t> NumberOf;  // building state -> final number
  std::vector<int32_t> StateOf;    // final number -> building state
  uint16_t FirstOutput = 0;
};

StateNumbers numberOutputStatesLast(const BuildingAutomaton& automaton,
                                    const std::vector<int32_t>& order) {
  StateNumbers numbers;
  numbers.NumberOf.resize(automaton.Go.size());
  for (bool outputs : {false, true}) {
    if (outputs) numbers.FirstOutput = static_cast<uint16_t>(numbers.StateOf.size());
    for (int32_t state : order) {
      if (automaton.Ends[state].empty() == outputs) continue;
      numbers.NumberOf[state] = static_cast<uint16_t>(numbers.StateOf.size());
      numbers.StateOf.push_back(state);
    }
  }
  return numbers;
}

// The transitions by final state number and byte class, each as the row of its target:
// [row + class] -> row, where the row of state s is s * classByte.size(). Class 0 leads to the
// root.
std::vector<uint32_t> transitionTable(const BuildingAutomaton& automaton,
                                      const StateNumbers& numbers,
                                      const std::vector<unsigned char>& classByte) {
  const size_t classCount = classByte.size();
  std::vector<uint32_t> next(automaton.Go.size() * classCount, 0);
  for (size_t state = 0; state < numbers.StateOf.size(); ++state) {
    const auto& go = automaton.Go[numbers.StateOf[state]];
    for (size_t byteClass = 1; byteClass < classCount; ++byteClass) {
      const size_t target = numbers.NumberOf[go[classByte[byteClass]]];
      next[state * classCount + byteClass] = static_cast<uint32_t>(target * classCount);
    }
  }
  return next;
}

// The patterns each output state ends, one list after another into `outputs`; returns where each
// state's list begins, [state - firstOutput], with one more entry for the end of the last.
std::vector<uint32_t> outputLists(const BuildingAutomaton& automaton, const StateNumbers& numbers,
                                  std::vector<uint16_t>& outputs) {
  std::vector<uint32_t> begin;
  for (size_t state = numbers.FirstOutput; state < numbers.StateOf.size(); ++state) {
    begin.push_back(static_cast<uint32_t>(outputs.size()));
    const auto& patternsEnding = automaton.Ends[numbers.StateOf[state]];
    outputs.insert(outputs.end(), patternsEnding.begin(), patternsEnding.end());
  }
  begin.push_back(static_cast<uint32_t>(outputs.size()));
  return begin;
}

}  // namespace

KeywordMatcher::KeywordMatcher(std::span<const std::string_view> keywords,
                               std::span<const size_t> prefixCodePoints)
    : prefixCodePoints_(prefixCodePoints.begin(), prefixCodePoints.end()) {
  if (!std::is_sorted(prefixCodePoints_.begin(), prefixCodePoints_.end())) {
    throw std::invalid_argument("keyword matcher: prefixes must be ascending");
  }

  DistinctKeywords distinct = findDistinctKeywords(keywords);
  patternOf_ = std::move(distinct.PatternOf);
  for (std::string_view pattern : distinct.Patterns) {
    patternLength_.push_back(pattern.size());
    longestPattern_ = std::max(longestPattern_, pattern.size());
  }

  BuildingAutomaton automaton = buildTrie(distinct.Patterns);
  const std::vector<int32_t> order = completeThroughFailureLinks(automaton);

  const ByteClasses classes = classifyBytes(distinct.Patterns);
  byteClass_ = classes.ClassOf;
  classCount_ = classes.Representative.size();
  // Rows are kept in 24 bits beside the match end (KeywordScan::ends_).
  if (automaton.Go.size() * classCount_ >= (size_t{1} << 24)) {
    throw std::length_error("keyword matcher: too many states");
  }
  // ceil(2^32 / classCount_): for n < 2^24 and classCount_ <= 256, n * rowDivider_ >> 32 is
  // n / classCount_ exactly (the error, n * (rowDivider_ * classCount_ - 2^32), stays below 2^32).
  rowDivider_ = ((uint64_t{1} << 32) + classCount_ - 1) / classCount_;

  const StateNumbers numbers = numberOutputStatesLast(automaton, order);
  firstOutputState_ = numbers.FirstOutput;
  next_ = transitionTable(automaton, numbers, classes.Representative);
  outputBegin_ = outputLists(automaton, numbers, outputs_);
}

void KeywordMatcher::scan(std::string_view text, KeywordScan& out, ScanEnd end) const {
  const size_t patterns = patternLength_.size();
  const size_t prefixes = prefixCodePoints_.size();
  out.matcher_ = this;
  out.patterns_ = patterns;
  out.prefixes_ = prefixes;

  // Where each prefix ends, in bytes; text::byteOffsetOfCodePoint divides the text into code points as
  // decodeCodePoint does.
  size_t prefixEnds[8];
  std::vector<size_t> manyPrefixEnds;
  size_t* ends = prefixEnds;
  if (prefixes > std::size(prefixEnds)) {
    manyPrefixEnds.resize(prefixes);
    ends = manyPrefixEnds.data();
  }
  for (size_t prefix = 0, offset = 0, codePoints = 0; prefix < prefixes; ++prefix) {
    const size_t more = prefixCodePoints_[prefix] - codePoints;
    offset += text::byteOffsetOfCodePoint(text.substr(offset), more);
    codePoints = prefixCodePoints_[prefix];
    ends[prefix] = offset;
  }
  if (end == ScanEnd::lastPrefix) text = text.substr(0, prefixes == 0 ? 0 : ends[prefixes - 1]);

  findEnds(text, out);
  countEnds(std::span<const size_t>(ends, prefixes), out);
}

namespace {

// One automaton pass over a stretch of text (see findEnds).
struct AutomatonPass {
  size_t Position;    // the next byte to read
  size_t Stop;        // where the pass ends
  uint32_t Row;       // the row of the current state
  uint64_t* Write;    // where the next end goes
};

// A pass alone over `steps` bytes. At a state that ends patterns it writes the end: (the byte
// after the match << 24) | the state's row.
void stepAlone(const unsigned char* bytes, AutomatonPass& pass, size_t steps,
               const uint32_t* next, const uint8_t* byteClass, uint32_t firstOutputRow) {
  size_t row = pass.Row;
  uint64_t* write = pass.Write;
  for (size_t i = pass.Position; i < pass.Position + steps; ++i) {
    row = next[row + byteClass[bytes[i]]];
    if (row >= firstOutputRow) [[unlikely]] *write++ = static_cast<uint64_t>(i + 1) << 24 | row;
  }
  pass.Row = static_cast<uint32_t>(row);
  pass.Position += steps;
  pass.Write = write;
}

// The eight passes together over `steps` bytes each, so that their look-ups overlap; each writes
// its ends as stepAlone does. Pass k reads at passes[0].Position + k * stretch. Registers are
// scarce: the eight states take eight, and the bytes are addressed from two moving pointers, p
// at pass 0 and q at pass 3, with the stretch scaled by 1, 2 and 4 and three stretches; the rest
// is only touched at the (rare) ends.
void stepEight(const unsigned char* bytes, AutomatonPass* passes, size_t stretch, size_t steps,
               const uint32_t* next, const uint8_t* byteClass, uint32_t firstOutputRow) {
  // 64-bit rows: the look-up's index needs no widening.
  size_t r0 = passes[0].Row, r1 = passes[1].Row, r2 = passes[2].Row, r3 = passes[3].Row;
  size_t r4 = passes[4].Row, r5 = passes[5].Row, r6 = passes[6].Row, r7 = passes[7].Row;
  const size_t start = passes[0].Position;
  const unsigned char* p = bytes + start;
  const unsigned char* q = p + 3 * stretch;
  const unsigned char* const end = p + steps;
  const size_t s = stretch, t = 3 * stretch;
  auto step = [&](size_t& row, unsigned char byte, size_t k) {
    row = next[row + byteClass[byte]];
    if (row >= firstOutputRow) [[unlikely]] {
      const size_t i = static_cast<size_t>(p - bytes) + k * stretch;
      *passes[k].Write++ = static_cast<uint64_t>(i + 1) << 24 | row;
    }
  };
  for (; p < end; ++p, ++q) {
    step(r0, p[0], 0);
    step(r1, p[s], 1);
    step(r2, p[2 * s], 2);
    step(r3, q[0], 3);
    step(r4, p[4 * s], 4);
    step(r5, q[2 * s], 5);
    step(r6, q[t], 6);
    step(r7, q[4 * s], 7);
  }
  const size_t rows[] = {r0, r1, r2, r3, r4, r5, r6, r7};
  for (size_t k = 0; k < 8; ++k) {
    passes[k].Row = static_cast<uint32_t>(rows[k]);
    passes[k].Position += steps;
  }
}

}  // namespace

void KeywordMatcher::findEnds(std::string_view text, KeywordScan& out) const {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();

  // Stretch k of the text is [k * stretch, (k + 1) * stretch), the last one to the end. Its pass
  // starts there, in the root state, and reads on longestPattern_ - 1 bytes into the next
  // stretch: a match that ends within the first longestPattern_ - 1 bytes of a stretch may have
  // begun in the one before, so the pass before reports it; every later one began within the
  // stretch, where the pass has the right state. A short text is one stretch. Each pass has room
  // for an end at every byte it reads.
  const size_t count = size < 4096 ? 1 : passes;
  const size_t stretch = (size + count - 1) / count;
  const size_t lead = longestPattern_ > 0 ? longestPattern_ - 1 : 0;
  AutomatonPass pass[passes];
  for (size_t k = 0; k < count; ++k) {
    pass[k].Position = std::min(size, k * stretch);
    out.reportFrom_[k] = k == 0 ? 0 : std::min(size, pass[k].Position + lead);
    pass[k].Stop = k + 1 == count ? size : std::min(size, (k + 1) * stretch + lead);
    pass[k].Row = 0;
    std::vector<uint64_t>& ends = out.ends_[k];
    const size_t room = pass[k].Stop - pass[k].Position;
    if (ends.size() < room) ends.resize(std::max(room, 2 * ends.size()));
    pass[k].Write = ends.data();
  }

  const uint8_t* const byteClass = byteClass_.data();
  const uint32_t* const next = next_.data();
  const uint32_t firstOutputRow = static_cast<uint32_t>(firstOutputState_ * classCount_);
  if (count == passes) {
    static_assert(passes == 8, "stepEight steps eight passes");
    size_t together = SIZE_MAX;
    for (size_t k = 0; k < passes; ++k) together = std::min(together, pass[k].Stop - pass[k].Position);
    stepEight(bytes, pass, stretch, together, next, byteClass, firstOutputRow);
  }
  for (size_t k = 0; k < count; ++k) {  // each pass to its end
    stepAlone(bytes, pass[k], pass[k].Stop - pass[k].Position, next, byteClass, firstOutputRow);
  }
  for (size_t k = 0; k < passes; ++k) {
    out.endCount_[k] = k < count ? static_cast<size_t>(pass[k].Write - out.ends_[k].data()) : 0;
  }
}

void KeywordMatcher::countEnds(std::span<const size_t> prefixEnds, KeywordScan& out) const {
  const size_t patterns = patternLength_.size();
  const size_t prefixes = prefixEnds.size();
  const uint64_t firstOutputRow = uint64_t{firstOutputState_} * classCount_;
  out.cells_.assign((prefixes + 3) * patterns, 0);
  size_t* const counts = out.cells_.data() + prefixes * patterns;
  size_t* const first = counts + patterns;
  size_t* const lastEnd = first + patterns;
  std::fill(first, first + patterns, KeywordScan::npos);

  // The ends come in text order, pass after pass. A prefix's counts are the counts before the
  // first match that ends after it.
  size_t prefix = 0;
  auto closePrefixesBefore = [&](size_t matchEnd) {
    for (; prefix < prefixes && prefixEnds[prefix] < matchEnd; ++prefix) {
      std::copy(counts, counts + patterns, out.cells_.data() + prefix * patterns);
    }
  };
  for (size_t k = 0; k < passes; ++k) {
    for (const uint64_t end : std::span(out.ends_[k].data(), out.endCount_[k])) {
      const size_t matchEnd = static_cast<size_t>(end >> 24);
      if (matchEnd <= out.reportFrom_[k]) continue;  // the pass before has it
      // (row - firstOutputRow) / classCount_, by a multiplication: exact for rows below 2^24.
      const uint32_t output = static_cast<uint32_t>(
          (((end & 0xFFFFFF) - firstOutputRow) * rowDivider_) >> 32);
      closePrefixesBefore(matchEnd);
      for (uint32_t k = outputBegin_[output]; k < outputBegin_[output + 1]; ++k) {
        const uint16_t pattern = outputs_[k];
        const size_t start = matchEnd - patternLength_[pattern];
        if (start < lastEnd[pattern]) continue;  // overlaps the last one counted
        if (counts[pattern]++ == 0) first[pattern] = start;
        lastEnd[pattern] = matchEnd;
      }
    }
  }
  closePrefixesBefore(SIZE_MAX);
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
