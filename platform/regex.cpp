// ECMAScript expressions over Boost.Regex. Its matcher keeps its backtracking
// state on the heap, not the call stack, and counts the states it visits, so
// a long text or an exponential expression ends in an exception we catch
// rather than a crash or a hang.
#include "platform/regex.h"

#include <boost/regex.hpp>

#include <locale>
#include <memory>

namespace platform {

struct Regex {
    boost::regex expression;
};

namespace {

// Boost's ECMAScript is Perl's: without these '^' and '$' would also match at
// every line break and '.' would match one. The standard library's ECMAScript
// does neither, and that is what the expressions were written against.
constexpr boost::regex::flag_type kSyntax = boost::regex::ECMAScript | boost::regex::no_mod_m | boost::regex::no_mod_s;

}  // namespace

Regex* RegexCompile(std::string_view pattern) {
    try {
        auto regex = std::make_unique<Regex>();
        // \w, \b and the classes must not change with whatever locale the
        // process installs globally; the text is UTF-8 bytes either way.
        regex->expression.imbue(std::locale::classic());
        const char* first = pattern.empty() ? "" : pattern.data();
        regex->expression.assign(first, first + pattern.size(), kSyntax);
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
    boost::cmatch match;
    try {
        if (!boost::regex_search(first, first + text.size(), match, regex->expression, boost::match_default))
            return RegexResult::NoMatch;
    } catch (...) {
        // error_complexity or error_stack when the search gave up, or memory.
        return RegexResult::Error;
    }
    if (matchStart != nullptr) *matchStart = static_cast<std::size_t>(match[0].first - first);
    if (matchLength != nullptr) *matchLength = static_cast<std::size_t>(match[0].second - match[0].first);
    return RegexResult::Match;
}

}  // namespace platform
