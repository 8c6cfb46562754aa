#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QList>
#include <QString>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/text.h"

extern char** environ;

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

// Creating something: a missing name on the way is a missing folder, and
// Windows refuses a folder where a file is wanted as access denied.
DWORD CreateError(int error) {
    switch (error) {
    case ENOENT: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ENOSPC: return ERROR_DISK_FULL;
    default: return ErrorFromErrno(error);
    }
}

// Files opened through CreateFileW, by handle; stdio buffers their reads
// and writes. A file is opened either to read or to write, never both.
struct OpenedFile {
    std::FILE* file = nullptr;
    bool reading = false;
};
std::mutex gFileMutex;
std::map<std::intptr_t, OpenedFile> gFiles;
std::intptr_t gNextFile = 0xF1E000;

OpenedFile OpenFile(HANDLE hFile) {
    auto it = gFiles.find(reinterpret_cast<std::intptr_t>(hFile));
    return it == gFiles.end() ? OpenedFile{} : it->second;
}

HANDLE AddFile(std::FILE* file, bool reading) {
    std::lock_guard<std::mutex> lock(gFileMutex);
    const std::intptr_t id = gNextFile++;
    gFiles.emplace(id, OpenedFile{file, reading});
    SetLastError(ERROR_SUCCESS);
    return reinterpret_cast<HANDLE>(id);
}

// The folder part and the last name of a path, split at its last '/'.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

// Nothing under the name: Windows tells a missing file in a folder that
// exists (ERROR_FILE_NOT_FOUND) from a missing folder on the way.
DWORD MissingError(const std::string& path, int error) {
    if (error == ENOTDIR) return ERROR_PATH_NOT_FOUND;
    struct stat st;
    const std::string folder = SplitPath(path).first;
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// A plain file to read, never through a link at its name: whoever planted
// one could show the reader any file of theirs, or of the user's. A pipe or
// a device is refused before it is opened (opening a pipe would wait for a
// writer, opening some devices does something); O_NOFOLLOW and O_NONBLOCK
// cover what was swapped in meanwhile, and the opened file is checked again.
HANDLE OpenForReading(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        const int error = errno;
        SetLastError(error == ENOENT || error == ENOTDIR ? MissingError(path, error) : CreateError(error));
        return INVALID_HANDLE_VALUE;
    }
    if (!S_ISREG(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        SetLastError(error == ENOENT || error == ENOTDIR ? MissingError(path, error)
                     : error == ELOOP                    ? ERROR_ACCESS_DENIED
                                                         : CreateError(error));
        return INVALID_HANDLE_VALUE;
    }
    std::FILE* file = nullptr;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, 0) != 0 ||
        (file = fdopen(fd, "rb")) == nullptr) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return AddFile(file, true);
}

// An environment folder counts only when it is an absolute path: a relative
// one would depend on wherever the program happened to start.
const char* AbsoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? value : nullptr;
}

// The account's home as the password database has it: what HOME would have
// said. Empty when there is no entry or it names no absolute folder.
std::string AccountHome() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') return {};
    return found->pw_dir;
}

// The folder a new file goes in, opened without following a link in its
// last step: a link there would let whoever made it decide where the bytes
// go. Only a folder of the user's own, or of root (who owns the system's
// folders and could do anything anyway), is written in; anyone else could
// plant entries in theirs. -1 with the Windows error set otherwise.
int OpenOwnFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat st;
        const bool link = lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        SetLastError(link || error == ELOOP ? ERROR_ACCESS_DENIED
                     : error == ENOENT || error == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                           : CreateError(error));
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || (st.st_uid != geteuid() && st.st_uid != 0)) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    return fd;
}

// A new file under the name, in the folder fd: whatever was there (a file,
// a link, a pipe) is removed first and the file made afresh, and a link
// slipped in meanwhile fails the creation instead of being followed. A
// device (a character special file, such as /dev/null) is written in
// place, as Windows opens its devices by name; only root can make one.
int CreateFresh(int folder, const char* name) {
    struct stat st;
    if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return -1;
        }
        if (S_ISCHR(st.st_mode)) return openat(folder, name, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        if (unlinkat(folder, name, 0) != 0 && errno != ENOENT) return -1;
    }
    return openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}
}  // namespace

