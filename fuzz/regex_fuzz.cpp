// The expressions: any pattern compiles or is refused and any search ends
// (a match, none, or giving up). Where the standard library's ECMAScript
// accepts the pattern too, on short printable ASCII (its matcher recurses
// per character, and its grammar differs beyond ASCII), both must find the
// same first match.
//
// Where the grammars part, patterns are not compared (ReadAlike): Perl's
// escapes that ECMAScript lacks (\z, \Q, \A, \<, \', ...), which the
// standard library takes as the character itself; back references (to a
// group that did not take part they fail in Perl and match nothing in
// ECMAScript); Perl's possessive quantifiers (a++), which the standard
// library reads as a repeated repeat; "[]" and "[^]", a class of nothing or
// of anything in ECMAScript but one holding ']' in Perl; anchors in a
// pattern with a lookahead, which the standard library reads wrongly; and
// counts too large for the standard library's own arithmetic. Its matcher has no
// limit of its own either, so only patterns it matches in bounded time are
// compared: at most four quantifiers, none on a group that holds a
// quantifier or a choice (that is what backtracks exponentially), on a
// text of at most 32 bytes.
//
// Input: the pattern line, then the text.
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/regex.h"

using namespace platform;

namespace {

bool PrintableAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

bool ReadAlike(std::string_view pattern) {
    // "}?": Boost 1.74 starts a lazy counted repeat's leftmost match one
    // character late ("a{0,3}?d+" on "aaaaad").
    for (std::string_view apart : {"*+", "++", "?+", "}+", "}?", "[]", "[^]"})
        if (pattern.find(apart) != std::string_view::npos) return false;
    // libstdc++ anchors ^ and $ inside a lookahead at the lookahead's own
    // start and end, where ECMAScript means the text's.
    const bool lookahead = pattern.find("(?=") != std::string_view::npos || pattern.find("(?!") != std::string_view::npos;
    if (lookahead && pattern.find_first_of("^$") != std::string_view::npos) return false;
    size_t digits = 0;
    for (char c : pattern)
        if ((digits = c >= '0' && c <= '9' ? digits + 1 : 0) > 5) return false;
    // Every escape must be a class, a control character, or a symbol
    // standing for itself.
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '\\') continue;
        if (++i == pattern.size()) return false;
        const char c = pattern[i];
        const bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (alphanumeric ? std::string_view("dDwWsSbBfnrtv").find(c) == std::string_view::npos
                         : std::string_view("`'<>").find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

bool Quantifier(char c) { return c == '*' || c == '+' || c == '?' || c == '{'; }

bool BoundedForTheReference(std::string_view pattern) {
    int quantifiers = 0;
    // Per open group: whether it holds a quantifier or a '|'.
    std::string branching;
    bool closedBranching = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        const bool afterBranchingGroup = closedBranching;
        closedBranching = false;
        if (c == '\\') {
            ++i;
        } else if (c == '(') {
            branching.push_back(0);
        } else if (c == ')') {
            if (branching.empty()) return false;
            closedBranching = branching.back() != 0;
            branching.pop_back();
            if (closedBranching && !branching.empty()) branching.back() = 1;
        } else if (c == '|' || Quantifier(c)) {
            if (Quantifier(c) && (++quantifiers > 4 || afterBranchingGroup)) return false;
            if (!branching.empty()) branching.back() = 1;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    fuzzsupport::Lines lines(data, size);
    const std::string_view pattern = lines.Next();
    const std::string_view text = lines.rest;
    Regex* regex = RegexCompile(pattern);
    if (regex == nullptr) return 0;
    size_t at = 0, length = 0;
    const RegexResult result = RegexSearch(regex, text, &at, &length);
    RegexFree(regex);
    if (result == RegexResult::Match && (at > text.size() || length > text.size() - at)) std::abort();
    if (result == RegexResult::Error) return 0;

    if (pattern.size() > 32 || text.size() > 32 || !PrintableAscii(pattern) || !PrintableAscii(text) ||
        !ReadAlike(pattern) || !BoundedForTheReference(pattern))
        return 0;
    // A copy with its terminator: the standard library's scanner reads one
    // character past a trailing backslash.
    const std::string referencePattern(pattern);
    std::regex reference;
    try {
        reference.assign(referencePattern, std::regex::ECMAScript);
    } catch (const std::regex_error&) {
        return 0;
    }
    std::match_results<std::string_view::const_iterator> match;
    bool found;
    try {
        found = std::regex_search(text.begin(), text.end(), match, reference);
    } catch (const std::regex_error&) {
        return 0;  // its own complexity limit
    }
    const bool same = found ? result == RegexResult::Match && static_cast<size_t>(match.position(0)) == at &&
                                  static_cast<size_t>(match.length(0)) == length
                            : result == RegexResult::NoMatch;
    if (!same) {
        std::fprintf(stderr, "/%.*s/ on \"%.*s\": ours %s at %zu+%zu, std %s at %zu+%zu\n",
                     static_cast<int>(pattern.size()), pattern.data(), static_cast<int>(text.size()), text.data(),
                     result == RegexResult::Match ? "match" : "no match", at, length, found ? "match" : "no match",
                     found ? static_cast<size_t>(match.position(0)) : 0,
                     found ? static_cast<size_t>(match.length(0)) : 0);
        std::abort();
    }
    return 0;
}
