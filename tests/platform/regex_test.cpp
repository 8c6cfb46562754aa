// Tests for platform/regex.cpp. The expressions users keep in their profiles
// were written against the standard library's ECMAScript engine, so the main
// test runs every case through both and wants the same answer; the rest pin
// what the standard engine gets wrong (stack, hangs), what must never end
// the process, and what bounds a search.
#include "platform/regex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <regex>
#include <string>

namespace platform {
namespace {

// Lets a unique_ptr release an expression through RegexFree, so a failed ASSERT that leaves a test
// early still frees it. unique_ptr does not call the deleter for null.
struct RegexDelete {
    void operator()(Regex* r) const { RegexFree(r); }
};
using Compiled = std::unique_ptr<Regex, RegexDelete>;

// The docklet's two default expressions.
constexpr char kImageAddress[] = R"(\b(https?|ftp)://([-a-zA-Z0-9.]+)(/[-a-zA-Z0-9+&@#/%=~_|!:,.;]*)?(gif|png|jpg))";
constexpr char kFileName[] = R"([\w_.-]*?(?=\?)|[\w_.-]*$)";

// What one search reports, with the offset and length in bytes of the text.
struct Found {
    RegexResult result;
    std::size_t at;
    std::size_t length;
};

// Offset and length start at 999, which no row expects, so a search that reports a match without
// writing them fails the comparisons instead of passing on a leftover zero.
Found Search(const Regex* regex, std::string_view text) {
    Found found{RegexResult::Error, 999, 999};
    found.result = RegexSearch(regex, text, &found.at, &found.length);
    return found;
}

// The rows hold no expected values: the standard engine supplies them at run time, and ours must
// agree on whether there is a match, where it starts and how long it is. A new row therefore needs
// a pattern that the standard engine accepts and a text short enough for its recursion.
TEST(Regex, FindsWhatTheStandardEngineFinds) {
    // Several rows differ only in a detail that decides the answer. "a|ab" over "ab" must give
    // length 1 because the first alternative that succeeds wins, while "ab|a" over the same text
    // gives length 2. An engine that prefers the longest match would pass the second and fail the
    // first.
    struct Row {
        const char* what;
        std::string pattern;
        std::string text;
    } rows[] = {
        {"image address in an img tag", kImageAddress, R"(<p><img src="http://x.com/a/strip123.gif?w=900"></p>)"},
        {"image address with an escaped blank", kImageAddress, "http://x.com/b%20c.gif"},
        {"image address ending in a slash has no image", kImageAddress, "see http://x.com/comics/ today"},
        {"image address with .jpeg is no .jpg", kImageAddress, "http://x.com/a/strip.jpeg"},
        {"the first of two addresses", kImageAddress,
         R"(<img src="https://a.com/1.png"><img src="http://b.com/2.gif">)"},
        {"an address after line breaks", kImageAddress, "line one\r\nline two\n<img src=\"ftp://f.org/x.png\">\n"},
        {"an address broken by a line break", kImageAddress, "http://x.com/a\n.gif"},
        {"no word boundary before the scheme", kImageAddress, "xhttp://x.com/a.gif"},
        {"a scheme glued to a non-word character", kImageAddress, "=http://x.com/a.gif"},
        {"file name before a query", kFileName, "http://x.com/a/strip123.gif?w=900"},
        {"file name at the end", kFileName, "http://x.com/a/strip123.gif"},
        {"file name after an escaped blank", kFileName, "http://x.com/b%20c.gif"},
        {"file name of an address ending in a slash is empty, at the end", kFileName, "http://x.com/comics/"},
        {"file name of the first of two queries", kFileName, "http://x.com/a.gif?x=1?y=2"},
        {"file name with a line break in the address", kFileName, "http://x.com/a.gif\nb.png"},
        {"file name of an empty text", kFileName, ""},
        {"'.' does not match a line feed", "a.b", "a\nb"},
        {"'.' does not match a carriage return", "a.b", "a\rb"},
        {"'.+' stops at the line break", ".+", "ab\ncd"},
        {"'$' is the end of the text, not of a line", "ab$", "ab\ncd"},
        {"'$' is not before a final line break", "ab$", "xab\n"},
        {"'^' is the start of the text, not of a line", "^cd", "ab\ncd"},
        {"'^' and '$' around everything", "^a.*z$", "a-z"},
        {"alternatives in order, not the longest", "a|ab", "ab"},
        {"the leftmost match wins over a longer later one", "b+|c+", "abccc"},
        {"lazy repetition takes the least", "a+?", "aaa"},
        {"greedy repetition takes the most", "<.*>", "<a><b>"},
        {"lazy repetition stops at the first end", "<.*?>", "<a><b>"},
        {"an empty expression matches at the start", "", "abc"},
        {"an empty match is a match", "x*", "abc"},
        {"lookahead is not part of the match", "\\w+(?=\\.gif)", "strip.gif"},
        {"negative lookahead", "foo(?!bar)", "foobar foobaz"},
        {"back reference", "(a|b)\\1", "abba"},
        {"counted repetition", "a{2,3}", "caaaab"},
        {"classes and negated classes", "[^\\s\"]+\\.png", "x \"p/q.png\""},
        {"digits", "\\d{4}-\\d\\d", "on 2024-01-02"},
        {"case matters", "GIF", "a.gif"},
        {"bytes above ASCII are no word characters", "\\w+", "caf\xC3\xA9s"},
        {"UTF-8 in the expression matches the same bytes", "\xC3\xA9+", "caf\xC3\xA9\xC3\xA9!"},
        {"a word boundary next to UTF-8", "\\bs\\b", "\xC3\xA9s"},
        {"escaped metacharacters", "\\?w=\\d+", "a.gif?w=900"},
        {"no match at all", "png", "a.gif"},
        {"of three alternatives the leftmost start wins", "c|b|a", "xabc"},
        {"a tie goes to the earlier alternative", "ab|a", "ab"},
        {"a bar inside a group is not an alternative of the whole", "(a|b)c|d", "xd bc"},
        {"a bar inside a class is a character", "[|]x|y", "a|x y"},
        {"an escaped bar is a character", "a\\|b|c", "c a|b"},
        {"an empty alternative matches at the start", "x|", "abx"},
        {"a back reference keeps the expression whole", "(a)\\1|b", "b aa"},
        {"alternatives with lookahead and anchors", "q(?=\\?)|z$|^w", "wq?z"},
        {"an escaped parenthesis before a question mark opens no group", "\\(?i\\)", "x(i)"},
        {"a class holding '(?' is two characters", "[(?]+", "a(?b"},
        {"a class holding a comment's opening", "x[(?#]y|z", "x#y"},
        {"an escaped plus after a quantifier is a character", "a+\\+", "baa+"},
        {"lazy quantifiers are not possessive", "a+?b|a??c|a{1,2}?d", "aad"},
        {"an escaped backslash before a K", "\\\\K", "a\\Kb"},
        {"a hex escape", "\\x41+", "zAA"},
        // Boost finds no non-boundary at either end of the text.
        {"a non-boundary in an empty text", "\\B", ""},
        {"a non-boundary at the start, before a non-word character", "\\b.|}|\\B", "?."},
        {"a non-boundary at the end, after a non-word character", "!\\B", "a!"},
        {"a non-boundary between word characters", "a\\Bb", "ab"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The match results keep iterators into row.text, which stays in the table for the whole
        // loop, so position and str can still be read after the search.
        std::smatch expected;
        bool expectedMatch = false;
        try {
            const std::regex standard(row.pattern, std::regex::ECMAScript);
            expectedMatch = std::regex_search(row.text, expected, standard);
        } catch (const std::regex_error& e) {
            // A pattern the standard engine rejects has nothing to compare with. The row is
            // counted as a failure, and the loop goes on to the rest.
            ADD_FAILURE() << "the standard engine rejects the case: " << e.what();
            continue;
        }

        Compiled ours(RegexCompile(row.pattern));
        // ASSERT leaves the whole test, not just this row, because the search below needs a
        // compiled expression.
        ASSERT_NE(ours, nullptr);
        const Found found = Search(ours.get(), row.text);
        ASSERT_EQ(found.result, expectedMatch ? RegexResult::Match : RegexResult::NoMatch);
        // When both engines agree that nothing matches, there is no offset or length to compare.
        if (!expectedMatch) continue;
        // The standard offsets are signed, so they are cast to compare like with like.
        EXPECT_EQ(found.at, static_cast<std::size_t>(expected.position(0)));
        EXPECT_EQ(found.length, static_cast<std::size_t>(expected.length(0)));
        // The offset and length already fix the match; comparing the text as well makes a failure
        // readable.
        EXPECT_EQ(row.text.substr(found.at, found.length), expected.str(0));
    }
}

// Boost's extensions of the grammar: Boost would take them, and answer
// otherwise than the standard engine, or hang on them. libstdc++ reads a few
// of them loosely (a possessive quantifier as a nested one, \K or \Q as the
// letter), though the grammar has neither a quantified quantifier nor
// identity escapes of letters: those rows do not ask it to refuse.
TEST(Regex, RefusesWhatEcmaScriptHasNot) {
    struct Row {
        const char* what;
        const char* pattern;
        // True rows also require the standard engine to throw; false rows check only our refusal.
        bool standardRefuses;
    } rows[] = {
        {"a comment group after a possessive quantifier (hung the parser)", "a++(?#)|x", true},
        {"a comment group", "a(?#note)b", true},
        {"an inline modifier ahead of alternatives", "(?i)a|b", true},
        {"an inline modifier switched off", "(?-i)a", true},
        {"a modifier group", "(?i:a)", true},
        {"an atomic group", "(?>a+)b", true},
        {"a named group", "(?<n>a)", true},
        {"a Python named group", "(?P<n>a)", true},
        {"a quoted named group", "(?'n'a)", true},
        {"a conditional group", "(a)?(?(1)b|c)", true},
        {"recursion of the whole", "a(?R)?b", true},
        {"recursion of a group", "(a)(?1)", true},
        {"recursion of a named group", "(?&n)", true},
        {"a branch reset group", "(?|a|b)", true},
        {"a lookbehind", "(?<=a)b", true},
        {"a backtracking verb", "(*PRUNE)a", true},
        {"a braced hex escape", "\\x{41}", true},
        {"an inline modifier after an empty class", "[]|(?i)x]", true},
        {"possessive star", "a*+a", false},
        {"possessive plus", "a++a", false},
        {"possessive question mark", "a?+", false},
        {"possessive counted repetition", "a{2}+", false},
        {"possessive open repetition", "\\d{2,}+", false},
        {"a lazy quantifier quantified", "a*?+", false},
        {"keep out", "ab\\K|b", false},
        {"quoting", "\\Qa.b\\E", false},
        {"a named back reference", "\\k<n>", false},
        {"a relative back reference", "(a)\\g1", false},
        {"the text's start and end", "\\Aa\\z", false},
        {"a Boost letter escape in a class", "[\\h]", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Held as a raw pointer because null is the expected answer. On a passing row RegexFree
        // receives null and must accept it; on a failing row the call releases the expression that
        // should not have compiled.
        Regex* regex = RegexCompile(row.pattern);
        EXPECT_EQ(regex, nullptr);
        RegexFree(regex);
        if (!row.standardRefuses) continue;
        EXPECT_THROW(std::regex(row.pattern, std::regex::ECMAScript), std::regex_error) << "the standard engine";
    }
}

// Each row makes a repetition run over 30000 characters, so an engine that spends stack on every
// character would crash here instead of failing a check. The exact offset and length also rule out
// an engine that survives by stopping early.
TEST(Regex, AThirtyThousandCharacterTextDoesNotOverflowTheStack) {
    // The standard engine recurses once per character here and crashes, so
    // only ours runs.
    struct Row {
        const char* what;
        const char* pattern;
        std::string text;
        std::size_t at, length;
    } rows[] = {
        {"the default file name expression over word characters", kFileName, std::string(30000, 'w'), 0, 30000},
        {"the file name expression before a far query", kFileName, std::string(30000, 'w') + "?q", 0, 30000},
        {"an alternation repeated over the whole text", "(?:a|b)*c", std::string(30000, 'a') + "c", 0, 30001},
        {"the image expression over a long path", kImageAddress, "http://x.com/" + std::string(30000, 'p') + ".png",
         0, 30017},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Compiled regex(RegexCompile(row.pattern));
        ASSERT_NE(regex, nullptr);
        const Found found = Search(regex.get(), row.text);
        ASSERT_EQ(found.result, RegexResult::Match);
        EXPECT_EQ(found.at, row.at);
        EXPECT_EQ(found.length, row.length);
    }
}

TEST(Regex, ARejectedExpressionGivesNull) {
    // Each entry breaks the grammar in its own way: an open group, class or lookahead, a stray
    // parenthesis, a quantifier with nothing to repeat or on top of another, bounds or a range in
    // reverse order, and a lone backslash.
    const char* rows[] = {"(", "[a-", "a)", "*a", "a{2,1}", "\\", "(?=", "[z-a]", "a**"};
    for (const char* pattern : rows) {
        SCOPED_TRACE(pattern);
        Regex* regex = RegexCompile(pattern);
        EXPECT_EQ(regex, nullptr);
        RegexFree(regex);
    }
    // A caller that ignores a failed compile passes null on to the search, which must answer Error
    // and not follow the pointer.
    EXPECT_EQ(Search(nullptr, "text").result, RegexResult::Error) << "searching with no expression";
}

// Nothing here measures time, so a search without a bound shows up as a test that does not finish.
TEST(Regex, ACatastrophicExpressionGivesUpInsteadOfHanging) {
    // Exponential backtracking: a hang if nothing counts the steps.
    struct Row {
        const char* what;
        const char* pattern;
        std::string text;
    } rows[] = {
        {"nested repetition over 40 a's", "(a+)+b", std::string(40, 'a')},
        {"overlapping alternatives over 40 a's", "(a|aa)+b", std::string(40, 'a')},
        {"nested repetition over a long text", "(a+)+b", std::string(3000, 'a')},
        {"nested repetition inside a description", "(\\w+\\s?)+$", std::string(60, 'w') + "!"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Compiled regex(RegexCompile(row.pattern));
        ASSERT_NE(regex, nullptr);
        const RegexResult result = Search(regex.get(), row.text).result;
        // None of the texts contains a match: three have no 'b', and the last ends in '!', which
        // \w and \s do not take. Match is thus the one wrong answer. Proving that there is no
        // match is as good as giving up, so an engine that becomes cleverer still passes.
        EXPECT_TRUE(result == RegexResult::Error || result == RegexResult::NoMatch);
    }
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// Joins the given number of copies, reserving the full size first so that long texts are built
// without regrowing. Zero copies give an empty string.
std::string Repeat(std::string_view piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// The default image expression backtracks over the rest of the text at every
// "http://" here: some four billion steps, 14 s before the budget.
TEST(RegexBudget, ASearchGivesUpWhenItsStepsRunOut) {
    // 270000 characters with no image extension anywhere. The path class accepts ':' and '/', so
    // from each of the 30000 starts the path runs to the end of the text and then backs off
    // looking for an extension. That is about 135000 characters on average, which gives the four
    // billion steps.
    const std::string hostile = Repeat("http://x/", 30000);
    // The address starts at offset 1048577, after 1048576 x's and a blank, so a budget of 1000
    // steps ends long before it.
    const std::string farAddress = std::string(1 << 20, 'x') + " http://x.com/a.gif";
    struct Row {
        const char* what;
        // A reference, so the table does not copy the long texts; the strings above must outlive
        // it.
        const std::string& text;
        std::uint64_t steps;
        RegexResult result;
    } rows[] = {
        {"a backtracking description, the default budget", hostile, REGEX_SEARCH_STEPS, RegexResult::Error},
        {"a far address, a budget too small for the way there", farAddress, 1000, RegexResult::Error},
        {"a far address, the default budget", farAddress, REGEX_SEARCH_STEPS, RegexResult::Match},
    };
    // One compiled expression serves all rows. The budget comes with each search, so a search that
    // ran out must not spoil the next one.
    Compiled regex(RegexCompile(kImageAddress));
    ASSERT_NE(regex, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::uint64_t taken = 0;
        RegexLimits limits;
        limits.steps = row.steps;
        limits.stepsTaken = &taken;
        // The caller may pass null for the offset and the length when only the result matters.
        EXPECT_EQ(RegexSearch(regex.get(), row.text, nullptr, nullptr, limits), row.result);
        if (row.result == RegexResult::Error) {
            // A search that runs out reports exactly its budget, not a step more or less.
            EXPECT_EQ(taken, row.steps);
        } else {
            EXPECT_GT(taken, row.text.size()) << "every character read";
            // A match found on the very last step would also be correct, but the default budget is
            // meant to leave room for a text of this size.
            EXPECT_LT(taken, row.steps);
        }
    }
}

// One budget for the whole search, not one for each alternative.
TEST(RegexBudget, TheAlternativesShareOneBudget) {
    // Only "x!" can match, at offset 99999. Neither 'y' nor 'z' occurs in the text.
    const std::string text = std::string(100000, 'x') + "!";
    Compiled regex(RegexCompile("x!|y|z"));
    ASSERT_NE(regex, nullptr);
    std::uint64_t alone = 0, shared = 0;
    RegexLimits limits;
    limits.stepsTaken = &alone;
    ASSERT_EQ(RegexSearch(regex.get(), text, nullptr, nullptr, limits), RegexResult::Match);
    // One step less than the complete search took. If each alternative had this allowance to
    // itself, the work spread over them would still fit and the search would match; with a single
    // budget it must run out.
    limits.steps = alone - 1;
    limits.stepsTaken = &shared;
    EXPECT_EQ(RegexSearch(regex.get(), text, nullptr, nullptr, limits), RegexResult::Error);
    EXPECT_EQ(shared, alone - 1);
}

// The flag is already up when the search begins, yet the search still takes one full interval of
// steps, because it looks at the flag only at intervals. The exact count pins how long a cancelled
// search may go on.
TEST(RegexBudget, ARaisedCancelFlagEndsTheSearchAtItsNextLook) {
    const std::string text = std::string(1 << 20, 'x') + " http://x.com/a.gif";
    Compiled regex(RegexCompile(kImageAddress));
    ASSERT_NE(regex, nullptr);
    std::atomic<bool> cancel{true};
    std::uint64_t taken = 0;
    RegexLimits limits;
    limits.cancel = &cancel;
    limits.stepsTaken = &taken;
    EXPECT_EQ(RegexSearch(regex.get(), text, nullptr, nullptr, limits), RegexResult::Error);
    EXPECT_EQ(taken, REGEX_CANCEL_INTERVAL);

    // The limits hold a pointer to the flag, so lowering it is enough to search again with the
    // same limits and expression. A cancelled search must leave nothing behind that stops the next
    // one.
    cancel = false;
    std::size_t at = 0;
    EXPECT_EQ(RegexSearch(regex.get(), text, &at, nullptr, limits), RegexResult::Match);
    EXPECT_EQ(at, text.size() - 18);
}

}  // namespace
}  // namespace platform
