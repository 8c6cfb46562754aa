// ECMAScript expressions over Boost.Regex. Its matcher keeps its backtracking
// state on the heap, not the call stack, so a long text cannot crash it; it
// reads the text through our own iterator, which counts the reads against
// the search's budget and looks at the cancel flag, so no text or expression
// keeps it busy for long. Boost's own count of states stays as a second
// guard.
#include "platform/regex.h"

#include <boost/regex.hpp>

#include <iterator>
#include <limits>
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

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The length of a counted repetition ({n}, {n,}, {n,m}) at `at`, or 0.
std::size_t CountedRepetitionLength(std::string_view p, std::size_t at) {
    std::size_t i = at;
    if (i >= p.size() || p[i] != '{') return 0;
    ++i;
    const std::size_t digits = i;
    while (i < p.size() && IsDigit(p[i])) ++i;
    if (i == digits) return 0;
    if (i < p.size() && p[i] == ',') {
        ++i;
        while (i < p.size() && IsDigit(p[i])) ++i;
    }
    if (i >= p.size() || p[i] != '}') return 0;
    return i + 1 - at;
}

// The length of a quantifier at `at` (*, +, ?, a counted repetition), 0 if
// there is none.
std::size_t QuantifierLength(std::string_view p, std::size_t at) {
    if (at >= p.size()) return 0;
    if (p[at] == '*' || p[at] == '+' || p[at] == '?') return 1;
    return CountedRepetitionLength(p, at);
}

// Whether the escape whose backslash is at `at` is one ECMAScript has. It
// knows these letters only (\b is a backspace in a class, a word boundary
// outside); any other letter, Boost's \K, \Q, \E, \A, \z, \h, \k<name>,
// \g1 among them, would mean something there that it does not mean here.
// Digits are back references or \0; every other character stands for
// itself.
bool IsEcmaScriptEscape(std::string_view p, std::size_t at) {
    if (at + 1 >= p.size()) return true;  // a lone backslash: Boost rejects it itself
    const char c = p[at + 1];
    if (!IsAsciiLetter(c)) return true;
    switch (c) {
    case 'd': case 'D': case 's': case 'S': case 'w': case 'W': case 'b': case 'B':
    case 'f': case 'n': case 'r': case 't': case 'v':
        return true;
    case 'c': return at + 2 < p.size() && IsAsciiLetter(p[at + 2]);
    case 'x': return at + 3 < p.size() && IsHexDigit(p[at + 2]) && IsHexDigit(p[at + 3]);
    case 'u':
        return at + 5 < p.size() && IsHexDigit(p[at + 2]) && IsHexDigit(p[at + 3]) && IsHexDigit(p[at + 4]) &&
               IsHexDigit(p[at + 5]);
    default: return false;
    }
}

// Whether the expression uses one of Boost's extensions of the grammar.
// Boost would accept them and answer otherwise than the engine the
// expressions were written for, which refuses them; and some hang Boost's
// parser outright (a possessive quantifier before a comment group). The
// text is read as ECMAScript reads it: an escaped character and anything in
// a class stand for themselves, and a class ends at its first unescaped
// ']' (so "[]" is an empty class).
bool UsesExtension(std::string_view p) {
    bool inClass = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '\\') {
            if (!IsEcmaScriptEscape(p, i)) return true;
            ++i;
        } else if (inClass) {
            if (c == ']') inClass = false;
        } else if (c == '[') {
            inClass = true;
            if (i + 1 < p.size() && p[i + 1] == '^') ++i;
        } else if (c == '(') {
            // Only (?:...), (?=...) and (?!...) follow a '(' with a '?';
            // "(*" is a backtracking verb, or nothing to repeat.
            if (i + 1 < p.size() && p[i + 1] == '*') return true;
            if (i + 1 < p.size() && p[i + 1] == '?') {
                if (i + 2 >= p.size()) return false;  // "(?" unfinished: Boost rejects it
                const char kind = p[i + 2];
                if (kind != ':' && kind != '=' && kind != '!') return true;
                i += 2;
            }
        } else if (const std::size_t length = QuantifierLength(p, i); length != 0) {
            // A quantifier with its lazy '?' may not be quantified again:
            // "a*+" is possessive to Boost, nothing to repeat to ECMAScript.
            std::size_t end = i + length;
            if (end < p.size() && p[end] == '?') ++end;
            if (QuantifierLength(p, end) != 0) return true;
            i = end - 1;
        }
    }
    return false;
}

