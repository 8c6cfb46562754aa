/*
 * Runs the Win32-style file calls against real folders, links, pipes and devices of a POSIX
 * system, and compares what they return, leave on disk and report through GetLastError. Two
 * fixtures give each test a fresh temporary folder: one is filled for the folder searches, the
 * other starts empty and also restores the environment. Many tests walk a table of rows, plant the
 * state with system calls, make the call under test and then look at the disk with standard
 * functions. The last error is shared by the calls of a thread, so it is read before another
 * platform call can replace it.
 */
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/text.h"

using namespace platform;

namespace {

// One reported entry, its name back in UTF-8 so that it compares directly with what readdir gives.
struct Entry {
    std::string name;
    DWORD attributes;
    // Lets whole result vectors be compared, which checks names, flags and order at once.
    bool operator==(const Entry&) const = default;
};

// The result is a temporary: its c_str() holds until the end of the full expression, long enough
// for a call argument but not for a pointer kept in a variable.
std::u16string W(const std::string& s) { return Utf8ToUtf16(s); }

// A folder with files whose names differ in case and extension, a file
// without a dot, a folder, links to a folder and to nothing, and a name
// that is no UTF-8.
class FolderSearch : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so dir_ is copied from the string only after
        // the call.
        std::string tmpl = ::testing::TempDir() + "zandelle_find_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        Write("Alpha.TXT", "");
        Write("beta.txt", "hello");
        Write("README", "");
        // The bytes FF and FE never occur in UTF-8, so this name has no proper UTF-16 form. It
        // ends in .txt, yet the tests expect no search to report it.
        Write("\xff\xfe.txt", "");
        ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0700), 0);
        ASSERT_EQ(symlink("sub", (dir_ + "/link").c_str()), 0);
        ASSERT_EQ(symlink("nowhere", (dir_ + "/dangling").c_str()), 0);
    }
    // remove_all deletes the links themselves and does not follow them.
    void TearDown() override { std::filesystem::remove_all(dir_); }

    void Write(const std::string& name, const std::string& content) {
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // the next step looks at it.
        std::ofstream(dir_ + "/" + name) << content;
    }

    // Every entry a search for the pattern reports, in its order; the
    // search's error when it finds nothing.
    std::vector<Entry> Search(const std::string& pattern, DWORD* error = nullptr) {
        std::vector<Entry> found;
        WIN32_FIND_DATAW data;
        HANDLE h = FindFirstFileW(W(pattern).c_str(), &data);
        if (h == INVALID_HANDLE_VALUE) {
            if (error) *error = GetLastError();
            return found;
        }
        do {
            found.push_back({Utf16ToUtf8(data.cFileName), data.dwFileAttributes});
        } while (FindNextFileW(h, &data));
        // FindNextFileW returns false both at the end and on a failure; only the error code tells
        // a complete listing from one cut short.
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(h));
        return found;
    }

    // The folder as readdir lists it, leaving out the name that is no UTF-8.
    std::vector<std::string> Listing() {
        std::vector<std::string> names;
        DIR* d = opendir(dir_.c_str());
        // Keeps readdir's own order, since the tests expect a search to report the same sequence
        // and not a sorted one.
        while (const dirent* e = readdir(d))
            if (std::string(e->d_name) != "\xff\xfe.txt") names.emplace_back(e->d_name);
        closedir(d);
        return names;
    }

    std::string dir_;
};

// Keeps order and duplicates, so a test can still notice an entry reported twice.
std::vector<std::string> Names(const std::vector<Entry>& entries) {
    std::vector<std::string> names;
    for (const Entry& e : entries) names.push_back(e.name);
    return names;
}

}  // namespace

TEST_F(FolderSearch, EveryEntryInTheFileSystemsOrderFlaggedByKind) {
    const std::vector<Entry> found = Search(dir_ + "/*.*");
    EXPECT_EQ(Names(found), Listing()) << "readdir order, \".\" and \"..\" included, README despite no dot";
    const std::set<std::string> folders = {".", "..", "sub", "link"};
    for (const Entry& e : found) {
        SCOPED_TRACE(e.name);
        // "link" counts as a folder because the search looks at what it names, while "dangling"
        // names nothing and is expected as a normal file.
        EXPECT_EQ(e.attributes, folders.count(e.name) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL);
    }
    // "*.*" and "*" must give the same entries, order and flags, although README has no dot.
    EXPECT_EQ(Search(dir_ + "/*"), found);
}

