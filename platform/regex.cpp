// ECMAScript expressions over Boost.Regex. Its matcher keeps its backtracking
// state on the heap, not the call stack, and counts the states it visits, so
// a long text or an exponential expression ends in an exception we catch
// rather than a crash or a hang.
#include "platform/regex.h"

#include <boost/regex.hpp>

#include <locale>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct Regex {
    boost::regex expression;
    // The top-level alternatives, when searching them one by one finds what
    // the whole expression finds (see SplitAlternatives); empty otherwise.
    std::vector<boost::regex> alternatives;
};

namespace {

// Boost's ECMAScript is Perl's: without these '^' and '$' would also match at
// every line break and '.' would match one. The standard library's ECMAScript
// does neither, and that is what the expressions were written against.
constexpr boost::regex::flag_type kSyntax = boost::regex::ECMAScript | boost::regex::no_mod_m | boost::regex::no_mod_s;

// The parts of `a|b|c` split at its top-level bars: not inside a group or a
// class, not escaped. Empty when there is nothing to split, or when the
// expression has a back reference (its group numbers would shift).
//
// Why: the leftmost-first search of `A|B` tries A, then B, at each position
// in turn, so its match is A's leftmost match or B's, whichever starts
// first, A's on a tie. Boost finds that much faster alternative by
// alternative than through the alternation, which defeats its start-position
// optimisations: the default file-name expression runs about three times
// faster this way.
std::vector<std::string> SplitAlternatives(std::string_view pattern) {
    // Quoting (\Q...\E) and the extended mode's comments hide bars this
    // reading would take for real ones: leave such expressions whole.
    for (std::string_view hidden : {"\\Q", "(?x", "(?#"})
        if (pattern.find(hidden) != std::string_view::npos) return {};
    std::vector<std::string> parts;
    int depth = 0;
    bool inClass = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\') {
            if (i + 1 < pattern.size()) {
                const char next = pattern[i + 1];
                if (!inClass && ((next >= '1' && next <= '9') || next == 'k')) return {};
                ++i;
            }
            continue;
        }
        if (inClass) {
            if (c == ']') inClass = false;
            continue;
        }
        if (c == '[') {
            inClass = true;
            // A ']' right after '[' or '[^' belongs to the class in Boost's
            // reading; treat it so, and the split stays off the class.
            if (i + 1 < pattern.size() && pattern[i + 1] == '^') ++i;
            if (i + 1 < pattern.size() && pattern[i + 1] == ']') ++i;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth < 0) return {};
        } else if (c == '|' && depth == 0) {
            parts.emplace_back(pattern.substr(start, i - start));
            start = i + 1;
        }
    }
    if (parts.empty() || depth != 0 || inClass) return {};
    parts.emplace_back(pattern.substr(start));
    return parts;
}

bool Assign(boost::regex& regex, std::string_view pattern) {
    // \w, \b and the classes must not change with whatever locale the
    // process installs globally; the text is UTF-8 bytes either way.
    regex.imbue(std::locale::classic());
    const char* first = pattern.empty() ? "" : pattern.data();
    regex.assign(first, first + pattern.size(), kSyntax);
    return true;
}

}  // namespace

Regex* RegexCompile(std::string_view pattern) {
    try {
        auto regex = std::make_unique<Regex>();
        Assign(regex->expression, pattern);
        for (const std::string& part : SplitAlternatives(pattern)) {
            boost::regex alternative;
            try {
                Assign(alternative, part);
            } catch (...) {
                // A part that does not stand alone (an empty one, say):
                // search the whole expression instead.
                regex->alternatives.clear();
                break;
            }
            regex->alternatives.push_back(std::move(alternative));
        }
        return regex.release();
    } catch (...) {
        // boost::regex_error for a rejected expression, std::bad_alloc for
        // one too big to build: either way there is no expression.
        return nullptr;
    }
}

void RegexFree(Regex* regex) { delete regex; }

RegexResult RegexSearch(const Regex* regex, std::string_view text, std::size_t* matchStart,
                        std::size_t* matchLength) {
    if (regex == nullptr) return RegexResult::Error;
    const char* first = text.empty() ? "" : text.data();
    const char* last = first + text.size();
    boost::cmatch match;
    bool found = false;
    std::size_t at = 0, length = 0;
    try {
        if (regex->alternatives.empty()) {
            found = boost::regex_search(first, last, match, regex->expression, boost::match_default);
            if (found) {
                at = static_cast<std::size_t>(match[0].first - first);
                length = static_cast<std::size_t>(match[0].second - match[0].first);
            }
        } else {
            // The leftmost start wins; on a tie, the earlier alternative.
            // Each searches the whole text: a lookahead or '$' must see
            // what the whole expression would.
            for (const boost::regex& alternative : regex->alternatives) {
                if (!boost::regex_search(first, last, match, alternative, boost::match_default)) continue;
                const auto start = static_cast<std::size_t>(match[0].first - first);
                if (found && start >= at) continue;
                found = true;
                at = start;
                length = static_cast<std::size_t>(match[0].second - match[0].first);
            }
        }
    } catch (...) {
        // error_complexity or error_stack when the search gave up, or memory.
        return RegexResult::Error;
    }
    if (!found) return RegexResult::NoMatch;
    if (matchStart != nullptr) *matchStart = at;
    if (matchLength != nullptr) *matchLength = length;
    return RegexResult::Match;
}

}  // namespace platform