// The parts of `a|b|c` split at its top-level bars: not inside a group or a
// class, not escaped. Empty when there is nothing to split, or when the
// expression has a back reference (its group numbers would shift). Only
// expressions without Boost's extensions come here, so no inline modifier
// reaches past a bar and no quoting or comment hides one.
//
// Why: the leftmost-first search of `A|B` tries A, then B, at each position
// in turn, so its match is A's leftmost match or B's, whichever starts
// first, A's on a tie. Boost finds that much faster alternative by
// alternative than through the alternation, which defeats its start-position
// optimisations: the default file-name expression runs about three times
// faster this way.
std::vector<std::string> SplitAlternatives(std::string_view pattern) {
    std::vector<std::string> parts;
    int depth = 0;
    bool inClass = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\') {
            if (i + 1 < pattern.size()) {
                const char next = pattern[i + 1];
                if (!inClass && next >= '1' && next <= '9') return {};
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
    // Boost's parser can read one byte past the end of a pattern that ends
    // in an open class's backslash: a copy ends in a terminator it may read.
    const std::string terminated(pattern);
    regex.assign(terminated.c_str(), terminated.c_str() + terminated.size(), kSyntax);
    return true;
}

// The pattern as Boost must read it to mean what ECMAScript means. Only \B
// differs among what passes UsesExtension: Boost never finds a non-boundary
// at either end of the text, where ECMAScript does whenever no word
// character stands there.
std::string ForBoost(std::string_view p) {
    static constexpr std::string_view kNonBoundary =
        "(?:(?<=[A-Za-z0-9_])(?=[A-Za-z0-9_])|(?<![A-Za-z0-9_])(?![A-Za-z0-9_]))";
    std::string out;
    out.reserve(p.size());
    bool inClass = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '\\' && i + 1 < p.size()) {
            if (!inClass && p[i + 1] == 'B') out += kNonBoundary;
            else out.append(p.substr(i, 2));
            ++i;
            continue;
        }
        if (inClass) {
            if (c == ']') inClass = false;
        } else if (c == '[') {
            inClass = true;
            out += c;
            if (i + 1 < p.size() && p[i + 1] == '^') out += p[++i];
            continue;
        }
        out += c;
    }
    return out;
}

// Thrown through Boost's matcher when a search must stop; the matcher
// unwinds its states and lets it pass, as it does its own errors.
struct SearchGivenUp {};

// The steps of one search, shared by every copy of its iterators. The
// matcher reads the text only through them, so counting the reads bounds
// its work however it backtracks.
class SearchBudget {
public:
    explicit SearchBudget(const RegexLimits& limits)
        : allowed_(limits.steps), cancel_(limits.cancel), nextLook_(std::min(REGEX_CANCEL_INTERVAL, allowed_)) {}

    void Step() {
        if (++taken_ >= nextLook_) Look();
    }
    std::uint64_t Taken() const { return taken_; }

private:
    // Every REGEX_CANCEL_INTERVAL steps, and when the last one is taken.
    void Look() {
        if (givenUp_) return;  // the matcher is unwinding after the throw: let it finish
        if (taken_ >= allowed_ || (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed))) {
            givenUp_ = true;
            nextLook_ = std::numeric_limits<std::uint64_t>::max();
            throw SearchGivenUp{};
        }
        nextLook_ = taken_ + std::min(REGEX_CANCEL_INTERVAL, allowed_ - taken_);
    }

    std::uint64_t allowed_;
    const std::atomic<bool>* cancel_;
    std::uint64_t taken_ = 0;
    std::uint64_t nextLook_;
    bool givenUp_ = false;
};

