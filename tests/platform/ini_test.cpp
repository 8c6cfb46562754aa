/*
 * Checks the platform layer's INI functions against real files on disk. The fixture gives a test
 * its own temporary folder, stores exact bytes there, calls the profile functions through thin
 * helpers and compares the text read back, the bytes left behind or both. Many tests are tables
 * whose rows share one path, so a row depends on the storing helper giving the file a new
 * modification time: a copy cached for the previous row must not answer for this one. Later tests
 * turn to that cache, to failing writes, threads and batches, and the last one needs no file
 * because it covers number parsing alone.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/error.h"
#include "platform/ini.h"

using namespace platform;
using namespace std::string_literals;  // "..."s keeps a NUL inside the bytes
namespace fs = std::filesystem;

namespace {

// Test paths are ASCII apart from the one test that is about a non-ASCII name.
std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Narrows a name for a failure message, since a char16_t pointer would not print as readable text.
// Units from 128 up become '?', so a surrogate pair shows as two question marks. The loop runs to
// the terminator, so a null pointer is not accepted.
std::string Utf16Name(const char16_t* s) {
    std::string out;
    for (; *s; ++s) out += static_cast<char>(*s < 128 ? *s : '?');
    return out;
}

// The bytes of a UTF-16LE file.
std::string Utf16Le(std::u16string_view s) {
    // Each unit goes out low byte first: U+00C4 becomes C4 00, and a leading U+FEFF becomes FF FE,
    // the byte order mark. Characters beyond U+FFFF arrive as two surrogate units already and need
    // no special step. No mark is added here, so callers put U+FEFF in their text.
    std::string out;
    for (char16_t c : s) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// What one read produced. The returned count is kept apart from the text so that a test can catch
// a call that fills the buffer properly but reports another length.
struct Read {
    std::u16string text;
    DWORD returned;
};

// A folder per test means a directory listing shows precisely what a call created, which is how
// the tests notice temporary files left behind by a write.
class Ini : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so it needs this writable string, and the
        // folder's final name is known only after the call.
        std::string pattern = ::testing::TempDir() + "ini_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

public:  // for the table rows' lambdas too
    // The name may contain a folder of its own: "missing/settings.ini" is used to aim at a
    // directory that does not exist.
    std::string Path(const std::string& name = "settings.ini") const { return dir_ + "/" + name; }

    // Written in place, as an editor without safe saves does. Every stored
    // file gets a modification time of its own: two stores within one tick of
    // the file system's clock would otherwise look alike to a cache keyed on
    // the time, and the tests would depend on the machine's speed.
    void Store(const std::string& bytes, const std::string& name = "settings.ini") const {
        // Static, so the count runs on across tests in the same process. The first store is
        // stamped 1,600,000,001 seconds, the next one second later. Initializers in braces are
        // evaluated left to right, so the second entry sees the value the first has just
        // incremented.
        static long long stores = 0;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file. That has to happen before the time is set below, because bytes written
        // afterwards would stamp the file with the current time again.
        std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << bytes;
        struct timespec times[2] = {{1'600'000'000 + ++stores, 0}, {1'600'000'000 + stores, 0}};
        // A failed ASSERT returns from this helper only. The calling test is marked as failed but
        // carries on.
        ASSERT_EQ(utimensat(AT_FDCWD, Path(name).c_str(), times, 0), 0);
    }
    // Binary mode keeps CR, NUL and Ctrl-Z as they are on disk. A file that cannot be opened
    // yields an empty string, the same as an empty file, so tests about absence use fs::exists or
    // Names instead.
    std::string Contents(const std::string& name = "settings.ini") const {
        std::ifstream in(Path(name), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // Directory order is unspecified. The tests only compare against lists of at most one name or
    // check the size, so no sorting is needed; a test expecting several names would have to sort
    // first.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        return names;
    }

    // The default "<default>" is a marker that no test stores as a value, so a missing key can be
    // told from an empty one.
    Read Get(LPCWSTR section, LPCWSTR key, LPCWSTR def = u"<default>", DWORD size = 256,
             const std::string& name = "settings.ini") const {
        // With size 4 the call may use elements 0 to 3, and element 4 has to remain '#'. Filling
        // with '#' rather than zeros also means that a terminator found in the buffer was put
        // there by the call.
        std::vector<WCHAR> buffer(size + 1, u'#');  // one more, to see a write past the size
        DWORD n = GetPrivateProfileStringW(section, key, def, buffer.data(), size, Widen(Path(name)).c_str());
        EXPECT_EQ(buffer[size], u'#') << "wrote past nSize";
        // The text stops at the first NUL while n is taken as reported, so the two can disagree
        // and a test can compare them.
        return Read{std::u16string(buffer.data()), n};
    }
    // Reads with room for 256 units, terminator included, so a longer value would come back cut to
    // 255. A missing section, key or file comes back as "<default>".
    std::u16string Value(LPCWSTR section, LPCWSTR key) const { return Get(section, key).text; }

    // Null pointers pass straight through and carry meaning: a null value deletes the key, and a
    // null key deletes the whole section.
    BOOL Put(LPCWSTR section, LPCWSTR key, LPCWSTR value, const std::string& name = "settings.ini") const {
        return WritePrivateProfileStringW(section, key, value, Widen(Path(name)).c_str());
    }

    std::string dir_;
};

// ---------------------------------------------------------------------------
// Reading

TEST_F(Ini, ReadsAsWindowsDoes) {
    // The size column counts UTF-16 units including the terminator. For "a", an emoji and "b",
    // size 3 leaves two units; the second would be half of a surrogate pair, so just "a" is
    // expected. Size 4 leaves three, enough for "a" and the whole pair. Rows with an empty file
    // reach the default by way of a missing section, which shows that defaults are trimmed and cut
    // as well.
    struct Row {
        const char* what;
        // A std::string rather than a pointer, so that rows with an embedded NUL keep the bytes
        // after it.
        std::string file;
        const char16_t* section;
        const char16_t* key;
        const char16_t* def;
        DWORD size;
        std::u16string expected;
    } rows[] = {
        {"names match without regard to case", "[Strip]\nTitle=Garfield\n", u"STRIP", u"tItLe", u"d", 64, u"Garfield"},
        {"case folding beyond ASCII", "[Ärger]\nÖl=1\n", u"äRGER", u"öL", u"d", 64, u"1"},
        {"blanks around names, brackets and values go, inner ones stay",
         " \t[ Strip ]\t \n  Title \t=  Hello   World \t\n", u"Strip", u"Title", u"d", 64, u"Hello   World"},
        {"double quotes go and keep the blanks inside", "[S]\nk=  \" a b \"  \n", u"S", u"k", u"d", 64, u" a b "},
        {"single quotes go", "[S]\nk='x'\n", u"S", u"k", u"d", 64, u"x"},
        {"mismatched quotes stay", "[S]\nk=\"x'\n", u"S", u"k", u"d", 64, u"\"x'"},
        {"a lone quote stays", "[S]\nk=\"\n", u"S", u"k", u"d", 64, u"\""},
        {"quotes inside the value stay", "[S]\nk=a \"b\"\n", u"S", u"k", u"d", 64, u"a \"b\""},
        {"only one pair of quotes goes", "[S]\nk=\"\"x\"\"\n", u"S", u"k", u"d", 64, u"\"x\""},
        {"the value runs past further '='", "[S]\nurl=http://x/?a=b&c=d\n", u"S", u"url", u"d", 64,
         u"http://x/?a=b&c=d"},
        {"key= is an empty value, not the default", "[S]\nk=\n", u"S", u"k", u"d", 64, u""},
        {"a line without '=' is no key", "[S]\nk\n", u"S", u"k", u"d", 64, u"d"},
        {"';' starts no comment: the key is named \";k\"", "[S]\n;k=x\n", u"S", u";k", u"d", 64, u"x"},
        {"a comment-looking line is no key of the plain name", "[S]\n;k=x\n", u"S", u"k", u"d", 64, u"d"},
        {"the first of duplicate keys wins", "[S]\nk=1\nK=2\n", u"S", u"k", u"d", 64, u"1"},
        {"the first of duplicate sections wins", "[S]\nk=1\n[s]\nk=2\n", u"S", u"k", u"d", 64, u"1"},
        {"keys of a later duplicate section are not seen", "[S]\nk=1\n[S]\nj=2\n", u"S", u"j", u"d", 64, u"d"},
        {"mixed CR, CRLF and LF endings all read", "[S]\ra=1\r\nb=2\nc=3", u"S", u"c", u"d", 64, u"3"},
        {"a CR-only ending ends the value", "[S]\ra=1\rb=2\r", u"S", u"a", u"d", 64, u"1"},
        {"keys before the first section are in none", "k=1\n[S]\n", u"S", u"k", u"d", 64, u"d"},
        {"text after a header's ']' is ignored", "[S] ; note\nk=1\n", u"S", u"k", u"d", 64, u"1"},
        {"a missing section gives the default", "[S]\nk=1\n", u"T", u"k", u"d", 64, u"d"},
        {"a missing key gives the default", "[S]\nk=1\n", u"S", u"j", u"d", 64, u"d"},
        {"the default loses trailing blanks only", "", u"S", u"k", u"  dflt   ", 64, u"  dflt"},
        {"a null default is empty", "", u"S", u"k", nullptr, 64, u""},
        {"a long value is cut to size - 1", "[S]\nk=abcdef\n", u"S", u"k", u"d", 4, u"abc"},
        {"a value exactly size - 1 long is whole", "[S]\nk=abc\n", u"S", u"k", u"d", 4, u"abc"},
        {"size 1 leaves room for the terminator only", "[S]\nk=abc\n", u"S", u"k", u"d", 1, u""},
        {"a cut never splits a surrogate pair", "[S]\nk=a\U0001F600b\n", u"S", u"k", u"d", 3, u"a"},
        {"a pair that fits is kept", "[S]\nk=a\U0001F600b\n", u"S", u"k", u"d", 4, u"a\U0001F600"},
        {"the default is cut the same way", "", u"S", u"k", u"abcdef", 3, u"ab"},
        {"a NUL ends the value", "[S]\r\nk=ab\0cd\r\n"s, u"S", u"k", u"d", 64, u"ab"},
        {"a NUL before '=' leaves a line without a key", "[S]\r\nk\0=1\r\n"s, u"S", u"k", u"d", 64, u"d"},
        {"a NUL ends a header's name", "[S\0T]\r\nk=1\r\n"s, u"S", u"k", u"d", 64, u"1"},
        {"a Ctrl-Z that ends the file ends the value", "[S]\r\nk=v\x1A", u"S", u"k", u"d", 64, u"v"},
        {"so does a run of them", "[S]\r\nk=v \x1A\x1A", u"S", u"k", u"d", 64, u"v"},
        {"a Ctrl-Z elsewhere is a character", "[S]\r\nk=a\x1A" "b\r\n", u"S", u"k", u"d", 64, u"a\x1A" u"b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Store(row.file);
        Read got = Get(row.section, row.key, row.def, row.size);
        EXPECT_EQ(got.text, row.expected);
        // The count leaves out the terminator and describes the cut text, not the full value:
        // "abcdef" read with size 4 returns 3, not 6.
        EXPECT_EQ(got.returned, row.expected.size());
    }
}

TEST_F(Ini, MissingFileGivesTheDefaultAndFileNotFound) {
    Read got = Get(u"S", u"k", u"fallback ");
    EXPECT_EQ(got.text, u"fallback");
    // Nine units go in and eight come out: the default loses its trailing blank, and the count is
    // taken after that.
    EXPECT_EQ(got.returned, 8u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Ini, ASectionExistsByTheNameReadsUse) {
    // "[ Empty ]" has no keys yet has to count as existing, and under its trimmed name. The last
    // line begins with ';', so the bracket after it opens no section.
    Store("[Docklet1]\nTitle=x\n[ Empty ]\n; [Commented]\n");
    const std::u16string file = Widen(Path());
    struct {
        const char16_t* name;
        BOOL exists;
    } rows[] = {{u"Docklet1", TRUE}, {u"DOCKLET1", TRUE}, {u" docklet1\t", TRUE},
                {u"Empty", TRUE},    {u"Commented", FALSE}, {u"Docklet2", FALSE}};
    for (const auto& row : rows)
        EXPECT_EQ(ProfileSectionExists(row.name, file.c_str()), row.exists) << Utf16Name(row.name);
    // FALSE covers a missing file as well as a missing section; here the last error tells that the
    // file was the reason.
    EXPECT_FALSE(ProfileSectionExists(u"Docklet1", Widen(Path("missing.ini")).c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Ini, ReadsEveryEncodingItMeets) {
    // The rows pin the order of decisions: a byte order mark settles the encoding, otherwise the
    // file is UTF-8 if all of it is valid, otherwise Windows-1252. C3 A9 alone would read as é,
    // but a lone E9 on a later line makes the whole file 1252, and the same two bytes then read as
    // Ã©. Byte 81, which has no printable character in 1252, comes through as U+0081 instead of
    // being dropped.
    struct Row {
        const char* what;
        std::string file;
        const char16_t* key;
        std::u16string expected;
    } rows[] = {
        {"UTF-8 without BOM", "[S]\nk=Ä€\U0001F600\n", u"k", u"Ä€\U0001F600"},
        {"a UTF-8 BOM does not stick to the first header", "\xEF\xBB\xBF[S]\nk=é\n", u"k", u"é"},
        {"UTF-16LE with BOM", Utf16Le(u"\uFEFF[S]\r\nk=Ä\U0001F600\r\n"), u"k", u"Ä\U0001F600"},
        {"Windows-1252 with all of 0x80-0x9F", "[S]\r\nk=\xC4\x80\x81\x8A\x9F\xFF\r\n", u"k",
         u"Ä€\u0081ŠŸÿ"},
        {"one invalid byte makes the whole file 1252, valid-looking lines too", "[S]\nk=\xC3\xA9\nj=\xE9\n", u"k",
         u"Ã©"},
        // As every text of the layer reads: one U+FFFD for a cut sequence,
        // and the byte that cut it starts the next character.
        {"broken UTF-8 after a BOM: one replacement per broken sequence", "\xEF\xBB\xBF[S]\nk=a\xE2\x82z\xF0\x9F\n",
         u"k", u"a\uFFFDz\uFFFD"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Store(row.file);
        EXPECT_EQ(Value(u"S", row.key), row.expected);
    }
}

// What the Windows docklet leaves behind: CRLF, the ANSI code page, quoted
// values and key names in whatever case the code of the day wrote them.
TEST_F(Ini, WindowsWrittenFileReadsAndKeepsItsBytes) {
    const std::string before =
        "[Settings]\r\n"
        "IconSize=64\r\n"
        "TitleFormat=\"Strip \x96 %s \"\r\n"
        "\r\n"
        "[Profile1]\r\n"
        "PROFILETITLE='Caf\xE9 Comics'\r\n"
        "rssfeed=http://example.com/feed?a=1\r\n";
    Store(before);
    // Byte 96 cannot stand alone in UTF-8, so the file is taken as 1252, where it is an en dash.
    // The blank before the closing quote survives because the quotes are removed after the blanks
    // outside them.
    EXPECT_EQ(Value(u"settings", u"titleformat"), u"Strip – %s ");
    EXPECT_EQ(Value(u"Profile1", u"ProfileTitle"), u"Café Comics");
    EXPECT_EQ(Value(u"PROFILE1", u"RssFeed"), u"http://example.com/feed?a=1");
    EXPECT_EQ(_wtoi(Value(u"Settings", u"IconSize").c_str()), 64);

    // Two writes in different sections, one replacing and one adding, so the second works on the
    // result of the first. The comparison below shows that the single quotes, the stored spelling
    // PROFILETITLE and the other 1252 byte stay, and that Zoom lands before the blank line instead
    // of after it.
    ASSERT_TRUE(Put(u"Profile1", u"ProfileTitle", u"Caffè Comics"));
    ASSERT_TRUE(Put(u"Settings", u"Zoom", u"2"));
    EXPECT_EQ(Contents(),
              "[Settings]\r\n"
              "IconSize=64\r\n"
              "TitleFormat=\"Strip \x96 %s \"\r\n"
              "Zoom=2\r\n"
              "\r\n"
              "[Profile1]\r\n"
              "PROFILETITLE='Caff\xE8 Comics'\r\n"
              "rssfeed=http://example.com/feed?a=1\r\n");
}

// ---------------------------------------------------------------------------
// Writing

TEST_F(Ini, WritesChangeOnlyTheirLine) {
    // Three kinds of write share this table: a value sets the key, a null value deletes its line,
    // and a null key deletes the section. Expected files are compared byte for byte, so a changed
    // blank, line ending or key spelling outside the written value fails the row.
    struct Row {
        const char* what;
        std::optional<std::string> before;  // nullopt: no file yet
        const char16_t* section;
        const char16_t* key;
        const char16_t* value;
        std::string after;
    } rows[] = {
        {"a new file has Windows' CRLF endings", std::nullopt, u"S", u"k", u"v", "[S]\r\nk=v\r\n"},
        {"an empty file gets the section", "", u"S", u"k", u"v", "[S]\r\nk=v\r\n"},
        {"a value is replaced in place, keeping blanks and the key's spelling",
         "[Strip]\r\n  Title  =  old  \r\nNext=1\r\n", u"STRIP", u"TITLE", u"new",
         "[Strip]\r\n  Title  =  new  \r\nNext=1\r\n"},
        {"an empty value is replaced", "[S]\nk=\nj=1\n", u"S", u"k", u"v", "[S]\nk=v\nj=1\n"},
        {"a quoted value keeps its quotes", "[S]\nk='old'\n", u"S", u"k", u"it's", "[S]\nk='it's'\n"},
        {"a missing key goes after the section's last line, before its blank lines",
         "[A]\r\na=1\r\n\r\n\r\n[B]\r\nb=1\r\n", u"A", u"n", u"2", "[A]\r\na=1\r\nn=2\r\n\r\n\r\n[B]\r\nb=1\r\n"},
        {"a line without '=' counts as the section's content", "[A]\na=1\nnote\n\n[B]\n", u"A", u"n", u"2",
         "[A]\na=1\nnote\nn=2\n\n[B]\n"},
        {"a key of a section without keys goes after its header", "[A]\n\n[B]\n", u"A", u"n", u"2",
         "[A]\nn=2\n\n[B]\n"},
        {"a missing section goes at the end, with the file's CR-only endings", "[A]\ra=1\r\r", u"N", u"k", u"v",
         "[A]\ra=1\r\r[N]\rk=v\r"},
        {"a last line without an ending gets one before a new key", "[A]\na=1", u"A", u"b", u"2",
         "[A]\na=1\nb=2\n"},
        {"a last line without an ending gets one before a new section", "[A]\r\na=1", u"N", u"k", u"v",
         "[A]\r\na=1\r\n[N]\r\nk=v\r\n"},
        {"lines before any section and comment-looking lines are kept", "; settings\n[S]\n;k=old\nk=1\n", u"S",
         u"k", u"2", "; settings\n[S]\n;k=old\nk=2\n"},
        {"the first of duplicate keys is the one written", "[S]\nk=1\nk=2\n", u"S", u"k", u"9",
         "[S]\nk=9\nk=2\n"},
        {"the first of duplicate sections gets the new key", "[S]\nk=1\n[S]\nk=2\n", u"s", u"j", u"3",
         "[S]\nk=1\nj=3\n[S]\nk=2\n"},
        {"blanks at a value's ends survive by quoting it", "[S]\n", u"S", u"k", u"  x  ", "[S]\nk=\"  x  \"\n"},
        {"a value in quotes survives by another pair", "[S]\n", u"S", u"k", u"\"x\"", "[S]\nk=\"\"x\"\"\n"},
        {"a null string deletes the key's line only", "[S]\na=1\r\nk=2\r\nb=3\r\n", u"S", u"k", nullptr,
         "[S]\na=1\r\nb=3\r\n"},
        {"a null key deletes the section up to the next one", "[A]\na=1\n\n[B]\nb=1\n\n[C]\nc=1\n", u"b", nullptr,
         nullptr, "[A]\na=1\n\n[C]\nc=1\n"},
        {"deleting a missing key leaves the file as it was", "[S]\na=1", u"S", u"k", nullptr, "[S]\na=1"},
        {"a UTF-8 BOM is kept", "\xEF\xBB\xBF[S]\nk=1\n", u"S", u"k", u"é", "\xEF\xBB\xBF[S]\nk=\xC3\xA9\n"},
        {"UTF-16LE stays UTF-16LE with its endings", Utf16Le(u"\uFEFF[S]\r\nk=1\r\n"), u"S", u"j",
         u"Ä\U0001F600", Utf16Le(u"\uFEFF[S]\r\nk=1\r\nj=Ä\U0001F600\r\n")},
        {"Windows-1252 stays 1252 when it holds the text", "[S]\r\nk=\xE9\r\n", u"S", u"k", u"€",
         "[S]\r\nk=\x80\r\n"},
        {"text 1252 cannot hold turns the file into UTF-8 with a BOM, every line kept",
         "[\xC4]\r\nk=\xE9\r\nj=\x80\r\n", u"\u00C4", u"k", u"日本",
         "\xEF\xBB\xBF[\xC3\x84]\r\nk=日本\r\nj=\xE2\x82\xAC\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The previous row's file has to go first, because a row without earlier contents stores
        // nothing and expects the write to create the file.
        fs::remove(Path());
        if (row.before) Store(*row.before);
        ASSERT_TRUE(Put(row.section, row.key, row.value));
        EXPECT_EQ(Contents(), row.after);
        // A row that deletes a section has no key to read back, and its bytes have been compared
        // already.
        if (row.key != nullptr) {
            // The value has to come back as it was given, even where the file holds more: "  x  "
            // is stored inside quotes, and reading takes that one pair off again.
            EXPECT_EQ(Value(row.section, row.key), row.value ? row.value : u"<default>");
        }
        // One name in the folder means that the write left no helper file beside the target.
        EXPECT_EQ(Names(), std::vector<std::string>{"settings.ini"});
    }
}

// A file without a BOM is Windows-1252 to Windows, so what we write into one
// must read back the same there and here: each result is read from a fresh
// parse of the bytes, as another program would meet them.
TEST_F(Ini, WritesWhatWindowsReadsTheSame) {
    // A file without a mark that holds non-ASCII text ends up as 1252 if the text fits and its
    // bytes could not be mistaken for UTF-8; otherwise it becomes UTF-8 with a mark. Ã© would be
    // C3 A9 in 1252, which is valid UTF-8 for é, so it gets the mark. The decision covers the
    // whole result, so replacing or deleting one line can change the encoding of the others. New
    // lines take the commonest ending: one CRLF against two LF gives LF, and one against one gives
    // CRLF.
    struct Row {
        const char* what;
        std::optional<std::string> before;  // nullopt: no file yet
        const char16_t* key;
        const char16_t* value;  // null deletes the key
        std::string after;
        const char16_t* otherKey = nullptr;  // a key the write did not touch, and its text
        const char16_t* otherValue = nullptr;
    } rows[] = {
        {"a new file with 1252 text is 1252", std::nullopt, u"t", u"Ärger", "[S]\r\nt=\xC4rger\r\n"},
        {"a new file with text beyond 1252 is UTF-8 with a BOM", std::nullopt, u"t", u"Ä日本",
         "\xEF\xBB\xBF[S]\r\nt=\xC3\x84\xE6\x97\xA5\xE6\x9C\xAC\r\n"},
        {"1252 text whose bytes are valid UTF-8 gets a BOM, or it would read back as UTF-8", std::nullopt, u"t",
         u"Ã©", "\xEF\xBB\xBF[S]\r\nt=\xC3\x83\xC2\xA9\r\n"},
        {"an ASCII file takes 1252 text and keeps its LF endings", "[S]\nk=1\n", u"t", u"Ärger",
         "[S]\nk=1\nt=\xC4rger\n"},
        {"a 1252 file stays 1252", "[S]\r\nk=\xE9\r\n", u"t", u"Ärger", "[S]\r\nk=\xE9\r\nt=\xC4rger\r\n", u"k",
         u"é"},
        {"a 1252 file whose last invalid UTF-8 byte is replaced gets a BOM", "[S]\r\nk=\xE9\r\nj=\xC3\xA9\r\n", u"k",
         u"x", "\xEF\xBB\xBF[S]\r\nk=x\r\nj=\xC3\x83\xC2\xA9\r\n", u"j", u"Ã©"},
        {"so does one whose last invalid UTF-8 byte is deleted", "[S]\r\nk=\xE9\r\nj=\xC3\xA9\r\n", u"k",
         nullptr, "\xEF\xBB\xBF[S]\r\nj=\xC3\x83\xC2\xA9\r\n", u"j", u"Ã©"},
        {"a UTF-8 file of ours without a BOM whose text fits 1252 becomes 1252", "[S]\nk=\xC3\x84rger \xE2\x82\xAC\n",
         u"t", u"1", "[S]\nk=\xC4rger \x80\nt=1\n", u"k", u"Ärger €"},
        {"one with text beyond 1252 keeps its bytes and gains a BOM", "[S]\nk=\xE6\x97\xA5\n", u"t", u"Ä",
         "\xEF\xBB\xBF[S]\nk=\xE6\x97\xA5\nt=\xC3\x84\n", u"k", u"日"},
        {"one whose 1252 bytes would be valid UTF-8 gains a BOM too", "[S]\nk=\xC3\x83\xC2\xA9\n", u"t", u"1",
         "\xEF\xBB\xBF[S]\nk=\xC3\x83\xC2\xA9\nt=1\n", u"k", u"Ã©"},
        {"UTF-16LE stays UTF-16LE, and a Ctrl-Z unit stays last", Utf16Le(u"\uFEFF[S]\r\nk=1\x1A"), u"t", u"日",
         Utf16Le(u"\uFEFF[S]\r\nk=1\r\nt=日\r\n\x1A"), u"k", u"1"},
        {"a file without any line ending gets CRLF", "[S]", u"k", u"v", "[S]\r\nk=v\r\n"},
        {"mixed endings: the one most lines have", "[S]\r\na=1\nb=2\n", u"k", u"v", "[S]\r\na=1\nb=2\nk=v\n"},
        {"mixed endings: a tie goes to CRLF", "[S]\na=1\r\n", u"k", u"v", "[S]\na=1\r\nk=v\r\n"},
        {"a new key goes before a Ctrl-Z that ends the file", "[S]\r\nk=v\x1A", u"t", u"1",
         "[S]\r\nk=v\r\nt=1\r\n\x1A", u"k", u"v"},
        {"a value before a Ctrl-Z is replaced without it", "[S]\r\nk=old\x1A\x1A", u"k", u"new",
         "[S]\r\nk=new\x1A\x1A"},
        {"a value before a NUL is replaced, the rest of the line kept", "[S]\r\nk=ab\0cd\r\n"s, u"k", u"x",
         "[S]\r\nk=x\0cd\r\n"s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove(Path());
        if (row.before) Store(*row.before);
        ASSERT_TRUE(Put(u"S", row.key, row.value));
        const std::string written = Contents();
        EXPECT_EQ(written, row.after);
        // Storing the same bytes again changes the modification time, so the reads below have to
        // decode the file instead of relying on what the write kept in memory.
        Store(written);
        EXPECT_EQ(Value(u"S", row.key), row.value ? row.value : u"<default>");
        // An untouched key shows whether a change of encoding carried the other lines over with
        // their text intact, not merely the written one.
        if (row.otherKey) {
            EXPECT_EQ(Value(u"S", row.otherKey), row.otherValue);
        }
    }
}

TEST_F(Ini, DeletingFromAMissingFileCreatesNone) {
    // There is nothing to delete, which counts as success for a key and for a section alike.
    // Creating an empty file would be a visible side effect of a call that changes nothing.
    EXPECT_TRUE(Put(u"S", u"k", nullptr));
    EXPECT_TRUE(Put(u"S", nullptr, nullptr));
    EXPECT_FALSE(fs::exists(Path()));
}

TEST_F(Ini, TextThatWouldBreakTheFileIsRefused) {
    // Each row is text that could be written but would read back as something else. Key "a=b" with
    // value "v" would give the line "a=b=v", which reads as key "a" with value "b=v"; section
    // "a]b" would give "[a]b]", which reads as "a".
    struct Row {
        const char* what;
        const char16_t* section;
        const char16_t* key;
        const char16_t* value;
    } rows[] = {
        {"a line break in a value would start a new line", u"S", u"k", u"a\n[Other]\nk=b"},
        {"a CR alone is a line break too", u"S", u"k", u"a\rb"},
        {"'=' in a key name would move the value", u"S", u"a=b", u"v"},
        {"a key starting with '[' would read as a header", u"S", u"[k", u"v"},
        {"']' in a section name would cut the name", u"a]b", u"k", u"v"},
    };
    const std::string before = "[S]\nk=1\n";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Store(before);
        EXPECT_FALSE(Put(row.section, row.key, row.value));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        // The refusal has to come before anything reaches the disk, so the file is compared as a
        // whole.
        EXPECT_EQ(Contents(), before);
    }
}

TEST_F(Ini, NonAsciiFileNameReachesTheFileSystemAsUtf8) {
    // Calls the function directly because Put widens its path byte by byte, which is right for
    // ASCII only and would turn the UTF-8 bytes of this name into separate characters.
    const std::u16string name = Widen(dir_) + u"/Ärger 😀.ini";
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"v", name.c_str()));
    EXPECT_EQ(Contents("Ärger 😀.ini"), "[S]\r\nk=v\r\n");
}

// A sequence of additions and deletions moves lines around inside a section;
// the kept copy has to follow, or a later write lands on the wrong line.
TEST_F(Ini, CachedCopyAfterManyWritesMatchesAFreshRead) {
    // A model of what the file should hold, keyed by section and key. The helper below applies a
    // change to the file and to this map together, so the two can be compared at the end.
    std::map<std::pair<std::u16string, std::u16string>, std::u16string> expected;
    auto put = [&](const std::u16string& s, const std::u16string& k, const char16_t* v) {
        ASSERT_TRUE(Put(s.c_str(), k.c_str(), v));
        if (v) expected[{s, k}] = v;
        else expected.erase({s, k});
    };
    // These two keys are not entered in the model, so both have to be gone before the comparison:
    // a0 is deleted by name below and b0 goes with its section.
    Store("[A]\na0=x\n\n[B]\nb0=x\n");
    // The rounds alternate between sections, so an insertion into A shifts the lines of B and C
    // before these are written in turn. C does not exist at first, and its first key creates it.
    for (int i = 1; i <= 5; ++i) {
        std::u16string n(1, char16_t(u'0' + i));
        put(u"A", u"a" + n, (u"first " + n).c_str());
        put(u"B", u"b" + n, (u"first " + n).c_str());
        put(u"C", u"c" + n, (u"first " + n).c_str());
    }
    put(u"A", u"a0", nullptr);
    put(u"A", u"a2", nullptr);
    put(u"A", u"a4", u"after deletions");  // its line moved up twice
    put(u"A", u"a6", u"new after deletions");
    // The section goes in one call, so the model has to drop its keys one by one below. Erasing
    // b0, which it never held, does nothing.
    ASSERT_TRUE(Put(u"B", nullptr, nullptr));
    for (int i = 0; i <= 5; ++i) expected.erase({u"B", u"b" + std::u16string(1, char16_t(u'0' + i))});
    put(u"C", u"c1", u"replaced");
    // B now has to be created anew rather than found at its old position. The model ends with
    // eleven keys: a1, a3, a4, a5 and a6, then b9, then c1 to c5.
    put(u"B", u"b9", u"B again");

    auto readAll = [&] {
        std::map<std::pair<std::u16string, std::u16string>, std::u16string> seen;
        // Asks for all 90 combinations of three sections, three letters and ten digits, including
        // b keys in A. A line that landed in the wrong section shows up as an extra entry instead
        // of going unnoticed.
        for (const char16_t* s : {u"A", u"B", u"C"})
            for (const char16_t* p : {u"a", u"b", u"c"})
                for (int i = 0; i <= 9; ++i) {
                    std::u16string key = p + std::u16string(1, char16_t(u'0' + i));
                    std::u16string v = Value(s, key.c_str());
                    if (v != u"<default>") seen[{s, key}] = v;
                }
        return seen;
    };
    EXPECT_EQ(readAll(), expected) << "cached copy";

    // Same bytes in a new file: nothing but a fresh parse can answer now.
    std::string bytes = Contents();
    fs::remove(Path());
    Store(bytes);
    EXPECT_EQ(readAll(), expected) << "fresh parse of:\n" << bytes;
}

// ---------------------------------------------------------------------------
// The cache and the disk

TEST_F(Ini, CacheSeesAChangeMadeByAnotherProgram) {
    struct Row {
        const char* what;
        // Changes the file without the profile functions, as another process would, so the cache
        // gets no notice and has to find out from the file itself.
        std::function<void(const Ini&)> change;
        std::u16string expected;
    } rows[] = {
        {"a longer file written in place", [](const Ini& t) { t.Store("[S]\nk=longer\n"); }, u"longer"},
        {"same size in place: the nanoseconds tell",
         [](const Ini& t) {
             struct stat st;
             ASSERT_EQ(stat(t.Path().c_str(), &st), 0);
             t.Store("[S]\nk=new\n");
             struct timespec times[2] = {st.st_atim, st.st_mtim};
             // The file was first stored with zero nanoseconds, so flipping the lowest bit gives
             // 1. Size and seconds stay equal, and a cache comparing whole seconds would still
             // answer "old".
             times[1].tv_nsec ^= 1;
             ASSERT_EQ(utimensat(AT_FDCWD, t.Path().c_str(), times, 0), 0);
         },
         u"new"},
        {"same size and time, but a new file renamed over it: the inode tells",
         [](const Ini& t) {
             struct stat st;
             ASSERT_EQ(stat(t.Path().c_str(), &st), 0);
             t.Store("[S]\nk=new\n", "other.ini");
             // The new file gets the old one's times before the rename, and "new" is as long as
             // "old". A check of size and modification time alone would therefore miss the change.
             struct timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, t.Path("other.ini").c_str(), times, 0), 0);
             ASSERT_EQ(rename(t.Path("other.ini").c_str(), t.Path().c_str()), 0);
         },
         u"new"},
        {"the file removed", [](const Ini& t) { fs::remove(t.Path()); }, u"<default>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Store("[S]\nk=old\n");
        // This read is also a needed step: it loads the old contents into the cache. Without it
        // the read after the change would start with nothing cached and prove nothing.
        ASSERT_EQ(Value(u"S", u"k"), u"old");
        row.change(*this);
        EXPECT_EQ(Value(u"S", u"k"), row.expected);
    }
}

TEST_F(Ini, WriteIntoAMissingFolderFailsWithPathNotFound) {
    EXPECT_FALSE(Put(u"S", u"k", u"v", "missing/settings.ini"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // Neither the missing folder nor a stray temporary file may have appeared.
    EXPECT_TRUE(Names().empty());
}

TEST_F(Ini, WriteToAFolderNameFailsAndLeavesNothingBehind) {
    // A directory now occupies the file's own name, so the write cannot put a regular file there.
    // Which error results is left open below; the test asks only that there is one.
    fs::create_directory(Path());
    EXPECT_FALSE(Put(u"S", u"k", u"v"));
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(fs::is_directory(Path()));
    EXPECT_EQ(Names(), std::vector<std::string>{"settings.ini"});
    EXPECT_EQ(Get(u"S", u"k").text, u"<default>");
}

// The disk refuses the new contents halfway (file size limit, which binds
// root too): the old file stays, the temporary file goes, and the change
// the write had made to the kept copy must not answer the next read.
TEST_F(Ini, FailedWriteLeavesTheOldFileAndForgetsItsChange) {
    const std::string before = "[S]\nk=old\n";
    Store(before);
    ASSERT_EQ(Value(u"S", u"k"), u"old");

    // About 20,000 bytes against the limit of 4,096 set below, so the new contents cannot fit,
    // while the small old file is well within it.
    const std::u16string big(20000, u'x');
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process can raise the
    // soft one back afterwards without special rights.
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    // Exceeding the limit raises SIGXFSZ, whose default action ends the process. With the signal
    // ignored, the write call fails with an error that the code under test can handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    BOOL ok = Put(u"S", u"k", big.c_str());
    // Result and error are saved before anything else runs, since later calls could replace the
    // last error. The checks wait until the limit is lifted, because it applies to whatever files
    // the process writes, test output included.
    DWORD error = GetLastError();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_NE(error, ERROR_SUCCESS);
    EXPECT_EQ(Contents(), before);
    EXPECT_EQ(Names(), std::vector<std::string>{"settings.ini"});
    // If the failed change were still in the cached copy, this would return 255 x's, the long
    // value cut to the buffer.
    EXPECT_EQ(Value(u"S", u"k"), u"old");
}

TEST_F(Ini, ReplacedFileKeepsItsPermissionBits) {
    Store("[S]\nk=1\n");
    // 0640 differs from the 0600 that mkstemp gives and from the usual 0644 of a new file, so
    // neither can pass for the kept mode by accident.
    ASSERT_EQ(chmod(Path().c_str(), 0640), 0);
    ASSERT_TRUE(Put(u"S", u"k", u"2"));
    struct stat st;
    ASSERT_EQ(stat(Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(Ini, WriteThroughASymbolicLinkReplacesItsTarget) {
    Store("[S]\nk=1\n", "real.ini");
    // The relative target is resolved from the link's own folder, so it names the file stored
    // above.
    fs::create_symlink("real.ini", Path());
    ASSERT_TRUE(Put(u"S", u"k", u"2"));
    // A rename onto the link's name would put a regular file in its place and leave real.ini with
    // the old value; this check and the next rule out both.
    EXPECT_TRUE(fs::is_symlink(Path()));
    EXPECT_EQ(Contents("real.ini"), "[S]\nk=2\n");
}

TEST_F(Ini, ReadersOnOtherThreadsSeeWholeValuesWhileOneWrites) {
    Store("[S]\nk=value 0\n");
    std::atomic<bool> done{false};
    // Readers count mismatches in an atomic and the main thread checks the total once, so a fault
    // does not flood the output with a failure per read.
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            while (!done) {
                std::u16string v = Value(u"S", u"k");
                // The key exists throughout, with a value that begins with "value ". An empty
                // text, a cut one or "<default>" therefore means that a reader saw the file or the
                // cached copy halfway through a change.
                if (v.rfind(u"value ", 0) != 0) ++torn;
            }
        });
    for (int i = 1; i <= 100; ++i) {
        std::u16string v = u"value " + Widen(std::to_string(i));
        ASSERT_TRUE(Put(u"S", u"k", v.c_str()));
        // Adds a new key in each round, so the section grows while it is being read and the writes
        // do more than replace one value.
        ASSERT_TRUE(Put(u"S", (u"other" + Widen(std::to_string(i))).c_str(), u"x"));
    }
    // Has to be set before the joins, because the readers loop until they see it.
    done = true;
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(Value(u"S", u"k"), u"value 100");
}

// ---------------------------------------------------------------------------
// Numbers

TEST_F(Ini, BatchedWritesReachTheDiskTogetherAtTheEnd) {
    Store("[S]\nkeep=1\n");
    const std::u16string file = Widen(Path());
    BeginProfileBatch(file.c_str());
    EXPECT_TRUE(Put(u"S", u"a", u"1"));
    EXPECT_TRUE(Put(u"T", u"b", u"2"));
    EXPECT_EQ(Contents(), "[S]\nkeep=1\n") << "nothing on the disk before the batch ends";
    EXPECT_EQ(Value(u"T", u"b"), u"2") << "readers see the batch's changes at once";
    BeginProfileBatch(file.c_str());  // nested: only the outer end writes
    // The inner end reports success although nothing has been written yet; TRUE here does not mean
    // that the changes are on the disk.
    EXPECT_TRUE(EndProfileBatch(file.c_str()));
    EXPECT_EQ(Contents(), "[S]\nkeep=1\n");
    EXPECT_TRUE(EndProfileBatch(file.c_str()));
    // Both changes arrive together. The new section follows directly, without a blank line, and
    // takes the file's LF endings.
    EXPECT_EQ(Contents(), "[S]\nkeep=1\na=1\n[T]\nb=2\n");
    EXPECT_EQ(Names().size(), 1u);
    EXPECT_FALSE(EndProfileBatch(file.c_str())) << "no batch open";
}

TEST_F(Ini, BatchIntoAMissingFolderFailsAtItsEnd) {
    const std::u16string file = Widen(Path("missing/settings.ini"));
    BeginProfileBatch(file.c_str());
    // Inside a batch the write changes memory only, so it succeeds even though the folder is
    // missing. The error can first appear when the batch ends, which is why callers have to check
    // that result.
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"v", file.c_str()));
    EXPECT_FALSE(EndProfileBatch(file.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    WCHAR value[8];
    GetPrivateProfileStringW(u"S", u"k", u"gone", value, 8, file.c_str());
    EXPECT_EQ(std::u16string(value), u"gone") << "the failed batch leaves no change behind";
}

TEST(Wtoi, DecodesAsTheRunTimeDoes) {
    // Parsing skips white space, takes one optional sign and then digits up to the first other
    // character, so "0x1A" stops at 'x' and gives 0. Values out of range stick at the nearest
    // limit instead of wrapping: 2147483648 gives INT_MAX. Overflow goes by value, not by the
    // number of digits, as the row with many leading zeros shows.
    struct Row {
        const char* what;
        const char16_t* text;
        int expected;
    } rows[] = {
        {"plain digits", u"42", 42},
        {"leading white space and a sign", u" \t\n-17", -17},
        {"a plus sign", u"+5", 5},
        {"stops at the first other character", u"12px 34", 12},
        {"no digits", u"abc", 0},
        {"empty", u"", 0},
        {"a sign alone", u"-", 0},
        {"blank between sign and digits", u"- 5", 0},
        {"hexadecimal is not decoded", u"0x1A", 0},
        {"INT_MAX", u"2147483647", INT_MAX},
        {"INT_MIN", u"-2147483648", INT_MIN},
        {"just above INT_MAX saturates", u"2147483648", INT_MAX},
        {"just below INT_MIN saturates", u"-2147483649", INT_MIN},
        {"far beyond the range saturates", u"99999999999999999999999", INT_MAX},
        {"leading zeros", u"-000000000000000000000007", -7},
        {"a null pointer", nullptr, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(_wtoi(row.text), row.expected);
    }
}

}  // namespace