namespace {

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What xdg-user-dir says of the name (PICTURES, ...): its first line, when
// it is the absolute path of a folder that exists; else empty. The program
// is started directly, never through a shell, and what it prints is only
// ever a path. One that takes longer than a few seconds is stopped.
std::string DesktopUserFolder(const char* name) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char program[] = "xdg-user-dir";
    std::string argument = name;
    char* argv[] = {program, argument.data(), nullptr};
    pid_t pid = -1;
    const bool started = posix_spawnp(&pid, program, &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string said;
    if (started) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        char buffer[1024];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
            pollfd p{out[0], POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                kill(pid, SIGKILL);
                said.clear();
                break;
            }
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            said.append(buffer, static_cast<std::size_t>(n));
            if (said.size() > 8192) break;  // no path is that long
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) said.clear();
    }
    close(out[0]);
    const std::size_t end = said.find('\n');
    if (end != std::string::npos) said.resize(end);
    if (said.empty() || said[0] != '/') return {};
    for (unsigned char c : said)
        if (c < 0x20 || c == 0x7F) return {};
    return IsFolder(said) ? said : std::string();
}

HRESULT FolderResult(const std::string& folder, LPWSTR pszPath) {
    const std::u16string wide = Utf8ToUtf16(folder);
    if (wide.size() + 1 > static_cast<std::size_t>(MAX_PATH)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return E_FAIL;
    }
    lstrcpynW(pszPath, wide.c_str(), MAX_PATH);
    return S_OK;
}

std::string HomeFolder() {
    const char* home = AbsoluteEnv("HOME");
    return home != nullptr ? std::string(home) : AccountHome();
}

}  // namespace

HRESULT SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR pszPath) {
    if (pszPath == nullptr) return E_INVALIDARG;
    if ((csidl & ~CSIDL_FLAG_CREATE) == CSIDL_MYPICTURES) {
        pszPath[0] = 0;
        std::string folder = DesktopUserFolder("PICTURES");
        if (folder.empty()) folder = HomeFolder();
        if (folder.empty()) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return E_FAIL;
        }
        return FolderResult(folder, pszPath);
    }
    if ((csidl & ~CSIDL_FLAG_CREATE) != CSIDL_LOCAL_APPDATA) return E_INVALIDARG;
    pszPath[0] = 0;
    std::string folder;
    if (const char* cache = AbsoluteEnv("XDG_CACHE_HOME")) {
        folder = cache;
    } else {
        const char* home = AbsoluteEnv("HOME");
        const std::string base = home != nullptr ? std::string(home) : AccountHome();
        if (base.empty()) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return E_FAIL;
        }
        folder = base + "/.cache";
    }
    const std::u16string wide = Utf8ToUtf16(folder);
    if (wide.size() + 1 > static_cast<std::size_t>(MAX_PATH)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return E_FAIL;
    }
    if (csidl & CSIDL_FLAG_CREATE) {
        // A new account may have no cache folder yet. The folder made is
        // the one named to the caller, also when the variable was no UTF-8.
        const std::string named = Utf16ToUtf8(wide);
        struct stat st;
        if (stat(named.c_str(), &st) != 0 && mkdir(named.c_str(), 0700) != 0 && errno != EEXIST) {
            SetLastError(CreateError(errno));
            return E_FAIL;
        }
    }
    lstrcpynW(pszPath, wide.c_str(), MAX_PATH);
    return S_OK;
}