// A pointer into the text that takes a step of the budget whenever the
// matcher reads through it, moves it or copies it (a backtracking state
// saves a copy): reads alone would leave the churn of states uncounted,
// which costs more time than a read.
class CountingIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator() = default;
    CountingIterator(const char* at, SearchBudget* budget) : at_(at), budget_(budget) {}
    CountingIterator(const CountingIterator& other) : at_(other.at_), budget_(other.budget_) {
        if (budget_ != nullptr) budget_->Step();
    }
    CountingIterator& operator=(const CountingIterator& other) {
        at_ = other.at_;
        budget_ = other.budget_;
        if (budget_ != nullptr) budget_->Step();
        return *this;
    }

    reference operator*() const {
        budget_->Step();
        return *at_;
    }
    reference operator[](difference_type n) const {
        budget_->Step();
        return at_[n];
    }

    CountingIterator& operator++() { budget_->Step(); ++at_; return *this; }
    CountingIterator operator++(int) { CountingIterator was = *this; ++*this; return was; }
    CountingIterator& operator--() { budget_->Step(); --at_; return *this; }
    CountingIterator operator--(int) { CountingIterator was = *this; --*this; return was; }
    CountingIterator& operator+=(difference_type n) { budget_->Step(); at_ += n; return *this; }
    CountingIterator& operator-=(difference_type n) { budget_->Step(); at_ -= n; return *this; }
    friend CountingIterator operator+(CountingIterator i, difference_type n) { return i += n; }
    friend CountingIterator operator+(difference_type n, CountingIterator i) { return i += n; }
    friend CountingIterator operator-(CountingIterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const CountingIterator& a, const CountingIterator& b) { return a.at_ - b.at_; }
    friend bool operator==(const CountingIterator& a, const CountingIterator& b) { return a.at_ == b.at_; }
    friend bool operator!=(const CountingIterator& a, const CountingIterator& b) { return a.at_ != b.at_; }
    friend bool operator<(const CountingIterator& a, const CountingIterator& b) { return a.at_ < b.at_; }
    friend bool operator>(const CountingIterator& a, const CountingIterator& b) { return a.at_ > b.at_; }
    friend bool operator<=(const CountingIterator& a, const CountingIterator& b) { return a.at_ <= b.at_; }
    friend bool operator>=(const CountingIterator& a, const CountingIterator& b) { return a.at_ >= b.at_; }

private:
    const char* at_ = nullptr;
    SearchBudget* budget_ = nullptr;
};

}  // namespace

Regex* RegexCompile(std::string_view ecmaScript) {
    if (UsesExtension(ecmaScript)) return nullptr;
    const std::string pattern = ForBoost(ecmaScript);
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
                        std::size_t* matchLength, const RegexLimits& limits) {
    if (limits.stepsTaken != nullptr) *limits.stepsTaken = 0;
    if (regex == nullptr) return RegexResult::Error;
    const char* base = text.empty() ? "" : text.data();
    // One budget for the whole search, however many alternatives it tries.
    SearchBudget budget(limits);
    const CountingIterator first(base, &budget);
    const CountingIterator last(base + text.size(), &budget);
    boost::match_results<CountingIterator> match;
    bool found = false;
    std::size_t at = 0, length = 0;
    RegexResult result = RegexResult::NoMatch;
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
        if (found) result = RegexResult::Match;
    } catch (...) {
        // Our budget or cancel flag, Boost's error_complexity or
        // error_stack, or memory: the search gave up.
        result = RegexResult::Error;
    }
    if (limits.stepsTaken != nullptr) *limits.stepsTaken = budget.Taken();
    if (result != RegexResult::Match) return result;
    if (matchStart != nullptr) *matchStart = at;
    if (matchLength != nullptr) *matchLength = length;
    return RegexResult::Match;
}

}  // namespace platform
