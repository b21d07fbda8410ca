/*
 * Turns keyword hits into a short plot summary. Hits are sorted by text position, each snippet is
 * compressed to a beat, and a beat is kept only when neither its wording nor its theme has been
 * seen; the kept ones are joined into one string. With no hits from the text, the search is
 * repeated over title and text together, and a fixed phrase is returned when no beat survives.
 */
#include "analysis/story_chain.h"

#include <algorithm>

#include "analysis/char_set.h"
#include "text/utf8.h"

namespace analysis {

namespace {

constexpr std::string_view nodeStripChars[] = {
    "“", "”", "\"", "'", "【", "】", "[", "]", "（", "）", "(", ")",
};
// Tested once each, in this order: so 他们 loses only 他, and 于是他 only 于是.
constexpr std::string_view nodeLeadWords[] = {
    "我", "他", "她", "他们", "我们", "这才", "可", "但", "而", "于是", "看到这里",
};
constexpr std::string_view nodeTrimSet[] = {
    "，", "。", "！", "？", "、", "；", "：", "…", ",", ".", "!", "?", ":", ";", " ",
};
constexpr std::string_view semanticKeyWords[] = {
    "弹幕", "奶奶", "求婚", "系统", "霸凌", "男主", "命案", "疗愈血", "初恋",
};
constexpr std::string_view chainSeparator = " -> ";
constexpr std::string_view noChain = "正文线索不足";
constexpr size_t maxChainNodes = 5;
constexpr size_t maxNodeCodePoints = 32;

// The text with every occurrence of `word` deleted, found left to right without overlap in the
// original text; an occurrence that the deletions bring together stays.
std::string deleteAll(std::string_view text, std::string_view word) {
  // An empty word would be found at 0 forever without shortening the text, so this guard is what
  // ends the loop for an empty title.
  if (word.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  // Deleting "ab" from "aabb" appends "a", skips to the last "b" and gives "ab", which is not
  // searched again.
  for (size_t at; (at = text.find(word)) != std::string_view::npos;) {
    out.append(text.substr(0, at));
    text.remove_prefix(at + word.size());
  }
  out.append(text);
  return out;
}

}  // namespace

std::string compressChainNode(std::string_view /*eventName*/, std::string_view snippet,
                              std::string_view title) {
  const std::string stripped = deleteChars(snippet, nodeStripChars);
  std::string_view node = stripped;
  // Several words can go in one pass if they stand in list order: 他可 loses both, while 可他 loses
  // only 可, because 他 was tested before it.
  for (std::string_view word : nodeLeadWords) {
    if (node.starts_with(word)) node.remove_prefix(word.size());
  }
  const std::string untitled = deleteAll(node, title);
  // Trimming follows the title's deletion so that punctuation the title had shielded goes too.
  node = trimChars(untitled, nodeTrimSet);
  if (text::countCodePoints(node) > maxNodeCodePoints)
    return text::firstRunes(node, maxNodeCodePoints);
  return std::string(node);
}

std::string chainSemanticKey(std::string_view node) {
  for (std::string_view word : semanticKeyWords) {
    if (node.find(word) != std::string_view::npos) return std::string(word);
  }
  return std::string(node);
}

std::string storyChainFromHits(const KeywordMatcher& tableMatcher, std::string_view title,
                               std::string_view text, std::vector<eventHit> hits) {
  if (hits.empty()) {
    std::string joined;
    joined.reserve(title.size() + 1 + text.size());
    joined.append(title).append(" ").append(text);
    hits = eventHits(tableMatcher, joined);
  }
  // Hits equal in both position and score keep their incoming order, so the result is
  // deterministic.
  std::stable_sort(hits.begin(), hits.end(), [](const eventHit& a, const eventHit& b) {
    if (a.Position != b.Position) return a.Position < b.Position;
    return a.Score > b.Score;
  });

  std::vector<std::string> nodes, keys;
  for (const eventHit& hit : hits) {
    std::string node = compressChainNode(hit.Name, hit.Snippet, title);
    if (node.empty() || std::ranges::find(nodes, node) != nodes.end()) continue;
    std::string key = chainSemanticKey(node);
    // The higher-scoring hit at a position comes first and claims the theme; a later beat with 系统
    // is dropped even if worded differently.
    if (std::ranges::find(keys, key) != keys.end()) continue;
    nodes.push_back(std::move(node));
    keys.push_back(std::move(key));
    if (nodes.size() == maxChainNodes) break;
  }
  if (nodes.empty()) return std::string(noChain);

  std::string chain = nodes.front();
  for (size_t i = 1; i < nodes.size(); ++i) chain.append(chainSeparator).append(nodes[i]);
  return chain;
}

std::string buildStoryChain(const KeywordMatcher& tableMatcher, std::string_view title,
                            std::string_view /*genre*/, std::string_view text) {
  return storyChainFromHits(tableMatcher, title, text, eventHits(tableMatcher, text));
}

}  // namespace analysis