BOOL CreateDirectoryW(LPCWSTR lpPathName, void*) {
    if (lpPathName == nullptr || lpPathName[0] == 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (mkdir(Utf16ToUtf8(WideView(lpPathName)).c_str(), 0700) != 0) {
        SetLastError(CreateError(errno));
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR lpFileName) {
    if (lpFileName == nullptr || lpFileName[0] == 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    const std::string path = Utf16ToUtf8(WideView(lpFileName));
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        SetLastError(errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (S_ISLNK(st.st_mode)) {
        // What the link names only decides whether it counts as a folder
        // too, as a Windows link to a folder does.
        struct stat target;
        return stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)
                   ? FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT
                   : FILE_ATTRIBUTE_REPARSE_POINT;
    }
    return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD, void*, DWORD dwCreationDisposition, DWORD,
                   HANDLE) {
    const bool writing = dwDesiredAccess == GENERIC_WRITE && dwCreationDisposition == CREATE_ALWAYS;
    const bool reading = dwDesiredAccess == GENERIC_READ && dwCreationDisposition == OPEN_EXISTING;
    if (lpFileName == nullptr || !(writing || reading)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (lpFileName[0] == 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const std::string path = Utf16ToUtf8(WideView(lpFileName));
    if (reading) return OpenForReading(path);
    const auto [folderPath, name] = SplitPath(path);
    if (name.empty()) {  // a name ending in '/' is a folder's
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    const int folder = OpenOwnFolder(folderPath);
    if (folder < 0) return INVALID_HANDLE_VALUE;
    const int fd = CreateFresh(folder, name.c_str());
    const int createError = errno;
    close(folder);
    std::FILE* file = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = fd < 0 ? createError : errno;
        if (fd >= 0) close(fd);
        SetLastError(CreateError(error));
        return INVALID_HANDLE_VALUE;
    }
    return AddFile(file, false);
}

BOOL WriteFile(HANDLE hFile, const void* lpBuffer, DWORD nNumberOfBytesToWrite, DWORD* lpNumberOfBytesWritten,
               void* lpOverlapped) {
    if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = 0;
    if (lpOverlapped != nullptr || (lpBuffer == nullptr && nNumberOfBytesToWrite != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    OpenedFile opened;
    {
        std::lock_guard<std::mutex> lock(gFileMutex);
        opened = OpenFile(hFile);
    }
    std::FILE* file = opened.file;
    if (file == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (opened.reading) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const std::size_t written = nNumberOfBytesToWrite == 0 ? 0 : std::fwrite(lpBuffer, 1, nNumberOfBytesToWrite, file);
    if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = static_cast<DWORD>(written);
    if (written != nNumberOfBytesToWrite) {
        SetLastError(CreateError(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL ReadFile(HANDLE hFile, void* lpBuffer, DWORD nNumberOfBytesToRead, DWORD* lpNumberOfBytesRead,
              void* lpOverlapped) {
    if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = 0;
    if (lpOverlapped != nullptr || (lpBuffer == nullptr && nNumberOfBytesToRead != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    OpenedFile opened;
    {
        std::lock_guard<std::mutex> lock(gFileMutex);
        opened = OpenFile(hFile);
    }
    if (opened.file == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!opened.reading) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const std::size_t read = nNumberOfBytesToRead == 0 ? 0 : std::fread(lpBuffer, 1, nNumberOfBytesToRead, opened.file);
    if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = static_cast<DWORD>(read);
    if (read != nNumberOfBytesToRead && std::ferror(opened.file)) {
        SetLastError(ErrorFromErrno(errno));
        std::clearerr(opened.file);
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileSizeEx(HANDLE hFile, LARGE_INTEGER* lpFileSize) {
    if (lpFileSize == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    OpenedFile opened;
    {
        std::lock_guard<std::mutex> lock(gFileMutex);
        opened = OpenFile(hFile);
    }
    if (opened.file == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A file being written only ever grows at its end, from empty: where it
    // stands is its size, buffered bytes included.
    struct stat st;
    const off_t size = opened.reading ? (fstat(fileno(opened.file), &st) == 0 ? st.st_size : -1) : ftello(opened.file);
    if (size < 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    lpFileSize->QuadPart = static_cast<std::int64_t>(size);
    return TRUE;
}

BOOL CloseFile(HANDLE hFile) {
    std::FILE* file = nullptr;
    {
        std::lock_guard<std::mutex> lock(gFileMutex);
        file = OpenFile(hFile).file;
        if (file != nullptr) gFiles.erase(reinterpret_cast<std::intptr_t>(hFile));
    }
    if (file == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (std::fclose(file) != 0) {
        SetLastError(CreateError(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR lpFileName) {
    if (lpFileName == nullptr || lpFileName[0] == 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const std::string path = Utf16ToUtf8(WideView(lpFileName));
    struct stat st;
    // unlink would refuse a folder too, but with a code of its own on each system.
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlink(path.c_str()) != 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : CreateError(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
    if (lpExistingFileName == nullptr || lpNewFileName == nullptr || (dwFlags & ~MOVEFILE_REPLACE_EXISTING) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (lpExistingFileName[0] == 0 || lpNewFileName[0] == 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const std::string from = Utf16ToUtf8(WideView(lpExistingFileName));
    const std::string to = Utf16ToUtf8(WideView(lpNewFileName));
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) {
        const int error = errno;
        SetLastError(error == ENOENT || error == ENOTDIR ? MissingError(from, error) : CreateError(error));
        return FALSE;
    }
    const auto [folderPath, name] = SplitPath(to);
    if (name.empty()) {  // a name ending in '/' is a folder's
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // As for a new file: the new name goes only into a folder that is itself
    // a folder of the user's, so a link swapped in for it cannot send the
    // file elsewhere.
    const int folder = OpenOwnFolder(folderPath);
    if (folder < 0) return FALSE;
    const bool replace = (dwFlags & MOVEFILE_REPLACE_EXISTING) != 0;
    int result = 0;
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // rename(2) would replace an empty folder; Windows never does.
        errno = S_ISDIR(st.st_mode) ? EISDIR : EEXIST;
        result = S_ISDIR(st.st_mode) || !replace ? -1 : renameat(AT_FDCWD, from.c_str(), folder, name.c_str());
    } else if (replace) {
        result = renameat(AT_FDCWD, from.c_str(), folder, name.c_str());
    } else {
        // Nothing there a moment ago; what appears meanwhile is not replaced
        // either, where the file system can promise it.
        result = renameat2(AT_FDCWD, from.c_str(), folder, name.c_str(), RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) result = renameat(AT_FDCWD, from.c_str(), folder, name.c_str());
    }
    const int error = errno;
    close(folder);
    if (result != 0) {
        switch (error) {
        case EXDEV: SetLastError(ERROR_NOT_SAME_DEVICE); break;
        case EEXIST:
        case ENOTEMPTY: SetLastError(ERROR_ALREADY_EXISTS); break;
        // A folder over a file, or a file over a folder.
        case EISDIR:
        case ENOTDIR: SetLastError(ERROR_ACCESS_DENIED); break;
        case ENOENT: SetLastError(ERROR_FILE_NOT_FOUND); break;  // gone since it was looked at
        default: SetLastError(CreateError(error));
        }
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR lpPathName) {
    if (lpPathName == nullptr || lpPathName[0] == 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const std::string path = Utf16ToUtf8(WideView(lpPathName));
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        const int error = errno;
        SetLastError(error == ENOENT || error == ENOTDIR ? MissingError(path, error) : CreateError(error));
        return FALSE;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    // rmdir(2) does not follow a link at the name: one swapped in meanwhile
    // fails as ENOTDIR.
    if (rmdir(path.c_str()) != 0) {
        const int error = errno;
        switch (error) {
        case ENOTEMPTY:
        case EEXIST: SetLastError(ERROR_DIR_NOT_EMPTY); break;
        case ENOTDIR: SetLastError(ERROR_DIRECTORY); break;
        case ENOENT: SetLastError(ERROR_FILE_NOT_FOUND); break;
        case EBUSY: SetLastError(ERROR_ACCESS_DENIED); break;  // a mount point
        default: SetLastError(CreateError(error));
        }
        return FALSE;
    }
    return TRUE;
}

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
