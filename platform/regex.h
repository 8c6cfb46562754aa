// Regular expressions with the ECMAScript grammar on 8-bit text, over
// Boost.Regex: it matches without recursion, so a long text cannot overflow
// the stack, and it gives up on an expression that would take too long
// instead of hanging. '^', '$' and '.' behave as in the C++ standard library
// (no multi-line mode; '.' does not match a line break).
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/wintypes.h"

namespace platform {

struct Regex;

// Case-sensitive, no other option. Null when the expression is rejected.
ZP_EXPORT Regex* RegexCompile(std::string_view pattern);
ZP_EXPORT void RegexFree(Regex* regex);

enum class RegexResult { Match, NoMatch, Error };

// The first match, leftmost, with the grammar's choices (not the longest);
// it need not cover the whole text. Error when the search gave up.
ZP_EXPORT RegexResult RegexSearch(const Regex* regex, std::string_view text, std::size_t* matchStart,
                                  std::size_t* matchLength);

}  // namespace platform
