#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QList>
#include <QString>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/text.h"

namespace platform {

namespace {
// A search for one name holds nothing open; its handle only has to be told
// apart from INVALID_HANDLE_VALUE and closed once.
HANDLE const kSearchHandle = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(0x5EA2C4));
constexpr std::size_t kNameCapacity = sizeof(WIN32_FIND_DATAW::cFileName) / sizeof(WCHAR);

// Folder searches keep the listing taken when they started.
struct FolderSearch {
    std::vector<WIN32_FIND_DATAW> entries;
    std::size_t next = 0;
};
std::mutex gSearchMutex;
std::map<std::intptr_t, FolderSearch> gSearches;
// Handles stay small positive numbers, like every handle of the layer, and
// are never handed out twice, so a closed search cannot be mistaken for a new one.
std::intptr_t gNextSearch = 0x5EB000;

void Fill(WIN32_FIND_DATAW* data, const struct stat& st, std::u16string_view name) {
    const bool folder = S_ISDIR(st.st_mode);
    data->dwFileAttributes = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    // Windows reports no size for a folder.
    data->nFileSizeHigh = folder ? 0 : static_cast<std::uint64_t>(st.st_size);
    lstrcpynW(data->cFileName, std::u16string(name).c_str(), static_cast<int>(kNameCapacity));
}

// Case-folded code points, so '?' stands for a whole character and the
// comparison ignores case as the Windows file system does.
QList<uint> Folded(std::u16string_view s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())).toCaseFolded().toUcs4();
}

bool WildcardMatch(const QList<uint>& mask, const QList<uint>& name) {
    qsizetype m = 0, n = 0, star = -1, resume = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || (mask[m] != '*' && mask[m] == name[n]))) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == '*') {
            star = m++;
            resume = n;
        } else if (star >= 0) {
            // Let the last '*' take one more character and try again from there.
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

// Windows keeps the old rule that a trailing ".*" may match nothing at all,
// dot included: "*.*" lists names without an extension too.
bool NameMatches(const QList<uint>& mask, std::u16string_view name) {
    const QList<uint> folded = Folded(name);
    if (WildcardMatch(mask, folded)) return true;
    const qsizetype n = mask.size();
    return n >= 2 && mask[n - 2] == '.' && mask[n - 1] == '*' && WildcardMatch(mask.first(n - 2), folded);
}

DWORD OpenDirError(int error) {
    return error == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
}
}  // namespace

HANDLE FindFirstFileExW(LPCWSTR lpFileName, FINDEX_INFO_LEVELS, WIN32_FIND_DATAW* data, FINDEX_SEARCH_OPS, void*,
                        DWORD) {
    if (lpFileName == nullptr || data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string path = Utf16ToUtf8(WideView(lpFileName));
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0) {
        SetLastError(errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const std::size_t slash = path.rfind('/');
    Fill(data, st, Utf8ToUtf16(slash == std::string::npos ? path : path.substr(slash + 1)));
    SetLastError(ERROR_SUCCESS);
    return kSearchHandle;
}

HANDLE FindFirstFileW(LPCWSTR lpFileName, WIN32_FIND_DATAW* data) {
    if (lpFileName == nullptr || data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string pattern(WideView(lpFileName));
    for (char16_t& c : pattern)
        if (c == u'\\') c = u'/';
    const std::size_t slash = pattern.rfind(u'/');
    const std::u16string mask = slash == std::u16string::npos ? pattern : pattern.substr(slash + 1);
    if (mask.find_first_of(u"*?") == std::u16string::npos)
        return FindFirstFileExW(pattern.c_str(), FindExInfoStandard, data, FindExSearchNameMatch, nullptr, 0);

    const std::string folder = slash == std::u16string::npos ? std::string(".")
                               : slash == 0                  ? std::string("/")
                                                             : Utf16ToUtf8(std::u16string_view(pattern).substr(0, slash));
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        SetLastError(OpenDirError(errno));
        return INVALID_HANDLE_VALUE;
    }
    const QList<uint> foldedMask = Folded(mask);
    FolderSearch search;
    while (const dirent* entry = readdir(dir)) {
        const std::string name8 = entry->d_name;
        const std::u16string name = Utf8ToUtf16(name8);
        if (Utf16ToUtf8(name) != name8 || name.size() + 1 > kNameCapacity) continue;
        if (!NameMatches(foldedMask, name)) continue;
        struct stat st;
        // Following the link decides what it is; a link to nothing is a plain entry.
        if (fstatat(dirfd(dir), entry->d_name, &st, 0) != 0 &&
            fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;  // gone since it was listed
        WIN32_FIND_DATAW found;
        Fill(&found, st, name);
        search.entries.push_back(found);
    }
    closedir(dir);
    if (search.entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *data = search.entries.front();
    search.next = 1;
    std::lock_guard<std::mutex> lock(gSearchMutex);
    const std::intptr_t id = gNextSearch++;
    gSearches.emplace(id, std::move(search));
    SetLastError(ERROR_SUCCESS);
    return reinterpret_cast<HANDLE>(id);
}

BOOL FindNextFileW(HANDLE hFindFile, WIN32_FIND_DATAW* data) {
    if (data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hFindFile == kSearchHandle) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(gSearchMutex);
    auto it = gSearches.find(reinterpret_cast<std::intptr_t>(hFindFile));
    if (it == gSearches.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    FolderSearch& search = it->second;
    if (search.next >= search.entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = search.entries[search.next++];
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
    if (hFindFile == INVALID_HANDLE_VALUE || hFindFile == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (hFindFile == kSearchHandle) return TRUE;
    std::lock_guard<std::mutex> lock(gSearchMutex);
    if (gSearches.erase(reinterpret_cast<std::intptr_t>(hFindFile)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

}  // namespace platform
