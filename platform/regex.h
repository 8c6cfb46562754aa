// Regular expressions with the ECMAScript grammar on 8-bit text, over
// Boost.Regex: it matches without recursion, so a long text cannot overflow
// the stack, and every search runs on a budget of steps and can be called
// off, so no text makes it hang. '^', '$' and '.' behave as in the C++
// standard library (no multi-line mode; '.' does not match a line break).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/wintypes.h"

namespace platform {

struct Regex;

// Case-sensitive, no other option. Null when the expression is rejected,
// and for Boost's extensions of the grammar that ECMAScript has no such
// thing as: comment groups, inline modifiers, atomic, named and conditional
// groups, recursion, lookbehind, possessive quantifiers, \K, \Q...\E and
// the other letter escapes ECMAScript does not define.
ZP_EXPORT Regex* RegexCompile(std::string_view pattern);
ZP_EXPORT void RegexFree(Regex* regex);

enum class RegexResult { Match, NoMatch, Error };

// The steps one search may take: each is one read, move or copy of a
// position in the text by the matcher, so backtracking counts as well as
// scanning. Ten million take under 50 ms in the worst cases we measured
// (the default image expression backtracking over `http://x/` repeated,
// nested and alternated repetitions); a plain scan takes about two steps a
// character, so some 5 MB can still be searched to their end.
constexpr std::uint64_t REGEX_SEARCH_STEPS = 10'000'000;
// A raised cancel flag is seen within this many steps (well under a
// millisecond).
constexpr std::uint64_t REGEX_CANCEL_INTERVAL = 1u << 16;

struct RegexLimits {
    std::uint64_t steps = REGEX_SEARCH_STEPS;
    const std::atomic<bool>* cancel = nullptr;  // raised: the search gives up
    std::uint64_t* stepsTaken = nullptr;        // when set: the steps the search took
};

// The first match, leftmost, with the grammar's choices (not the longest);
// it need not cover the whole text. Error when the search gave up: its
// steps ran out, its cancel flag was raised, or memory ran out.
ZP_EXPORT RegexResult RegexSearch(const Regex* regex, std::string_view text, std::size_t* matchStart,
                                  std::size_t* matchLength, const RegexLimits& limits = {});

}  // namespace platform
