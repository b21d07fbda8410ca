/*
 * Normalizes text in two plain steps, a regular-expression replacement and then a cut to a number
 * of runes.
 */
#include "reference/reference_normalize_text.h"

#include <re2/re2.h>

#include "library/text_normalizer.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace library {

std::string referenceNormalizeText(std::string_view text, std::size_t limit) {
  std::string collapsed(text);
  RE2::GlobalReplace(&collapsed, text::whitespaceRun, " ");
  // Cut last, so limit counts runes of the collapsed text, not of the input.
  return text::firstRunes(collapsed, limit);
}

std::string referenceNormalizeText(std::string_view text) {
  return referenceNormalizeText(text, normalizedTextLimit);
}

}  // namespace library
