#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/text.h"

using namespace platform;

namespace {

struct Entry {
    std::string name;
    DWORD attributes;
    bool operator==(const Entry&) const = default;
};

std::u16string W(const std::string& s) { return Utf8ToUtf16(s); }

// A folder with files whose names differ in case and extension, a file
// without a dot, a folder, links to a folder and to nothing, and a name
// that is no UTF-8.
class FolderSearch : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = ::testing::TempDir() + "zandelle_find_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        Write("Alpha.TXT", "");
        Write("beta.txt", "hello");
        Write("README", "");
        Write("\xff\xfe.txt", "");
        ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0700), 0);
        ASSERT_EQ(symlink("sub", (dir_ + "/link").c_str()), 0);
        ASSERT_EQ(symlink("nowhere", (dir_ + "/dangling").c_str()), 0);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    void Write(const std::string& name, const std::string& content) {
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
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(h));
        return found;
    }

    // The folder as readdir lists it, leaving out the name that is no UTF-8.
    std::vector<std::string> Listing() {
        std::vector<std::string> names;
        DIR* d = opendir(dir_.c_str());
        while (const dirent* e = readdir(d))
            if (std::string(e->d_name) != "\xff\xfe.txt") names.emplace_back(e->d_name);
        closedir(d);
        return names;
    }

    std::string dir_;
};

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
        EXPECT_EQ(e.attributes, folders.count(e.name) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL);
    }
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
        EXPECT_EQ(names.size(), row.expected.size()) << "each entry once";
    }
}

TEST_F(FolderSearch, BackslashSeparatesToo) {
    std::string pattern = dir_ + "/*.txt";
    std::replace(pattern.begin(), pattern.end(), '/', '\\');
    EXPECT_EQ(Search(pattern), Search(dir_ + "/*.txt"));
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
    EXPECT_FALSE(FindNextFileW(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
}

TEST_F(FolderSearch, TheListingIsTakenAtTheStart) {
    const std::vector<std::string> before = Listing();
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(W(dir_ + "/*").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    Write("added.txt", "");
    ASSERT_EQ(unlink((dir_ + "/beta.txt").c_str()), 0);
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
    EXPECT_FALSE(FindNextFileW(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindClose(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}