TEST_F(FolderSearch, WildcardsMatchAsOnWindows) {
    struct Row {
        std::string mask;
        std::set<std::string> expected;
    } rows[] = {
        {"*.txt", {"Alpha.TXT", "beta.txt"}},  // case-insensitive
        {"BETA.*", {"beta.txt"}},
        {"readme.*", {"README"}},              // a trailing ".*" also matches no extension
        {"?eta.txt", {"beta.txt"}},
        {"????.txt", {"beta.txt"}},
        {"*a*.t?t", {"Alpha.TXT", "beta.txt"}},
        {"s*", {"sub"}},
        {"??", {".."}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mask);
        const std::vector<std::string> names = Names(Search(dir_ + "/" + row.mask));
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), row.expected);
        // The set above hides repeats: beta.txt reported twice for "BETA.*" would still equal the
        // expected set, but the count would be 2 instead of 1.
        EXPECT_EQ(names.size(), row.expected.size()) << "each entry once";
    }
}

TEST_F(FolderSearch, BackslashSeparatesToo) {
    std::string pattern = dir_ + "/*.txt";
    // Replaces the separators of the whole path, not just the last one, so the folder part has to
    // be understood with backslashes too.
    std::replace(pattern.begin(), pattern.end(), '/', '\\');
    EXPECT_EQ(Search(pattern), Search(dir_ + "/*.txt"));
    // Two failed searches would also compare equal, so the count shows that Alpha.TXT and beta.txt
    // were really found.
    EXPECT_EQ(Search(pattern).size(), 2u);
}

TEST_F(FolderSearch, FailuresTellWhatIsMissing) {
    struct Row {
        std::string pattern;
        DWORD error;
    } rows[] = {
        {"/?.txt", ERROR_FILE_NOT_FOUND},     // the folder is there, no name matches
        {"/missing/*", ERROR_PATH_NOT_FOUND},
        {"/beta.txt/*", ERROR_PATH_NOT_FOUND},  // a file is no folder
        {"/missing.txt", ERROR_FILE_NOT_FOUND},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern);
        WIN32_FIND_DATAW data;
        // Cleared for each row, because neighbouring rows expect the same code and a stale one
        // could otherwise pass.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(FindFirstFileW(W(dir_ + row.pattern).c_str(), &data), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), row.error);
    }
}

