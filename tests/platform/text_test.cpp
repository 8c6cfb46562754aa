// Tests for platform/text.cpp: bounded copies and formats, comparison, and
// UTF-8 <-> UTF-16 conversion.
#include "platform/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <memory>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform {
namespace {

// The result for output that was cut to fit; the tests then also check the prefix left in the
// buffer.
constexpr HRESULT kCut = STRSAFE_E_INSUFFICIENT_BUFFER;

// A destination with guard units behind the capacity we hand out: every test
// that gives the code a capacity also checks that nothing landed past it.
template <typename C>
struct Guarded {
    // Not zero, so a terminator written past the capacity is noticed just like any other
    // character.
    static constexpr C kGuard = static_cast<C>(0x7F);
    // Larger than the biggest capacity the tests pass for a valid call, so some guard units are
    // left to check.
    static constexpr std::size_t kSize = 96;
    C buf[kSize];

    // No unit is zero at first, so a terminator found later must have been written by the code
    // under test.
    Guarded() { std::fill(std::begin(buf), std::end(buf), kGuard); }

    // A capacity of 0 checks the whole buffer, which is how tests show that nothing was written.
    // The minimum keeps the start inside the array for larger values.
    bool IntactFrom(std::size_t cap) const {
        return std::all_of(buf + std::min(cap, kSize), buf + kSize, [](C c) { return c == kGuard; });
    }
    // Without a terminator this records a failure and returns the whole array; it does not read
    // past the end. EXPECT is used because ASSERT cannot leave a function that returns a value.
    std::basic_string<C> Text() const {
        const C* end = std::find(buf, buf + kSize, C(0));
        EXPECT_NE(end, buf + kSize) << "not terminated";
        return std::basic_string<C>(buf, end);
    }
};

// A copy of the text on the heap with no terminator after it, so the address
// sanitizer catches a read past its length.
template <typename C>
std::unique_ptr<C[]> Unterminated(std::basic_string_view<C> s) {
    // The block is exactly as long as the text, so even looking for a terminator one unit further
    // on is an error the sanitizer reports.
    auto p = std::make_unique<C[]>(s.size());
    std::copy(s.begin(), s.end(), p.get());
    return p;
}

// The integer directives are ASCII, so the wide format is the narrow one widened.
std::u16string Widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The replacement character is one unit in UTF-16 but three bytes in UTF-8, which matters wherever
// a capacity is tight.
const std::u16string kFffd16 = u"\uFFFD";
const std::string kFffd8 = "\xEF\xBF\xBD";

// ---- copies ----

TEST(StringCchCopy, WideCopiesAndCutsOnWholeCharacters) {
    // The capacity counts units and includes the terminator. With 5, "strip" keeps four letters.
    // "ab" and a surrogate pair are four units: capacity 4 leaves room for three, so the whole
    // pair is dropped and "ab" remains, while 5 takes everything.
    struct Row {
        const char* name;
        const char16_t* src;
        std::size_t cap;
        std::u16string expected;
        HRESULT hr;
    } rows[] = {
        {"fits with room to spare", u"strip", 8, u"strip", S_OK},
        {"exact fit leaves the last unit for the terminator", u"strip", 6, u"strip", S_OK},
        {"one short keeps the longest prefix", u"strip", 5, u"stri", kCut},
        {"capacity 1 gives an empty string", u"strip", 1, u"", kCut},
        {"empty source", u"", 1, u"", S_OK},
        {"null source copies as empty", nullptr, 4, u"", S_OK},
        {"truncation keeps a surrogate pair whole", u"ab\U0001F600", 4, u"ab", kCut},
        {"a pair that fits exactly is copied", u"ab\U0001F600", 5, u"ab\U0001F600", S_OK},
        {"lone lead surrogate becomes U+FFFD", u"a\xD800" u"b", 8, u"a\uFFFD" u"b", S_OK},
        {"lone trail surrogate becomes U+FFFD", u"\xDC00x", 8, u"\uFFFDx", S_OK},
        {"a reversed pair is two replacements", u"\xDE00\xD83D", 8, u"\uFFFD\uFFFD", S_OK},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Guarded<char16_t> g;
        EXPECT_EQ(StringCchCopyW(g.buf, row.cap, row.src), row.hr);
        EXPECT_EQ(g.Text(), row.expected);
        // Checked on successful rows as well, since a copy may return the right code and still
        // write too far.
        EXPECT_TRUE(g.IntactFrom(row.cap));
    }
}

// Here the capacity counts bytes. With 3, two are left for text: 'a' fits and the two-byte
// character does not. The same capacity leaves out the three-byte replacement for a malformed
// byte, because part of a U+FFFD would itself be malformed.
TEST(StringCchCopy, NarrowCutsOnWholeUtf8Sequences) {
    struct Row {
        const char* name;
        const char* src;
        std::size_t cap;
        std::string expected;
        HRESULT hr;
    } rows[] = {
        {"truncation keeps a two-byte sequence whole", "a\xC3\xA4", 3, "a", kCut},
        {"a two-byte sequence that fits", "a\xC3\xA4", 4, "a\xC3\xA4", S_OK},
        {"truncation keeps a four-byte sequence whole", "x\xF0\x9F\x98\x80", 5, "x", kCut},
        {"malformed byte becomes U+FFFD", "a\xFF" "b", 8, "a" + kFffd8 + "b", S_OK},
        {"a replacement that does not fit is left out whole", "a\xFF", 3, "a", kCut},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Guarded<char> g;
        EXPECT_EQ(StringCchCopyA(g.buf, row.cap, row.src), row.hr);
        EXPECT_EQ(g.Text(), row.expected);
        EXPECT_TRUE(g.IntactFrom(row.cap));
    }
}

TEST(StringCch, BadDestinationIsInvalidArg) {
    Guarded<char16_t> w;
    Guarded<char> a;
    EXPECT_EQ(StringCchCopyW(nullptr, 8, u"x"), E_INVALIDARG);
    EXPECT_EQ(StringCchPrintfA(nullptr, 8, "x"), E_INVALIDARG);
    EXPECT_EQ(StringCchCopyW(w.buf, 0, u"x"), E_INVALIDARG);
    EXPECT_EQ(StringCchPrintfA(a.buf, 0, "x"), E_INVALIDARG);
    // With no capacity there is no room even for the terminator, so the buffer must stay as it
    // was.
    EXPECT_TRUE(w.IntactFrom(0)) << "capacity 0 must not write the terminator";
    EXPECT_TRUE(a.IntactFrom(0));

    // A negative count cast to size_t is no bound to trust.
    EXPECT_EQ(StringCchCopyW(w.buf, static_cast<std::size_t>(-1), u"x"), E_INVALIDARG);
    EXPECT_EQ(StringCchPrintfA(a.buf, static_cast<std::size_t>(-1), "x"), E_INVALIDARG);
    // Unlike capacity 0, an oversized capacity still gets a terminator in the first unit, so a
    // caller that ignores the error reads an empty string and not old contents. Nothing after that
    // unit changes.
    EXPECT_EQ(w.buf[0], 0);
    EXPECT_EQ(a.buf[0], 0);
    EXPECT_TRUE(w.IntactFrom(1));
}

// cchMax includes the terminator, so 4 copies three units. The function returns the destination,
// not an error code, so a caller cannot tell from it that text was cut.
TEST(Lstrcpyn, CopiesAtMostCchMaxMinusOne) {
    Guarded<char16_t> g;
    EXPECT_EQ(lstrcpynW(g.buf, u"abcdef", 4), g.buf);
    EXPECT_EQ(g.Text(), u"abc");
    EXPECT_TRUE(g.IntactFrom(4));

    // Three units are available, and the pair would need the third and a fourth, so it is dropped
    // whole.
    Guarded<char16_t> pair;
    lstrcpynW(pair.buf, u"ab\U0001F600", 4);
    EXPECT_EQ(pair.Text(), u"ab") << "truncation keeps a surrogate pair whole";

    Guarded<char> narrow;
    lstrcpynA(narrow.buf, "a\xE2\x82\xAC", 3);
    EXPECT_EQ(narrow.Text(), "a") << "truncation keeps a UTF-8 sequence whole";

    Guarded<char16_t> none;
    lstrcpynW(none.buf, u"abc", 0);
    EXPECT_TRUE(none.IntactFrom(0)) << "cchMax 0 writes nothing";
    // A null source with room for a terminator gives an empty string; the buffer was untouched
    // until this call.
    lstrcpynW(none.buf, nullptr, 4);
    EXPECT_EQ(none.Text(), u"");
}

// lstrcpyn is how code takes the first n characters of a longer buffer, which
// need not be terminated within reach.
TEST(Lstrcpyn, NeverReadsPastCchMaxMinusOneSourceCharacters) {
    // With cchMax 4, three source units may be read, which is the whole block. Looking at a fourth
    // to see whether the text ends there would leave the allocation.
    auto abc = Unterminated<char16_t>(u"abc");
    Guarded<char16_t> g;
    lstrcpynW(g.buf, abc.get(), 4);
    EXPECT_EQ(g.Text(), u"abc");

    // A lead surrogate in the last slot cannot be checked without reading on.
    auto lead = Unterminated<char16_t>(u"a\xD83D");
    // Two units may be read, 'a' and the lead surrogate. Whether a trail follows is unknown, so
    // the lead is dropped and not replaced by U+FFFD, as it would be if the source were known to
    // end there.
    lstrcpynW(g.buf, lead.get(), 3);
    EXPECT_EQ(g.Text(), u"a");

    // The same rule for UTF-8: 0xC3 announces a second byte that lies beyond the two that may be
    // read.
    auto bytes = Unterminated<char>("a\xC3");
    Guarded<char> n;
    lstrcpynA(n.buf, bytes.get(), 3);
    EXPECT_EQ(n.Text(), "a");
}

// ---- comparison ----

int Sign(int v) { return (v > 0) - (v < 0); }

// Only the sign of each result is compared, since the size of a nonzero result carries no meaning
// for the caller.
TEST(Lstrcmp, OrdinalAndCaseInsensitiveOrder) {
    // Ordinal order goes by UTF-16 units, not by code points: U+E000 sorts after U+1F600 because
    // 0xE000 is greater than the lead surrogate 0xD83D. 'a' is above 'B' by value, so "apple"
    // sorts after "Banana" until case is folded.
    struct Row {
        const char* name;
        const char16_t* a;
        const char16_t* b;
        int ordinal;  // sign of lstrcmpW(a, b)
        int folded;   // sign of lstrcmpiW(a, b)
    } rows[] = {
        {"equal", u"strip", u"strip", 0, 0},
        {"ASCII case", u"STRIP", u"strip", -1, 0},
        {"Latin-1 case", u"\u00C4RGER", u"\u00E4rger", -1, 0},
        {"folding, not lowering: final sigma equals sigma", u"\u03C2", u"\u03C3", -1, 0},
        {"supplementary letters fold too", u"\U00010400", u"\U00010428", -1, 0},
        {"a prefix sorts first", u"strip", u"strips", -1, -1},
        {"case-insensitive order ignores case", u"apple", u"Banana", 1, -1},
        {"order across surrogates matches the ordinal order", u"\uE000", u"\U0001F600", 1, 1},
        {"different lone surrogates stay different", u"\xD800", u"\xDC00", -1, -1},
        {"null compares as empty", nullptr, u"", 0, 0},
        {"null sorts before text", nullptr, u"a", -1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Sign(lstrcmpW(row.a, row.b)), row.ordinal);
        // Swapping the arguments must flip the sign. A comparison that breaks this rule gives
        // sorts and searches inconsistent answers.
        EXPECT_EQ(Sign(lstrcmpW(row.b, row.a)), -row.ordinal);
        EXPECT_EQ(Sign(lstrcmpiW(row.a, row.b)), row.folded);
        EXPECT_EQ(Sign(lstrcmpiW(row.b, row.a)), -row.folded);
    }
}

// ---- printf ----

template <typename... A>
std::string FormatA(std::size_t cap, const char* fmt, A... args) {
    // The arguments are taken by value, so string literals arrive as pointers before they reach
    // the C-style variable arguments. Any result other than success or truncation fails here, and
    // the returned text shows whether something was cut.
    Guarded<char> g;
    HRESULT hr = StringCchPrintfA(g.buf, cap, fmt, args...);
    EXPECT_TRUE(g.IntactFrom(cap)) << "wrote past the capacity";
    EXPECT_TRUE(hr == S_OK || hr == kCut) << hr;
    return g.Text();
}

// The wide counterpart of FormatA, with the capacity counted in UTF-16 units.
template <typename... A>
std::u16string FormatW(std::size_t cap, const char16_t* fmt, A... args) {
    Guarded<char16_t> g;
    HRESULT hr = StringCchPrintfW(g.buf, cap, fmt, args...);
    EXPECT_TRUE(g.IntactFrom(cap)) << "wrote past the capacity";
    EXPECT_TRUE(hr == S_OK || hr == kCut) << hr;
    return g.Text();
}

// More than the expected outputs need, and still 16 units short of the guarded buffer.
constexpr std::size_t kRoomy = 80;

// Every row runs through both the narrow and the wide formatter.
TEST(StringCchPrintf, IntegerDirectives) {
    // Some results take more than one step. "%08.3d" of -7 pads the digits to 007, adds the sign,
    // and fills up to width 8 with blanks, since the precision turns the zero flag off. "%#06x" of
    // 255 counts the prefix in the width, so two zeros go between 0x and ff. "%hu" of 65541 keeps
    // the low 16 bits, 65541 - 65536 = 5. An unknown directive takes no argument, so the %d after
    // %q still prints the first one.
    struct Row {
        const char* name;
        const char* fmt;
        int a0, a1, a2;  // extra arguments are ignored, as in C
        const char* expected;
    } rows[] = {
        {"plain", "%d", -42, 0, 0, "-42"},
        {"i is d", "%i", 7, 0, 0, "7"},
        {"INT_MIN", "%d", INT_MIN, 0, 0, "-2147483648"},
        {"width right-justifies", "[%5d]", 42, 0, 0, "[   42]"},
        {"minus left-justifies", "[%-5d]", 42, 0, 0, "[42   ]"},
        {"zero pads after the sign", "%05d", -42, 0, 0, "-0042"},
        {"minus beats zero", "[%-05d]", 42, 0, 0, "[42   ]"},
        {"plus", "%+d", 5, 0, 0, "+5"},
        {"space", "% d", 5, 0, 0, " 5"},
        {"plus beats space", "%+ d", 5, 0, 0, "+5"},
        {"plus leaves a minus alone", "%+d", -5, 0, 0, "-5"},
        {"precision pads the digits", "%.3d", 7, 0, 0, "007"},
        {"precision switches the zero flag off", "[%08.3d]", -7, 0, 0, "[    -007]"},
        {"zero at precision 0 prints no digits", "[%.0d]", 0, 0, 0, "[]"},
        {"u of -1", "%u", -1, 0, 0, "4294967295"},
        {"hex", "%x", 255, 0, 0, "ff"},
        {"upper hex with prefix", "%#X", 255, 0, 0, "0XFF"},
        {"no prefix on zero", "%#x", 0, 0, 0, "0"},
        {"zero padding goes after the prefix", "%#06x", 255, 0, 0, "0x00ff"},
        {"octal", "%o", 8, 0, 0, "10"},
        {"# gives octal a leading 0", "%#o", 8, 0, 0, "010"},
        {"# octal zero at precision 0 still prints 0", "%#.0o", 0, 0, 0, "0"},
        {"h narrows to short", "%hd", 65535, 0, 0, "-1"},
        {"hu", "%hu", 65541, 0, 0, "5"},
        {"hh narrows to char", "%hhu", 257, 0, 0, "1"},
        {"l is 32 bits as on Windows", "%ld %lu", -1, -1, 0, "-1 4294967295"},
        {"I32", "%I32d", -3, 0, 0, "-3"},
        {"star width", "[%*d]", 4, 7, 0, "[   7]"},
        {"negative star width left-justifies", "[%*d]", -4, 7, 0, "[7   ]"},
        {"star precision", "%.*d", 3, 7, 0, "007"},
        {"negative star precision counts as none", "%.*d", -1, 7, 0, "7"},
        {"star width and precision", "[%*.*d]", 5, 3, 7, "[  007]"},
        {"percent", "100%%", 0, 0, 0, "100%"},
        {"chars", "%c%c", 'o', 'k', 0, "ok"},
        {"char with width", "[%3c][%-2c]", 'x', 'y', 0, "[  x][y ]"},
        {"a 0 char prints as nothing", "[%c]", 0, 0, 0, "[]"},
        {"unknown directive prints as written", "%q%d", 5, 0, 0, "%q5"},
        {"%n is never honoured", "%n", 0, 0, 0, "%n"},
        {"a lone percent at the end", "50%", 0, 0, 0, "50%"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FormatA(kRoomy, row.fmt, row.a0, row.a1, row.a2), row.expected);
        // The widened format is a temporary, but it lives until the whole expression ends, so the
        // pointer from c_str stays valid during the call.
        EXPECT_EQ(FormatW(kRoomy, Widen(row.fmt).c_str(), row.a0, row.a1, row.a2), Widen(row.expected));
    }
}

// The value is followed by the int 42. In the row that prints both, 42 comes out right only if I64
// took exactly the one 64-bit argument before it. A value of -1 read as unsigned gives the 64-bit
// maximum.
TEST(StringCchPrintf, SixtyFourBitAndPointerDirectives) {
    struct Row {
        const char* name;
        const char* fmt;
        long long value;
        const char* expected;
    } rows[] = {
        {"ll minimum", "%lld", LLONG_MIN, "-9223372036854775808"},
        {"llu maximum", "%llu", -1, "18446744073709551615"},
        {"I64 reads 64 bits", "%I64d|%d", -1, "-1|42"},
        {"I64X", "%I64X", 0x123456789ABCDEF0, "123456789ABCDEF0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FormatA(kRoomy, row.fmt, row.value, 42), row.expected);
        EXPECT_EQ(FormatW(kRoomy, Widen(row.fmt).c_str(), row.value, 42), Widen(row.expected));
    }

    // The largest value shows a directive that reads fewer bits than size_t has.
    std::size_t big = SIZE_MAX;
    EXPECT_EQ(FormatA(kRoomy, "%zu", big), std::to_string(big));

    // Pointers print all their digits in upper case without "0x", as on Windows.
    const std::size_t digits = 2 * sizeof(void*);
    // There are two hex digits per byte, so null prints as 16 zeros where pointers have 8 bytes.
    // 0xABC replaces the last three of them.
    EXPECT_EQ(FormatA(kRoomy, "%p", static_cast<void*>(nullptr)), std::string(digits, '0'));
    EXPECT_EQ(FormatW(kRoomy, u"%p", reinterpret_cast<void*>(0xABC)), Widen(std::string(digits - 3, '0') + "ABC"));
}

// In a wide format the plain %s and %c take wide arguments and the capitals take narrow ones. A
// prefix overrides that: l and w mean wide, h means narrow, whatever the letter's case. Variable
// arguments carry no type, so each argument here has to match its directive.
TEST(StringCchPrintf, WideFormatReadsSAsWideAndUpperSAsNarrow) {
    EXPECT_EQ(FormatW(kRoomy, u"%s|%S|%ls|%ws|%hs|%hS|%lS", u"\u00C4rger", "gr\xC3\xBCn", u"l", u"w", "h", "H", u"L"),
              u"\u00C4rger|gr\u00FCn|l|w|h|H|L");
    EXPECT_EQ(FormatW(kRoomy, u"%c%C%lc%hc%wc", u'\u00C4', 'b', u'\u20AC', 'd', u'e'), u"\u00C4b\u20ACde");
    // The casts give each null the pointer type its directive reads.
    EXPECT_EQ(FormatW(kRoomy, u"%s|%S", static_cast<const char16_t*>(nullptr), static_cast<const char*>(nullptr)),
              u"(null)|(null)");
    // Half a character is no character.
    EXPECT_EQ(FormatW(kRoomy, u"%c%C", 0xD800, 0xC3), kFffd16 + kFffd16);
}

// The mirror of the wide rules: plain letters are narrow and capitals wide, while l and h keep
// their meaning. Wide arguments come out as UTF-8, so one character may take up to four bytes, as
// the pair read by %ls does.
TEST(StringCchPrintf, NarrowFormatReadsSAsNarrowAndUpperSAsWide) {
    EXPECT_EQ(FormatA(kRoomy, "%s|%S|%ls|%hs", "gr\xC3\xBCn", u"\u00C4\u20AC", u"\U0001F600", "h"),
              "gr\xC3\xBCn|\xC3\x84\xE2\x82\xAC|\xF0\x9F\x98\x80|h");
    EXPECT_EQ(FormatA(kRoomy, "%c%C%lc%hc", 'a', u'\u20AC', u'\u00D6', 'd'), "a\xE2\x82\xAC\xC3\x96" "d");
    EXPECT_EQ(FormatA(kRoomy, "%s|%S", static_cast<const char*>(nullptr), static_cast<const char16_t*>(nullptr)),
              "(null)|(null)");
    // The same two halves with the roles exchanged: %c gets the lone UTF-8 byte and %C the lone
    // surrogate.
    EXPECT_EQ(FormatA(kRoomy, "%c%C", 0xC3, 0xDC00), kFffd8 + kFffd8);
}

// Width and precision count differently in narrow output. Width 4 over two characters stored in
// five bytes adds two blanks, because it counts characters. Precision 2 over 'a' and a two-byte
// character counts bytes, would split the second character, and so keeps only 'a'.
TEST(StringCchPrintf, StringWidthAndPrecision) {
    struct Row {
        const char* name;
        const char* fmt;
        const char* arg;
        std::string expected;
    } rows[] = {
        {"precision", "%.3s", "abcdef", "abc"},
        {"width", "[%6s]", "abc", "[   abc]"},
        {"minus width", "[%-6s]", "abc", "[abc   ]"},
        {"width counts characters, not bytes", "[%4s]", "\xC3\xA4\xE2\x82\xAC", "[  \xC3\xA4\xE2\x82\xAC]"},
        {"precision cut keeps a UTF-8 sequence whole", "[%.2s]", "a\xC3\xA4", "[a]"},
        {"precision applies to (null)", "%.3s", nullptr, "(nu"},
        {"invalid UTF-8 argument becomes U+FFFD", "%s", "a\xC0\xAF" "b", "a" + kFffd8 + kFffd8 + "b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FormatA(kRoomy, row.fmt, row.arg), row.expected);
    }
    // Precision counts units here: the second would be the lead surrogate alone, so it is left
    // out.
    EXPECT_EQ(FormatW(kRoomy, u"[%.2s]", u"a\U0001F600"), u"[a]") << "precision cut keeps a surrogate pair whole";
    // With no precision the terminator proves that the surrogate is alone, so it is replaced and
    // not dropped.
    EXPECT_EQ(FormatW(kRoomy, u"%s", u"a\xD800"), u"a" + kFffd16);
}

// A precision lets the caller pass text without a terminator, so the formatter must stop after
// that many units and must not measure the string first.
TEST(StringCchPrintf, PrecisionBoundsTheReadOfAnUnterminatedArgument) {
    auto abc = Unterminated<char>("abc");
    EXPECT_EQ(FormatA(kRoomy, "%.3s", abc.get()), "abc");
    // The precision ends the read right after the lead surrogate, so its partner is unknown and it
    // is dropped, as in lstrcpynW.
    auto lead = Unterminated<char16_t>(u"a\xD83D");
    EXPECT_EQ(FormatW(kRoomy, u"%.2s", lead.get()), u"a");
}

// Output stops for good at the first thing that does not fit. With "%sx" and capacity 2, one unit
// is free; the pair needs two, and the 'x' that would fit must not follow, or the result would no
// longer be a prefix of the full text.
TEST(StringCchPrintf, TruncationKeepsTheLongestWholePrefix) {
    // Padding is cut like text: "[%5s]" with capacity 4 keeps the bracket and two of the four
    // blanks. In "[%-4s]" the pair does not fit after "[a", and the unit left over is not filled
    // with a blank either.
    struct Row {
        const char* name;
        const char16_t* fmt;
        const char16_t* arg;
        std::size_t cap;
        std::u16string expected;
        HRESULT hr;
    } rows[] = {
        {"exact fit", u"%s!", u"ab", 4, u"ab!", S_OK},
        {"one short", u"%s!", u"ab", 3, u"ab", kCut},
        {"truncation keeps a surrogate pair whole", u"ab%s", u"\U0001F600", 4, u"ab", kCut},
        {"a pair in the format itself is kept whole", u"a\U0001F600%s", u"", 3, u"a", kCut},
        {"a character that does not fit ends the output", u"%sx", u"\U0001F600", 2, u"", kCut},
        {"cut inside the padding", u"[%5s]", u"a", 4, u"[  ", kCut},
        {"padding after a cut text is not squeezed in", u"[%-4s]", u"a\U0001F600", 4, u"[a", kCut},
        {"capacity 1", u"%s", u"a", 1, u"", kCut},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Guarded<char16_t> g;
        EXPECT_EQ(StringCchPrintfW(g.buf, row.cap, row.fmt, row.arg), row.hr);
        EXPECT_EQ(g.Text(), row.expected);
        EXPECT_TRUE(g.IntactFrom(row.cap));
    }

    Guarded<char> n;
    // Two bytes are available after reserving the terminator. The accented letter takes two in
    // UTF-8, so only 'a' goes in.
    EXPECT_EQ(StringCchPrintfA(n.buf, 3, "%S", u"a\u00E9"), kCut);
    EXPECT_EQ(n.Text(), "a") << "narrow output keeps a UTF-8 sequence whole";
    EXPECT_EQ(StringCchPrintfA(n.buf, 4, "%d", 12345), kCut);
    EXPECT_EQ(n.Text(), "123");

    // A width of two billion is bounded by the destination, not written out.
    EXPECT_EQ(StringCchPrintfA(n.buf, 8, "%2000000000d", 5), kCut);
    EXPECT_EQ(n.Text(), "       ");
    EXPECT_TRUE(n.IntactFrom(8));
}

// The V functions take a va_list, which only a variadic function can make from its own arguments.
// The result is kept in a variable so that va_end runs before the return.
HRESULT CallVW(LPWSTR dest, std::size_t cap, LPCWSTR fmt, ...) {
    va_list args;
    va_start(args, fmt);
    HRESULT hr = StringCchVPrintfW(dest, cap, fmt, args);
    va_end(args);
    return hr;
}

// The narrow counterpart of CallVW.
HRESULT CallVA(char* dest, std::size_t cap, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    HRESULT hr = StringCchVPrintfA(dest, cap, fmt, args);
    va_end(args);
    return hr;
}

// A string, an int, a 64-bit value and a narrow string follow one another, so a directive that
// takes the wrong amount would upset the ones after it. In the narrow call, capacity 6 leaves five
// bytes: "ab" and the first three letters of the converted wide argument.
TEST(StringCchVPrintf, TakesTheCallersArgumentsInOrder) {
    Guarded<char16_t> w;
    EXPECT_EQ(CallVW(w.buf, kRoomy, u"%s=%d (%I64u, %S)", u"strip", 3, 5ull, "x"), S_OK);
    EXPECT_EQ(w.Text(), u"strip=3 (5, x)");
    Guarded<char> a;
    EXPECT_EQ(CallVA(a.buf, 6, "%s%S", "ab", u"cdef"), kCut);
    EXPECT_EQ(a.Text(), "abcde");
}

// ---- conversion ----

// Every row also goes through the Windows-shaped call with an explicit length
// over an unterminated heap copy, so a read past the length is caught.
TEST(Utf8ToUtf16, ReplacesEveryMalformedSequence) {
    // The number of replacements matters as much as their presence. E2 82 is a valid beginning cut
    // short and gives one U+FFFD. E0 80 AF gives three, since 80 may not follow E0 and neither
    // remaining byte can start a character.
    struct Row {
        const char* name;
        // A view with its own length, so the row with an embedded NUL is not cut at it.
        std::string_view in;
        std::u16string expected;
    } rows[] = {
        {"valid one- to four-byte characters", "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", u"a\u00E4\u20AC\U0001F600"},
        {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"lone continuation byte", "\x80", kFffd16},
        {"C0 is always overlong", "\xC0\xAF", kFffd16 + kFffd16},
        {"overlong three-byte form", "\xE0\x80\xAF", kFffd16 + kFffd16 + kFffd16},
        {"encoded surrogate", "\xED\xA0\x80", kFffd16 + kFffd16 + kFffd16},
        {"above U+10FFFF", "\xF4\x90\x80\x80", kFffd16 + kFffd16 + kFffd16 + kFffd16},
        {"F5 never starts a sequence", "\xF5\x80", kFffd16 + kFffd16},
        {"a sequence cut at the end is one U+FFFD", "a\xE2\x82", u"a" + kFffd16},
        {"a broken sequence does not swallow the next character", "\xE2\x82z", kFffd16 + u"z"},
        {"a lead byte inside a sequence starts over", "\xE2\xC3\xA4", kFffd16 + u"\u00E4"},
        {"an embedded NUL is kept", std::string_view("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Utf8ToUtf16(row.in), row.expected);

        auto src = Unterminated(row.in);
        Guarded<char16_t> g;
        int n = MultiByteToWideChar(CP_UTF8, 0, src.get(), static_cast<int>(row.in.size()), g.buf, 40);
        // Built from the returned count, not from a terminator: an explicit length writes none,
        // and one row contains a NUL. The maximum keeps an unexpected negative count from becoming
        // a huge length.
        EXPECT_EQ(std::u16string(g.buf, std::max(n, 0)), row.expected);
    }
}

// Each surrogate without a partner becomes one U+FFFD of three bytes. A lead before an ordinary
// character must be replaced without taking that character with it.
TEST(Utf16ToUtf8, ReplacesEveryLoneSurrogate) {
    struct Row {
        const char* name;
        std::u16string_view in;
        std::string expected;
    } rows[] = {
        {"valid characters and a pair", u"a\u00E4\u20AC\U0001F600\uFFFF",
         "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBF"},
        {"lone lead at the end", u"a\xD83D", "a" + kFffd8},
        {"lone trail", u"\xDE00", kFffd8},
        {"a reversed pair", u"\xDE00\xD83D", kFffd8 + kFffd8},
        {"a lead before a non-trail keeps the non-trail", u"\xD83Dx", kFffd8 + "x"},
        {"an embedded NUL is kept", std::u16string_view(u"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Utf16ToUtf8(row.in), row.expected);

        auto src = Unterminated(row.in);
        Guarded<char> g;
        // Neither TRUE nor FALSE, so a call that leaves the flag unset fails the check below.
        BOOL used = -1;
        int n = WideCharToMultiByte(CP_UTF8, 0, src.get(), static_cast<int>(row.in.size()), g.buf, 40, nullptr,
                                    &used);
        EXPECT_EQ(std::string(g.buf, std::max(n, 0)), row.expected);
        // The flag must say whether anything was replaced. The check infers this from U+FFFD in
        // the expected text, so it holds only while no row has a genuine U+FFFD in its input.
        EXPECT_EQ(used, row.expected.find(kFffd8) != std::string::npos ? TRUE : FALSE);
    }
}

TEST(MultiByteToWideChar, WindowsLengthAndSizeRules) {
    const char* text = "a\xC3\xA4\xF0\x9F\x98\x80";  // a, ä, one pair: 4 units

    // A length of -1 means the text ends at its terminator, which is converted and counted: four
    // units and one more.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0), 5) << "size query counts the terminator";
    // An explicit length of 3 covers 'a' and the two-byte letter, so two units and no terminator.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 3, nullptr, 0), 2) << "CP_ACP is UTF-8 too";

    Guarded<char16_t> g;
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, g.buf, 5), 5);
    EXPECT_EQ(g.Text(), u"a\u00E4\U0001F600");
    EXPECT_TRUE(g.IntactFrom(5));

    Guarded<char16_t> counted;
    // The three units fill the capacity exactly, which succeeds because no terminator has to fit.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, counted.buf, 3), 3);
    EXPECT_TRUE(counted.IntactFrom(3)) << "an explicit length converts no terminator";

    Guarded<char16_t> small;
    // Cleared first, so the error read afterwards must come from this call.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, small.buf, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // The four units of text would fill the buffer and leave no room for the terminator, so the
    // pair is dropped and the terminator follows the prefix. The call still returns 0, so the
    // caller learns of the prefix only by looking.
    EXPECT_EQ(small.Text(), u"a\u00E4") << "the prefix left behind keeps the pair whole";
    EXPECT_TRUE(small.IntactFrom(4));
}

TEST(WideCharToMultiByte, WindowsLengthAndSizeRules) {
    const char16_t* text = u"a\u20AC";  // 1 + 3 bytes

    BOOL used = -1;
    // One byte, three bytes and the terminator. The size query sets the flag too, although it
    // writes no text.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, &used), 5);
    EXPECT_EQ(used, FALSE);

    Guarded<char> g;
    // The flag pointer is optional; here it is null.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, g.buf, 5, nullptr, nullptr), 5);
    EXPECT_EQ(g.Text(), "a\xE2\x82\xAC");
    EXPECT_TRUE(g.IntactFrom(5));

    Guarded<char> small;
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, small.buf, 4, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // 'a' and the three-byte character would take all four bytes and leave none for the
    // terminator, so only 'a' stays.
    EXPECT_EQ(small.Text(), "a") << "the prefix left behind keeps the sequence whole";
    EXPECT_TRUE(small.IntactFrom(4));
}

// One table serves both directions, so a row says which pointers are null and does not hold them.
// Each row breaks a single rule, and a capacity of 8 is ample for "ab", so a failure cannot come
// from lack of room.
TEST(CodePageConversion, BadArgumentsFailWithInvalidParameter) {
    struct Row {
        const char* name;
        UINT codePage;
        bool nullSource;
        int length;
        bool nullDest;
        int cap;
    } rows[] = {
        {"a code page other than UTF-8", 437, false, -1, false, 8},
        {"null source", CP_UTF8, true, -1, false, 8},
        {"length 0", CP_UTF8, false, 0, false, 8},
        {"length below -1", CP_UTF8, false, -2, false, 8},
        {"negative capacity", CP_UTF8, false, -1, false, -1},
        {"null destination with a capacity", CP_UTF8, false, -1, true, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        char narrow[8];
        char16_t wide[8];
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(MultiByteToWideChar(row.codePage, 0, row.nullSource ? nullptr : "ab", row.length,
                                      row.nullDest ? nullptr : wide, row.cap),
                  0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        // Reset again, or the second call could pass on the error left by the first.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(WideCharToMultiByte(row.codePage, 0, row.nullSource ? nullptr : u"ab", row.length,
                                      row.nullDest ? nullptr : narrow, row.cap, nullptr, nullptr),
                  0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

TEST(ReadC1AsWindows1252, MapsC1CodesAndNothingElse) {
    std::u16string text;
    // Builds all 32 codes from 0x80 to 0x9F, so the expected text lists the full mapping in order.
    // Five of them, 81, 8D, 8F, 90 and 9D, have no character in Windows-1252 and must come back
    // unchanged.
    for (char16_t c = 0x80; c < 0xA0; ++c) text += c;
    ReadC1AsWindows1252(text);
    EXPECT_EQ(text, u"\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u008D"
                    u"\u017D\u008F\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A"
                    u"\u0153\u009D\u017E\u0178");

    // 7F and A0 are the neighbours just outside the range. The others check that text already
    // holding real punctuation or a surrogate pair is left alone.
    std::u16string other = u"a\u007F\u00A0\u00FF\u2019\U0001F600";
    const std::u16string before = other;
    ReadC1AsWindows1252(other);
    EXPECT_EQ(other, before);
}

TEST(WideView, StopsAtTheTerminatorAndTakesNull) {
    EXPECT_EQ(WideView(u"ab\0c"), u"ab");
    EXPECT_TRUE(WideView(nullptr).empty());
    // Lengths count UTF-16 units, so the letter and the pair make three.
    EXPECT_EQ(lstrlenW(u"a\U0001F600"), 3);
    EXPECT_EQ(lstrlenW(nullptr), 0);
}

}  // namespace
}  // namespace platform