TEST_F(FolderSearch, ANameWithoutWildcardIsFoundAlone) {
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(W(dir_ + "/beta.txt").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::u16string(data.cFileName), u"beta.txt");
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(data.nFileSizeHigh, 5u);
    // A name without wildcards still opens a search of one entry, so it ends like the others and
    // its handle has to be closed.
    EXPECT_FALSE(FindNextFileW(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
}

TEST_F(FolderSearch, TheListingIsTakenAtTheStart) {
    const std::vector<std::string> before = Listing();
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(W(dir_ + "/*").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // One file is added and another deleted between the first and the second entry; neither change
    // may show in the rest of the search.
    Write("added.txt", "");
    ASSERT_EQ(unlink((dir_ + "/beta.txt").c_str()), 0);
    // The first name is copied out before FindNextFileW reuses data for the next one.
    std::vector<std::string> names = {Utf16ToUtf8(data.cFileName)};
    while (FindNextFileW(h, &data)) names.push_back(Utf16ToUtf8(data.cFileName));
    EXPECT_EQ(names, before);
    EXPECT_TRUE(FindClose(h));
}

TEST_F(FolderSearch, AClosedSearchIsGone) {
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(W(dir_ + "/*").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(FindClose(h));
    // A closed handle must be recognised as such by both calls, so a second FindClose fails with
    // an error and does not release anything twice.
    EXPECT_FALSE(FindNextFileW(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindClose(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

namespace {

// A fresh temporary folder, and the environment variables the local
// application data folder comes from, put back as they were.
class FileFunctions : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = ::testing::TempDir() + "zandelle_files_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        for (const char* name : {"XDG_CACHE_HOME", "HOME", "PATH"}) {
            const char* value = getenv(name);
            // The value is copied because a later setenv may invalidate the pointer from getenv.
            // An unset variable is kept as nullopt, apart from one that is set but empty, so that
            // each can be restored as it was.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    // The environment belongs to the whole process, so a changed HOME or PATH would otherwise
    // reach the tests that run afterwards.
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
        std::filesystem::remove_all(dir_);
    }
    // A null value removes the variable, which lets a table row tell "unset" from "empty".
    static void SetEnv(const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // Returns whatever the call left in the buffer, on failure too. The buffer starts as
    // "untouched", so an empty result shows that the call cleared it rather than left it alone.
    static std::string LocalAppData(int flags = 0, HRESULT* hr = nullptr) {
        WCHAR path[MAX_PATH] = u"untouched";
        const HRESULT result = SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | flags, nullptr, SHGFP_TYPE_CURRENT, path);
        if (hr) *hr = result;
        return Utf16ToUtf8(path);
    }
    // Reads raw bytes, zeros included. A missing file also gives an empty string, so an empty
    // result alone does not prove that the file exists.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Follows links and keeps just the nine permission bits; if stat fails, the zeroed structure
    // gives 0.
    static mode_t Mode(const std::string& path) {
        struct stat st {};
        stat(path.c_str(), &st);
        return st.st_mode & 0777;
    }

    std::string dir_;
    // Name and earlier value of each variable the tests may change, filled in SetUp and written
    // back in TearDown.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace

TEST_F(FileFunctions, LocalAppDataComesFromTheCacheVariablesWhenAbsolute) {
    // Without a usable variable the account's own home decides, never a
    // folder every user shares.
    const passwd* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    const std::string accountCache = std::string(account->pw_dir) + "/.cache";
    // A variable counts only when it holds an absolute path. With "relative/cache" and "/home/u"
    // the first is passed over and the result is "/home/u/.cache"; with "home/u" as the home, that
    // is passed over too and the account's entry decides.
    struct Row {
        const char* xdg;
        const char* home;
        std::string expected;
    } rows[] = {
        {"/x/cache", "/home/u", "/x/cache"},
        {"relative/cache", "/home/u", "/home/u/.cache"},
        {"", "/home/u", "/home/u/.cache"},
        {nullptr, "/home/u", "/home/u/.cache"},
        {nullptr, "home/u", accountCache},
        {nullptr, nullptr, accountCache},
        {"relative/cache", nullptr, accountCache},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.xdg ? row.xdg : "(unset)") + " " + (row.home ? row.home : "(unset)"));
        SetEnv("XDG_CACHE_HOME", row.xdg);
        SetEnv("HOME", row.home);
        // Starts as a failure so that S_OK must come from the call.
        HRESULT hr = E_FAIL;
        EXPECT_EQ(LocalAppData(0, &hr), row.expected);
        EXPECT_EQ(hr, S_OK);
    }
    EXPECT_FALSE(std::filesystem::exists("/x/cache")) << "without CSIDL_FLAG_CREATE nothing is made";

    WCHAR path[MAX_PATH];
    // A folder id that is not supported and a missing buffer are both refused as bad arguments,
    // before any path is worked out for the caller.
    EXPECT_EQ(SHGetFolderPathW(nullptr, 0x001A /* roaming application data */, nullptr, 0, path), E_INVALIDARG);
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, nullptr), E_INVALIDARG);
    // The path has MAX_PATH + 1 characters and is absolute, so it is chosen and then found not to
    // fit. The buffer must come back empty, not cut off, since a shortened path would name some
    // other folder.
    const std::string tooLong = "/" + std::string(MAX_PATH, 'c');
    SetEnv("XDG_CACHE_HOME", tooLong.c_str());
    HRESULT hr = S_OK;
    EXPECT_EQ(LocalAppData(CSIDL_FLAG_CREATE, &hr), "");
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

// The pictures folder is what the desktop's xdg-user-dir says, when that is
// a folder; else the home folder. A stand-in program on PATH answers.
TEST_F(FileFunctions, ThePicturesFolderIsTheDesktopsElseTheHomeFolder) {
    // The space in "My Pictures" checks that the answer is taken as a whole line and not split
    // into words.
    const std::string bin = dir_ + "/bin", pictures = dir_ + "/My Pictures", home = dir_ + "/home";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(pictures);
    std::filesystem::create_directories(home);
    SetEnv("HOME", home.c_str());
    // PATH holds this one folder, so an xdg-user-dir installed on the machine cannot answer. The
    // scripts must therefore keep to what the shell has built in, such as echo, printf and the
    // bracket test.
    SetEnv("PATH", bin.c_str());
    // The answer needs a zero exit status, an absolute path and an existing folder. The "a
    // failure" row prints a good folder and then exits with 1, so the home folder is expected
    // although the output looks right.
    struct Row {
        const char* what;
        std::string script;  // the stand-in's body, or empty for no program at all
        std::string expected;
    } rows[] = {
        {"a folder", "[ \"$1\" = PICTURES ] && echo '" + pictures + "'", pictures},
        {"the first line counts", "printf '%s\\nsecond\\n' '" + pictures + "'", pictures},
        {"a relative path", "echo Pictures", home},
        {"a folder that does not exist", "echo '" + dir_ + "/gone'", home},
        {"a failure", "echo '" + pictures + "'; exit 1", home},
        {"no such program", "", home},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Clears the previous row's program, without which the last row would still find one.
        std::filesystem::remove(bin + "/xdg-user-dir");
        if (!row.script.empty()) {
            std::ofstream(bin + "/xdg-user-dir") << "#!/bin/sh\n" << row.script << "\n";
            // A new file is not executable, and the program could not be started without this
            // permission.
            std::filesystem::permissions(bin + "/xdg-user-dir", std::filesystem::perms::owner_all);
        }
        WCHAR path[MAX_PATH] = u"untouched";
        EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_MYPICTURES, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
        EXPECT_EQ(Utf16ToUtf8(path), row.expected);
    }
}

TEST_F(FileFunctions, CreatingTheLocalAppDataFolderMakesOneLevelForTheUserAlone) {
    const std::string cache = dir_ + "/cache";
    SetEnv("XDG_CACHE_HOME", cache.c_str());
    HRESULT hr = E_FAIL;
    // The first call has to make the folder and the second has to accept it, so asking with
    // CSIDL_FLAG_CREATE can be repeated.
    EXPECT_EQ(LocalAppData(CSIDL_FLAG_CREATE, &hr), cache);
    EXPECT_EQ(hr, S_OK);
    EXPECT_TRUE(std::filesystem::is_directory(cache));
    EXPECT_EQ(Mode(cache), 0700u);
    EXPECT_EQ(LocalAppData(CSIDL_FLAG_CREATE, &hr), cache) << "an existing folder is fine";
    EXPECT_EQ(hr, S_OK);

    // Here two levels are missing, "missing" and "cache" below it. The call must fail without
    // leaving the upper one behind.
    const std::string deep = dir_ + "/missing/cache";
    SetEnv("XDG_CACHE_HOME", deep.c_str());
    EXPECT_EQ(LocalAppData(CSIDL_FLAG_CREATE, &hr), "");
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/missing"));
}

TEST_F(FileFunctions, CreateDirectoryAndAttributes) {
    const std::string sub = dir_ + "/sub";
    ASSERT_TRUE(CreateDirectoryW(W(sub).c_str(), nullptr));
    EXPECT_EQ(Mode(sub), 0700u);
    std::ofstream(dir_ + "/file") << "x";
    ASSERT_EQ(symlink("sub", (dir_ + "/link").c_str()), 0);
    ASSERT_EQ(symlink("file", (dir_ + "/file-link").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (dir_ + "/dangling").c_str()), 0);

    // A link keeps the folder bit of what it names, so a check for a folder
    // still takes it, and adds the reparse bit, so a check for the folder
    // itself can refuse it.
    struct Row {
        std::string name;
        DWORD error;  // of CreateDirectoryW
        DWORD attributes;
        DWORD attributesError;
    } rows[] = {
        {"/sub", ERROR_ALREADY_EXISTS, FILE_ATTRIBUTE_DIRECTORY, 0},
        {"/link", ERROR_ALREADY_EXISTS, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, 0},
        {"/link/", ERROR_ALREADY_EXISTS, FILE_ATTRIBUTE_DIRECTORY, 0},  // the folder it names
        {"/file-link", ERROR_ALREADY_EXISTS, FILE_ATTRIBUTE_REPARSE_POINT, 0},
        {"/dangling", ERROR_ALREADY_EXISTS, FILE_ATTRIBUTE_REPARSE_POINT, 0},
        {"/file", ERROR_ALREADY_EXISTS, FILE_ATTRIBUTE_NORMAL, 0},
        {"/missing/sub", ERROR_PATH_NOT_FOUND, INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {"/file/sub", ERROR_PATH_NOT_FOUND, INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(CreateDirectoryW(W(dir_ + row.name).c_str(), nullptr));
        EXPECT_EQ(GetLastError(), row.error);
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(GetFileAttributesW(W(dir_ + row.name).c_str()), row.attributes);
        if (row.attributesError) {
            EXPECT_EQ(GetLastError(), row.attributesError);
        }
    }
}

TEST_F(FileFunctions, AWrittenFileHoldsTheBytesAndReplacesAnEarlierOne) {
    const std::string path = dir_ + "/strip.gif";
    // Longer than the new content, so bytes left over from the old file would show in the
    // comparison.
    std::ofstream(path) << "an older and longer content";
    HANDLE h = CreateFileW(W(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Read(path), "") << "emptied at once";
    // The length is given because the data contains a zero byte, at which a plain C string would
    // end after 6 of the 8 bytes.
    const std::string bytes("GIF89a\0\x01", 8);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(h, bytes.data(), 6, &written, nullptr));
    EXPECT_EQ(written, 6u);
    // The second write continues at offset 6, where the first one stopped.
    EXPECT_TRUE(WriteFile(h, bytes.data() + 6, 2, &written, nullptr));
    EXPECT_TRUE(CloseFile(h));
    EXPECT_EQ(Read(path), bytes);

    EXPECT_FALSE(WriteFile(h, "x", 1, &written, nullptr)) << "a closed file";
    // The count was 2 after the last good write, so a zero here shows that a failed write resets
    // it.
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseFile(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// What another program (or user) left under the file's name is removed and
// a new file made in its place; nothing is ever written through a link.
TEST_F(FileFunctions, AFileIsNeverWrittenThroughWhatWasPlantedUnderItsName) {
    const std::string outside = dir_ + "/outside";
    ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir_ + "/cache").c_str(), 0700), 0);
    const std::string path = dir_ + "/cache/strip.gif";
    // Each plant runs with the name free and leaves something there that a plain open would follow
    // or wait on.
    struct Row {
        const char* what;
        std::function<void()> plant;
    } rows[] = {
        {"a link to a file outside",
         [&] {
             std::ofstream(outside + "/victim") << "precious";
             ASSERT_EQ(symlink((outside + "/victim").c_str(), path.c_str()), 0);
         }},
        {"a link to a name that does not exist yet",
         [&] { ASSERT_EQ(symlink((outside + "/victim").c_str(), path.c_str()), 0); }},
        {"a pipe, whose opening would wait for a reader", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Both names are cleared first, since symlink and mkfifo fail on a name in use; remove
        // takes a link itself and not its target.
        std::filesystem::remove(outside + "/victim");
        std::filesystem::remove(path);
        row.plant();
        // True for the first row alone. In the second row the target must still be absent
        // afterwards, which shows that the link was not used to create it.
        const bool victim = std::filesystem::exists(outside + "/victim");
        HANDLE h = CreateFileW(W(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        // The count pointer may be null when the caller does not need the number.
        EXPECT_TRUE(WriteFile(h, "evil", 4, nullptr, nullptr));
        EXPECT_TRUE(CloseFile(h));
        // symlink_status looks at the name itself; is_regular_file on the plain path would also
        // accept a link to a regular file.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
        EXPECT_EQ(Read(path), "evil");
        EXPECT_EQ(std::filesystem::exists(outside + "/victim"), victim);
        if (victim) EXPECT_EQ(Read(outside + "/victim"), "precious");
    }

    // A folder that is a link is not used at all: whoever made the link
    // decides where the bytes would go.
    std::filesystem::remove_all(dir_ + "/cache");
    ASSERT_EQ(symlink(outside.c_str(), (dir_ + "/cache").c_str()), 0);
    EXPECT_EQ(CreateFileW(W(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(std::filesystem::exists(outside + "/strip.gif"));

    // Nor is a folder of another user's; only root can give one away to
    // make the case.
    if (geteuid() != 0) return;
    // Removes the link from the step before, so that a real folder can take its name and ownership
    // is the one thing left to object to.
    std::filesystem::remove(dir_ + "/cache");
    ASSERT_EQ(mkdir((dir_ + "/cache").c_str(), 0777), 0);
    // File permissions do not hold root back, so the refusal expected below has to come from
    // comparing the folder's owner.
    ASSERT_EQ(chown((dir_ + "/cache").c_str(), 65534, 65534), 0);
    EXPECT_EQ(CreateFileW(W(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(FileFunctions, FilesThatCannotBeWritten) {
    ASSERT_EQ(mkdir((dir_ + "/folder").c_str(), 0700), 0);
    // A folder in the way is not replaced, unlike the links and the pipe of the test above. The
    // last two rows pair a supported value with an unsupported one and must fail on the arguments
    // alone.
    struct Row {
        std::string name;
        DWORD access, disposition, error;
    } rows[] = {
        {"/folder", GENERIC_WRITE, CREATE_ALWAYS, ERROR_ACCESS_DENIED},
        {"/missing/a.gif", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {"/a.gif", 0x80000000 /* read */, CREATE_ALWAYS, ERROR_INVALID_PARAMETER},
        {"/a.gif", GENERIC_WRITE, 1 /* only when new */, ERROR_INVALID_PARAMETER},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CreateFileW(W(dir_ + row.name).c_str(), row.access, 0, nullptr, row.disposition, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), row.error);
    }
    // The refused calls must not have created the file on their way to the error.
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/a.gif"));
}

// Every write to /dev/full fails for lack of space, which stands for a full disk. The bytes may
// sit in a buffer until the file is closed, so a caller knows that its data was stored only when
// CloseFile succeeds too.
TEST_F(FileFunctions, AWriteThatIsNotStoredFailsAtTheLatestWhenClosed) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    HANDLE h = CreateFileW(u"/dev/full", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    // The result is left unchecked because both outcomes are allowed here; the close must fail in
    // either case.
    WriteFile(h, "GIF89a", 6, &written, nullptr);  // buffered: it may not fail yet
    EXPECT_FALSE(CloseFile(h));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
}

TEST_F(FileFunctions, DeleteFileRemovesFilesAndLinksOnly) {
    std::ofstream(dir_ + "/a.gif") << "x";
    ASSERT_EQ(mkdir((dir_ + "/folder").c_str(), 0700), 0);
    ASSERT_EQ(symlink("folder", (dir_ + "/link").c_str()), 0);
    EXPECT_TRUE(DeleteFileW(W(dir_ + "/a.gif").c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/a.gif"));
    // The link names a folder, but the call judges the link itself and so treats it as a file.
    EXPECT_TRUE(DeleteFileW(W(dir_ + "/link").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/folder")) << "the link goes, not what it points to";

    struct Row {
        std::string name;
        DWORD error;
    } rows[] = {
        {"/a.gif", ERROR_FILE_NOT_FOUND},
        {"/folder", ERROR_ACCESS_DENIED},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(DeleteFileW(W(dir_ + row.name).c_str()));
        EXPECT_EQ(GetLastError(), row.error);
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/folder"));
}

namespace {

// Opens with the access and disposition that go together for reading; the caller closes the
// handle.
HANDLE OpenToRead(const std::string& path) {
    return CreateFileW(W(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

}  // namespace

TEST_F(FileFunctions, AFileReadsInPiecesToItsEnd) {
    const char raw[] = "GIF89a\0\x01 and the rest";
    // Takes the size from the array, which keeps the zero byte inside the text, and subtracts 1
    // for the terminator: 21 bytes in all.
    const std::string bytes(raw, sizeof raw - 1);
    std::ofstream(dir_ + "/strip.gif", std::ios::binary) << bytes;
    HANDLE h = OpenToRead(dir_ + "/strip.gif");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size{};
    EXPECT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, static_cast<long long>(bytes.size()));
    std::string back;
    char piece[10];
    // Set to 99 so that the final zero must have been stored by ReadFile. The 21 bytes arrive as
    // 10, 10 and 1, and a fourth call then succeeds with 0 and ends the loop.
    DWORD read = 99;
    while (ReadFile(h, piece, sizeof piece, &read, nullptr) && read > 0) back.append(piece, read);
    EXPECT_EQ(read, 0u) << "the end of the file is a read of nothing, not a failure";
    EXPECT_EQ(back, bytes);
    EXPECT_FALSE(WriteFile(h, "x", 1, nullptr, nullptr)) << "opened to read";
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(CloseFile(h));
    EXPECT_EQ(Read(dir_ + "/strip.gif"), bytes);

    EXPECT_FALSE(ReadFile(h, piece, sizeof piece, &read, nullptr)) << "a closed file";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(GetFileSizeEx(h, &size));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // A file being written: not to be read, and its size is what it holds so far.
    h = CreateFileW(W(dir_ + "/new.gif").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(WriteFile(h, "GIF89a", 6, nullptr, nullptr));
    EXPECT_TRUE(GetFileSizeEx(h, &size));
    // The six bytes may still be in a buffer at this point, and the size has to count them.
    EXPECT_EQ(size.QuadPart, 6);
    EXPECT_FALSE(ReadFile(h, piece, sizeof piece, &read, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(CloseFile(h));
}

// Only a plain file opens to read: a link planted under the name would show
// the reader someone else's file, a pipe would hold the call up.
TEST_F(FileFunctions, OnlyAPlainFileOpensToRead) {
    std::ofstream(dir_ + "/file") << "mine";
    ASSERT_EQ(mkdir((dir_ + "/folder").c_str(), 0700), 0);
    std::ofstream(dir_ + "/victim") << "precious";
    ASSERT_EQ(symlink((dir_ + "/victim").c_str(), (dir_ + "/link").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (dir_ + "/dangling").c_str()), 0);
    ASSERT_EQ(mkfifo((dir_ + "/pipe").c_str(), 0600), 0);
    ASSERT_EQ(symlink("folder", (dir_ + "/folder-link").c_str()), 0);
    std::ofstream(dir_ + "/folder/inside") << "inside";
    // Only the last part of the path must not be a link; "folder-link/inside" passes through one
    // and opens. The last three rows name a good file but mix access and disposition in ways that
    // are refused, reading going with OPEN_EXISTING and writing with CREATE_ALWAYS.
    struct Row {
        std::string path;
        DWORD access, disposition, error;  // error 0: opens
    } rows[] = {
        {dir_ + "/file", GENERIC_READ, OPEN_EXISTING, 0},
        {dir_ + "/folder-link/inside", GENERIC_READ, OPEN_EXISTING, 0},  // a link on the way is fine
        {dir_ + "/link", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {dir_ + "/dangling", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {dir_ + "/pipe", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {dir_ + "/folder", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"/dev/null", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {dir_ + "/missing", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {dir_ + "/missing/file", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {dir_ + "/file/file", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {dir_ + "/file", GENERIC_READ, CREATE_ALWAYS, ERROR_INVALID_PARAMETER},
        {dir_ + "/file", GENERIC_WRITE, OPEN_EXISTING, ERROR_INVALID_PARAMETER},
        {dir_ + "/file", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, ERROR_INVALID_PARAMETER},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        SetLastError(ERROR_SUCCESS);
        HANDLE h = CreateFileW(W(row.path).c_str(), row.access, 0, nullptr, row.disposition, 0, nullptr);
        if (row.error == 0) {
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            EXPECT_TRUE(CloseFile(h));
        } else {
            EXPECT_EQ(h, INVALID_HANDLE_VALUE);
            EXPECT_EQ(GetLastError(), row.error);
        }
    }
    // Guards the row that reads with CREATE_ALWAYS: the arguments have to be refused before
    // anything truncates the file.
    EXPECT_EQ(Read(dir_ + "/file"), "mine") << "nothing was emptied";

    // Permissions are the system's to refuse; root reads anything.
    if (geteuid() == 0) return;
    // Takes away every permission, so that the system itself refuses the open and its refusal has
    // to arrive as ERROR_ACCESS_DENIED.
    ASSERT_EQ(chmod((dir_ + "/file").c_str(), 0), 0);
    EXPECT_EQ(OpenToRead(dir_ + "/file"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// Renaming over a name replaces what is there, a link itself and never what
// it names, and never a folder.
TEST_F(FileFunctions, MoveFileReplacesAsAskedAndNeverThroughALink) {
    const std::string outside = dir_ + "/outside", cache = dir_ + "/cache";
    ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
    struct Row {
        const char* what;
        std::function<void()> plant;  // what is under the new name "cache/list"
        DWORD flags;
        DWORD error;  // 0: moved
    } rows[] = {
        {"nothing", [] {}, 0, 0},
        {"nothing, replacing", [] {}, MOVEFILE_REPLACE_EXISTING, 0},
        {"a file", [&] { std::ofstream(cache + "/list") << "old"; }, 0, ERROR_ALREADY_EXISTS},
        {"a file, replacing", [&] { std::ofstream(cache + "/list") << "old"; }, MOVEFILE_REPLACE_EXISTING, 0},
        {"a link to a file outside, replacing",
         [&] { ASSERT_EQ(symlink((outside + "/victim").c_str(), (cache + "/list").c_str()), 0); },
         MOVEFILE_REPLACE_EXISTING, 0},
        {"a link to a folder outside, replacing",
         [&] { ASSERT_EQ(symlink(outside.c_str(), (cache + "/list").c_str()), 0); }, MOVEFILE_REPLACE_EXISTING, 0},
        {"an empty folder, replacing", [&] { ASSERT_EQ(mkdir((cache + "/list").c_str(), 0700), 0); },
         MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
        {"nothing, with a flag not known here", [] {}, MOVEFILE_REPLACE_EXISTING | 0x2 /* copy allowed */,
         ERROR_INVALID_PARAMETER},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Every row starts from an empty cache folder, so what an earlier row planted or moved
        // cannot influence it.
        std::filesystem::remove_all(cache);
        ASSERT_EQ(mkdir(cache.c_str(), 0700), 0);
        std::ofstream(outside + "/victim") << "precious";
        std::ofstream(cache + "/list.new") << "new";
        // Runs after the source exists and before the move, so it decides only what the new name
        // already holds.
        row.plant();
        const bool moved = MoveFileExW(W(cache + "/list.new").c_str(), W(cache + "/list").c_str(), row.flags);
        if (row.error == 0) {
            ASSERT_TRUE(moved) << GetLastError();
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(cache + "/list")));
            EXPECT_EQ(Read(cache + "/list"), "new");
            EXPECT_FALSE(std::filesystem::exists(cache + "/list.new"));
        } else {
            EXPECT_FALSE(moved);
            EXPECT_EQ(GetLastError(), row.error);
            // A refused move must leave the source complete, so that the caller can try again or
            // delete it.
            EXPECT_EQ(Read(cache + "/list.new"), "new") << "left as it was";
        }
        EXPECT_EQ(Read(outside + "/victim"), "precious");
        // With a link to a folder as the new name, a move that followed the link could put the
        // file inside "outside"; this and the check above show that nothing there changed.
        EXPECT_FALSE(std::filesystem::exists(outside + "/list.new"));
    }

    // A link moves as itself.
    std::filesystem::remove_all(cache);
    ASSERT_EQ(mkdir(cache.c_str(), 0700), 0);
    ASSERT_EQ(symlink((outside + "/victim").c_str(), (cache + "/link").c_str()), 0);
    EXPECT_TRUE(MoveFileExW(W(cache + "/link").c_str(), W(cache + "/moved").c_str(), 0));
    // Both ends are checked: the new name is still a link, and the file it names has stayed where
    // it was.
    EXPECT_TRUE(std::filesystem::is_symlink(cache + "/moved"));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(outside + "/victim")));
}

TEST_F(FileFunctions, MoveFileFailuresTellWhatIsMissing) {
    const std::string outside = dir_ + "/outside";
    ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
    ASSERT_EQ(symlink(outside.c_str(), (dir_ + "/linked").c_str()), 0);
    std::ofstream(dir_ + "/file") << "x";
    // The missing part decides the code: a missing last name gives ERROR_FILE_NOT_FOUND, a missing
    // or unusable folder before it gives ERROR_PATH_NOT_FOUND, for the old name and the new one
    // alike. In the last row the slash asks for a folder, which a file cannot become.
    struct Row {
        std::string from, to;
        DWORD error;
    } rows[] = {
        {"/missing", "/new", ERROR_FILE_NOT_FOUND},
        {"/missing/file", "/new", ERROR_PATH_NOT_FOUND},
        {"/file", "/missing/new", ERROR_PATH_NOT_FOUND},
        {"/file", "/file/new", ERROR_PATH_NOT_FOUND},
        // The new name's folder is a link: whoever made it would decide
        // where the file goes.
        {"/file", "/linked/new", ERROR_ACCESS_DENIED},
        {"/file", "/new/", ERROR_ACCESS_DENIED},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.from + " to " + row.to);
        SetLastError(ERROR_SUCCESS);
        // Replacing is allowed in every row, so none of these failures can be blamed on a name
        // already taken.
        EXPECT_FALSE(MoveFileExW(W(dir_ + row.from).c_str(), W(dir_ + row.to).c_str(), MOVEFILE_REPLACE_EXISTING));
        EXPECT_EQ(GetLastError(), row.error);
    }
    EXPECT_EQ(Read(dir_ + "/file"), "x");
    // Confirms that the move through "/linked" was refused before the file reached the folder
    // behind it.
    EXPECT_TRUE(std::filesystem::is_empty(outside));
}

TEST_F(FileFunctions, RemoveDirectoryTakesOnlyAnEmptyFolder) {
    ASSERT_EQ(mkdir((dir_ + "/empty").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir_ + "/full").c_str(), 0700), 0);
    std::ofstream(dir_ + "/full/file") << "x";
    ASSERT_EQ(mkdir((dir_ + "/target").c_str(), 0700), 0);
    ASSERT_EQ(symlink("target", (dir_ + "/link").c_str()), 0);
    std::ofstream(dir_ + "/file") << "x";
    // The rows share one tree and only the first removes anything, so the later rows do not depend
    // on its result.
    struct Row {
        std::string name;
        DWORD error;  // 0: removed
    } rows[] = {
        {"/empty", 0},
        {"/full", ERROR_DIR_NOT_EMPTY},
        {"/link", ERROR_DIRECTORY},  // a link is DeleteFileW's, and what it names stays
        {"/file", ERROR_DIRECTORY},
        {"/missing", ERROR_FILE_NOT_FOUND},
        {"/missing/folder", ERROR_PATH_NOT_FOUND},
        {"/file/folder", ERROR_PATH_NOT_FOUND},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetLastError(ERROR_SUCCESS);
        const BOOL removed = RemoveDirectoryW(W(dir_ + row.name).c_str());
        // Compares with TRUE exactly, so another non-zero value would not count as success.
        EXPECT_EQ(removed, row.error == 0 ? TRUE : FALSE);
        if (row.error != 0) {
            EXPECT_EQ(GetLastError(), row.error);
        }
    }
    // Looks at the tree after all rows: the empty folder is gone, and each refused call has left
    // its entry, and what the link names, in place.
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/empty"));
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/full/file"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ + "/link"));
    EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/target"));
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/file"));
}
