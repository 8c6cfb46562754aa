#include "retrieval/kept_strips.h"

#include "core/docklet_state.h"
#include "retrieval/strip_download.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <mutex>

namespace zandelle {

namespace {

// The first lines of our files: a file whose first line is another is not
// read (an older or newer docklet's, or nobody's).
constexpr std::string_view LIST_FORMAT = "zandelle-kept-list 1";
constexpr std::string_view HEALTH_FORMAT = "zandelle-kept-health 1";
constexpr std::string_view USES_FORMAT = "zandelle-kept-uses 1";

constexpr const char16_t* LIST_NAME = u"list";
constexpr const char16_t* HEALTH_NAME = u"health";
// The last use of each file of a profile's folder, by the layer's clock:
// the layer cannot set a file's times, so the folder keeps them itself.
constexpr const char16_t* USES_NAME = u"uses";
// A file being written; renamed over its name once whole.
constexpr const char16_t* NEW_SUFFIX = u".new";

// What is read back at most: more than our own files could ever hold is
// nobody's.
constexpr std::uintmax_t MAX_LIST_BYTES = 64u << 20;
constexpr std::uintmax_t MAX_SMALL_FILE_BYTES = 1u << 20;
constexpr std::size_t MAX_VALIDATOR_LENGTH = 8192;
constexpr std::size_t MAX_HEALTH_TEXT = 8192;
// Times within 1970 +/- the end of 9999 (a clock set far back may have
// written a negative one): every time the clock can have written, and room
// for the sums made with them (a dated list's days back, the dates told) to
// stay in range.
constexpr std::int64_t MAX_KEPT_TIME = 253402300799;
// More failed updates in a row than a century of hourly tries is nobody's;
// the next failure must still count one more.
constexpr int MAX_FAILURES = 1000000;

// Every step on the kept folder, from any thread of any instance, runs
// under this lock: a use's stamp, a trim and a write never interleave.
std::recursive_mutex& KeptLock() {
    static std::recursive_mutex lock;
    return lock;
}

std::string Narrow(std::u16string_view s) { return Utf16ToUtf8(s); }

// --- Reading, renaming and removing in the kept folder, through the layer.

// A folder that is itself a folder, not a link to one.
bool IsRealFolder(std::u16string_view path) {
    const DWORD dwAttributes = GetFileAttributesW(std::u16string(path).c_str());
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The file's bytes, when it is a plain file (the layer opens no link, pipe
// or device to read) no larger than maxBytes.
bool ReadWholeFile(std::u16string_view path, std::uintmax_t maxBytes, std::string* bytes) {
    bytes->clear();
    HANDLE hFile = CreateFileW(std::u16string(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(hFile, &size) && static_cast<std::uintmax_t>(size.QuadPart) <= maxBytes;
    // Read one byte past the bound: a file that grew meanwhile still fails.
    std::string piece(static_cast<std::size_t>(std::min<std::uintmax_t>(maxBytes + 1, 1u << 16)), '\0');
    while (ok) {
        DWORD dwRead = 0;
        ok = ReadFile(hFile, piece.data(), static_cast<DWORD>(piece.size()), &dwRead, nullptr);
        if (!ok || dwRead == 0) break;
        bytes->append(piece.data(), dwRead);
        ok = bytes->size() <= maxBytes;
    }
    CloseFile(hFile);
    if (!ok) bytes->clear();
    return ok;
}

// Whatever held the new name (a link included, not what it names) is
// replaced at once.
bool ReplaceWithFile(std::u16string_view from, std::u16string_view to) {
    return MoveFileExW(std::u16string(from).c_str(), std::u16string(to).c_str(), MOVEFILE_REPLACE_EXISTING);
}

// Only an empty folder goes.
void RemoveEmptyFolder(std::u16string_view path) { RemoveDirectoryW(std::u16string(path).c_str()); }

// --- Hashes and names.

std::u16string Hex16(std::uint64_t value) {
    static const char16_t digits[] = u"0123456789abcdef";
    std::u16string hex(16, u'0');
    for (int i = 15; i >= 0; --i, value >>= 4) hex[static_cast<std::size_t>(i)] = digits[value & 15];
    return hex;
}

bool IsHex16(std::u16string_view name) {
    return name.size() == 16 && std::all_of(name.begin(), name.end(), [](char16_t c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}

// Each field as its length in UTF-16 units, a colon and its units: no two
// different profiles serialise alike, whatever their fields hold.
void AddField(std::string* out, std::u16string_view field) {
    *out += std::to_string(field.size());
    *out += ':';
    for (char16_t c : field) {
        out->push_back(static_cast<char>(c & 0xFF));
        out->push_back(static_cast<char>(c >> 8));
    }
}
void AddField(std::string* out, LPCWSTR field) { AddField(out, WideView(field)); }
void AddField(std::string* out, long long number) { AddField(out, Utf8ToUtf16(std::to_string(number))); }

// A picture's file: the hash of its address, nothing the feed chose.
std::u16string PictureName(std::u16string_view imageURL) {
    std::string bytes;
    AddField(&bytes, imageURL);
    return Hex16(Fnv1a64(bytes));
}

bool IsOurFileName(std::u16string_view name) { return name == LIST_NAME || name == HEALTH_NAME || IsHex16(name); }

// --- The folders.

std::u16string ProfileFolder(std::u16string_view key) {
    const std::u16string kept = KeptFolder();
    if (kept.empty() || !IsHex16(key)) return {};
    return kept + u"/" + std::u16string(key);
}

// A folder of ours: created when missing, and a real folder, not a file or
// a link planted under its name.
bool EnsureFolder(const std::u16string& folder) {
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    const DWORD dwAttributes = GetFileAttributesW(folder.c_str());
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsRealFolder(folder);
}

// The profile's folder, made on demand with the ones above it (the local
// application data folder through the layer, as the download folder is).
std::u16string EnsureProfileFolder(std::u16string_view key) {
    if (!IsHex16(key)) return {};
    WCHAR szBase[MAX_PATH];
    if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, szBase) != S_OK)
        return {};
    const std::u16string download = DownloadFolder();
    const std::u16string kept = KeptFolder();
    const std::u16string folder = ProfileFolder(key);
    if (download.empty() || folder.empty()) return {};
    if (!CreateDirectoryW(download.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return {};
    if (!EnsureFolder(kept) || !EnsureFolder(folder)) return {};
    return folder;
}

// The profile's folder when it exists as a real folder under a real kept
// folder; empty otherwise (nothing is read through a link).
std::u16string ExistingProfileFolder(std::u16string_view key) {
    const std::u16string folder = ProfileFolder(key);
    if (folder.empty() || !IsRealFolder(KeptFolder()) || !IsRealFolder(folder)) return {};
    return folder;
}

// Writes the bytes to a new file beside the name, then renames it over the
// name: a reader sees the old file or the new one, never half of one.
bool WriteReplacing(const std::u16string& folder, std::u16string_view name, std::string_view bytes) {
    const std::u16string file = folder + u"/" + std::u16string(name);
    const std::u16string temporary = file + NEW_SUFFIX;
    HANDLE hFile = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return false;
    bool written = true;
    for (std::size_t at = 0; written && at < bytes.size();) {
        const DWORD dwPiece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - at, 1u << 20));
        DWORD dwWritten = 0;
        written = WriteFile(hFile, bytes.data() + at, dwPiece, &dwWritten, nullptr) && dwWritten == dwPiece;
        at += dwPiece;
    }
    if (!CloseFile(hFile) || !written || !ReplaceWithFile(temporary, file)) {
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

// --- The text of our files: UTF-8 lines. A field's backslash, tab, line
// ends and other control characters are escaped (\\ \t \n \r \uXXXX), and so
// is a lone surrogate, so every field comes back exactly as it went.

void AppendEscaped(std::string* out, std::u16string_view field) {
    auto escapeUnit = [out](char16_t c) {
        static const char digits[] = "0123456789ABCDEF";
        *out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out->push_back(digits[(c >> shift) & 15]);
    };
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char16_t c = field[i];
        if (c == u'\\') *out += "\\\\";
        else if (c == u'\t') *out += "\\t";
        else if (c == u'\n') *out += "\\n";
        else if (c == u'\r') *out += "\\r";
        else if (c < 0x20 || c == 0x7F) escapeUnit(c);
        else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < field.size() && field[i + 1] >= 0xDC00 && field[i + 1] <= 0xDFFF) {
            *out += Narrow(field.substr(i, 2));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) escapeUnit(c);
        else *out += Narrow(field.substr(i, 1));
    }
}

// The field back from its escaped text; false for what our writer never
// writes (a raw control character, an unknown escape, broken UTF-8).
bool Unescape(std::string_view text, std::u16string* field) {
    field->clear();
    std::size_t run = 0;  // start of the plain text not yet converted
    auto flush = [&](std::size_t end) {
        const std::string_view plain = text.substr(run, end - run);
        if (!IsValidUtf8(plain)) return false;
        *field += Utf8ToUtf16(plain);
        return true;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return false;
        if (c != '\\') continue;
        if (!flush(i) || i + 1 >= text.size()) return false;
        const char e = text[i + 1];
        if (e == '\\') *field += u'\\';
        else if (e == 't') *field += u'\t';
        else if (e == 'n') *field += u'\n';
        else if (e == 'r') *field += u'\r';
        else if (e == 'u') {
            if (i + 6 > text.size()) return false;
            unsigned value = 0;
            const char* first = text.data() + i + 2;
            const auto [end, ec] = std::from_chars(first, first + 4, value, 16);
            if (ec != std::errc() || end != first + 4) return false;
            *field += static_cast<char16_t>(value);
            i += 4;
        } else {
            return false;
        }
        ++i;
        run = i + 1;
    }
    return flush(text.size());
}

template <typename T>
bool ParseNumber(std::string_view text, T* value) {
    if (text.empty() || text[0] == '+') return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Reads a file line by line; every line must end with '\n'.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}
    bool Next(std::string_view* line) {
        const std::size_t end = text_.find('\n', at_);
        if (end == std::string_view::npos) return false;
        *line = text_.substr(at_, end - at_);
        at_ = end + 1;
        return true;
    }
    bool AtEnd() const { return at_ == text_.size(); }
    // "name value": the value of the next line, which must be named so.
    bool Value(std::string_view name, std::string_view* value) {
        std::string_view line;
        if (!Next(&line) || line.size() < name.size() + 1 || line.substr(0, name.size()) != name ||
            line[name.size()] != ' ')
            return false;
        *value = line.substr(name.size() + 1);
        return true;
    }
    template <typename T>
    bool Number(std::string_view name, T* value) {
        std::string_view text;
        return Value(name, &text) && ParseNumber(text, value);
    }
    template <typename T>
    bool Number(std::string_view name, T* value, T least, T most) {
        return Number(name, value) && *value >= least && *value <= most;
    }
    bool Time(std::string_view name, std::int64_t* value) {
        return Number<std::int64_t>(name, value, -MAX_KEPT_TIME, MAX_KEPT_TIME);
    }
    bool Text(std::string_view name, std::u16string* value, std::size_t maxUnits) {
        std::string_view text;
        return Value(name, &text) && Unescape(text, value) && value->size() <= maxUnits;
    }
    // The last line: a file cut short lacks it.
    bool End() {
        std::string_view line;
        return Next(&line) && line == "end" && AtEnd();
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// Into a WCHAR field of capacity N (terminator included): false when it
// does not fit or holds a 0, which would cut it short.
template <std::size_t N>
bool CopyField(STRIP_TEXT<N>& field, const std::u16string& value) {
    if (value.size() >= N || value.find(u'\0') != std::u16string::npos) return false;
    field.Assign(value.c_str());
    return true;
}

// --- The last uses.

using Uses = std::map<std::u16string, std::int64_t>;

// A missing or broken index knows no use: its files count as unused since
// long ago, which only makes them go sooner.
Uses ReadUses(const std::u16string& folder) {
    Uses uses;
    std::string text;
    if (!ReadWholeFile(folder + u"/" + USES_NAME, MAX_SMALL_FILE_BYTES, &text)) return uses;
    LineReader reader(text);
    std::string_view line;
    if (!reader.Next(&line) || line != USES_FORMAT) return uses;
    while (reader.Next(&line)) {
        const std::size_t tab = line.find('\t');
        std::int64_t when = 0;
        const std::u16string name = tab == std::string_view::npos ? u"" : Utf8ToUtf16(line.substr(tab + 1));
        if (tab == std::string_view::npos || !ParseNumber(line.substr(0, tab), &when) || !IsOurFileName(name))
            return Uses{};
        uses[name] = when;
    }
    return reader.AtEnd() ? uses : Uses{};
}

bool WriteUses(const std::u16string& folder, const Uses& uses) {
    std::string text(USES_FORMAT);
    text += '\n';
    for (const auto& [name, when] : uses) text += std::to_string(when) + "\t" + Narrow(name) + "\n";
    return WriteReplacing(folder, USES_NAME, text);
}

// The file was used now, by the layer's clock.
void NoteUse(const std::u16string& folder, std::u16string_view name) {
    Uses uses = ReadUses(folder);
    uses[std::u16string(name)] = GetCurrentTime64();
    WriteUses(folder, uses);
}

bool SaveKeptFile(std::u16string_view key, std::u16string_view name, std::string_view text) {
    std::lock_guard<std::recursive_mutex> lock(KeptLock());
    const std::u16string folder = EnsureProfileFolder(key);
    if (folder.empty() || !WriteReplacing(folder, name, text)) return false;
    NoteUse(folder, name);
    return true;
}

bool LoadKeptFile(std::u16string_view key, std::u16string_view name, std::uintmax_t maxBytes, std::string* text) {
    std::lock_guard<std::recursive_mutex> lock(KeptLock());
    text->clear();
    const std::u16string folder = ExistingProfileFolder(key);
    if (folder.empty() || !ReadWholeFile(folder + u"/" + std::u16string(name), maxBytes, text)) return false;
    NoteUse(folder, name);
    return true;
}

const char* ResultName(UpdateResult result) {
    switch (result) {
    case UpdateResult::Ok: return "ok";
    case UpdateResult::NotModified: return "not-modified";
    case UpdateResult::Failed: return "failed";
    case UpdateResult::None: break;
    }
    return "none";
}

bool ParseKeptList(std::string_view text, KEPT_LIST* list) {
    LineReader reader(text);
    std::string_view line;
    std::u16string etag, lastModified;
    int iCount = 0;
    // A validator goes into a request's header line: a line end in it would
    // end the line early or add a header of the file's choosing, a 0 cut it.
    auto fitsAHeader = [](const std::u16string& value) {
        return value.find_first_of(std::u16string_view(u"\r\n\0", 3)) == std::u16string::npos;
    };
    if (!reader.Next(&line) || line != LIST_FORMAT || !reader.Time("time", &list->iListTime) ||
        !reader.Text("etag", &etag, MAX_VALIDATOR_LENGTH) ||
        !reader.Text("last-modified", &lastModified, MAX_VALIDATOR_LENGTH) || !fitsAHeader(etag) ||
        !fitsAHeader(lastModified) || !reader.Number("strips", &iCount, 0, MAX_STRIPS))
        return false;
    list->szETag = Narrow(etag);
    list->szLastModified = Narrow(lastModified);
    for (int i = 0; i < iCount; ++i) {
        std::string_view fields;
        if (!reader.Value("strip", &fields)) return false;
        auto strip = std::make_unique<_COMIC_DATA>();
        std::u16string value;
        for (int f = 0; f < 5; ++f) {
            const std::size_t tab = f < 4 ? fields.find('\t') : fields.size();
            if (tab == std::string_view::npos || !Unescape(fields.substr(0, tab), &value)) return false;
            fields.remove_prefix(std::min(tab + 1, fields.size()));
            const bool fits = f == 0   ? CopyField(strip->szComicTitle, value)
                              : f == 1 ? CopyField(strip->szImageURL, value)
                              : f == 2 ? CopyField(strip->szComicLink, value)
                              : f == 3 ? CopyField(strip->szImageFileName, value)
                                       : CopyField(strip->szHoverText, value);
            if (!fits) return false;
        }
        list->strips.push_back(std::move(strip));
    }
    return reader.End();
}

bool ParseKeptHealth(std::string_view text, PROFILE_HEALTH* health) {
    LineReader reader(text);
    std::string_view line, result;
    if (!reader.Next(&line) || line != HEALTH_FORMAT || !reader.Time("last-try", &health->iLastTry) ||
        !reader.Time("last-success", &health->iLastSuccess) || !reader.Time("next-try", &health->iNextTry) ||
        !reader.Value("result", &result))
        return false;
    if (result == "ok") health->result = UpdateResult::Ok;
    else if (result == "not-modified") health->result = UpdateResult::NotModified;
    else if (result == "failed") health->result = UpdateResult::Failed;
    else if (result == "none") health->result = UpdateResult::None;
    else return false;
    return reader.Number("status", &health->iStatus) && reader.Number("items", &health->iItems) &&
           reader.Number("strips", &health->iStrips) && reader.Number("failures", &health->iFailures, 0, MAX_FAILURES) &&
           health->iItems >= 0 && health->iStrips >= 0 &&
           reader.Text("message", &health->szMessage, MAX_HEALTH_TEXT) &&
           reader.Text("reason", &health->szReason, MAX_HEALTH_TEXT) && reader.End();
}

struct KEPT_FILE {
    std::u16string szFolder;
    std::u16string szName;
    std::uint64_t iBytes;
    std::int64_t iLastUse;
};

void TrimLocked(std::int64_t now, std::uint64_t maxBytes, std::int64_t maxAge) {
    const std::u16string kept = KeptFolder();
    if (kept.empty() || !IsRealFolder(kept)) return;
    std::vector<std::u16string> folders;
    WIN32_FIND_DATAW data;
    HANDLE hFind = FindFirstFileW((kept + u"/*").c_str(), &data);
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            const std::u16string name(WideView(data.cFileName));
            // Only a profile's folder of ours: never a link to a folder,
            // whose files are someone else's.
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsHex16(name) && IsRealFolder(kept + u"/" + name))
                folders.push_back(kept + u"/" + name);
        } while (FindNextFileW(hFind, &data));
        FindClose(hFind);
    }

    std::vector<KEPT_FILE> files;
    std::map<std::u16string, Uses> uses;
    std::map<std::u16string, int> others;  // subfolders, which are not ours to remove
    for (const std::u16string& folder : folders) {
        uses[folder] = ReadUses(folder);
        hFind = FindFirstFileW((folder + u"/*").c_str(), &data);
        if (hFind == INVALID_HANDLE_VALUE) continue;
        do {
            const std::u16string name(WideView(data.cFileName));
            if (name == u"." || name == u"..") continue;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                ++others[folder];
                continue;
            }
            if (name == USES_NAME) continue;
            const auto use = uses[folder].find(name);
            files.push_back({folder, name, data.nFileSizeHigh, use != uses[folder].end() ? use->second : 0});
        } while (FindNextFileW(hFind, &data));
        FindClose(hFind);
    }

    // The least recently used first; the same second, by name, so a trim
    // always drops the same files.
    std::sort(files.begin(), files.end(), [](const KEPT_FILE& a, const KEPT_FILE& b) {
        if (a.iLastUse != b.iLastUse) return a.iLastUse < b.iLastUse;
        return a.szFolder + a.szName < b.szFolder + b.szName;
    });
    std::uint64_t iTotal = 0;
    for (const KEPT_FILE& f : files) iTotal += f.iBytes;
    std::map<std::u16string, int> left;
    for (const std::u16string& folder : folders) left[folder] = 0;
    std::map<std::u16string, bool> changed;
    for (const KEPT_FILE& f : files) {
        const bool tooOld = now - f.iLastUse > maxAge;
        if ((tooOld || iTotal > maxBytes) && DeleteFileW((f.szFolder + u"/" + f.szName).c_str())) {
            iTotal -= f.iBytes;
            changed[f.szFolder] |= uses[f.szFolder].erase(f.szName) > 0;
        } else {
            ++left[f.szFolder];
        }
    }
    for (const std::u16string& folder : folders) {
        if (left[folder] == 0 && others[folder] == 0) {
            DeleteFileW((folder + u"/" + USES_NAME).c_str());
            RemoveEmptyFolder(folder);
        } else if (changed[folder]) {
            WriteUses(folder, uses[folder]);
        }
    }
}

}  // namespace

std::u16string KeptProfileKey(const _PROFILE_DATA& profile) {
    std::string bytes;
    AddField(&bytes, profile.iProfileType);
    if (profile.iProfileType == PROFILE_TYPE_RSS && profile.lpProfileData != nullptr) {
        const auto* p = static_cast<const _RSS_PROFILE_DATA*>(profile.lpProfileData);
        for (LPCWSTR sz : {p->szRssFeed, p->szItemElement, p->szTitleElement, p->szLinkElement,
                           p->szDescriptionElement, p->szRegExImageURL, p->szRegExImageFileName})
            AddField(&bytes, sz);
        for (int i : {p->iTitleTagNum, p->iLinkTagNum, p->iDescriptionTagNum, static_cast<int>(p->bTitleInAttribute),
                      static_cast<int>(p->bLinkInAttribute), static_cast<int>(p->bDescriptionInAttribute)})
            AddField(&bytes, i);
        for (LPCWSTR sz : {p->szTitleAttribute, p->szLinkAttribute, p->szDescriptionAttribute}) AddField(&bytes, sz);
    } else if (profile.iProfileType == PROFILE_TYPE_GOCOMICS && profile.lpProfileData != nullptr) {
        const auto* p = static_cast<const _GOCOMICS_PROFILE_DATA*>(profile.lpProfileData);
        for (LPCWSTR sz : {p->szURLPattern, p->szLinkPattern, p->szFileNamePattern}) AddField(&bytes, sz);
        AddField(&bytes, p->iDays);
    }
    return Hex16(Fnv1a64(bytes));
}

std::u16string KeptFolder() {
    const std::u16string download = DownloadFolder();
    return download.empty() ? download : download + u"/kept";
}

bool SaveKeptList(std::u16string_view key, const KEPT_LIST& list) {
    if (list.strips.size() > static_cast<std::size_t>(MAX_STRIPS)) return false;
    std::string text(LIST_FORMAT);
    text += "\ntime " + std::to_string(list.iListTime) + "\netag ";
    AppendEscaped(&text, Utf8ToUtf16(list.szETag));
    text += "\nlast-modified ";
    AppendEscaped(&text, Utf8ToUtf16(list.szLastModified));
    text += "\nstrips " + std::to_string(list.strips.size()) + "\n";
    for (const auto& strip : list.strips) {
        if (strip == nullptr) return false;
        text += "strip ";
        bool first = true;
        for (LPCWSTR sz : {strip->szComicTitle.c_str(), strip->szImageURL.c_str(), strip->szComicLink.c_str(),
                           strip->szImageFileName.c_str(), strip->szHoverText.c_str()}) {
            if (!first) text += '\t';
            first = false;
            AppendEscaped(&text, WideView(sz));
        }
        text += '\n';
    }
    text += "end\n";
    return SaveKeptFile(key, LIST_NAME, text);
}

bool LoadKeptList(std::u16string_view key, KEPT_LIST* list) {
    *list = KEPT_LIST{};
    std::string text;
    if (!LoadKeptFile(key, LIST_NAME, MAX_LIST_BYTES, &text) || !ParseKeptList(text, list)) {
        *list = KEPT_LIST{};
        return false;
    }
    return true;
}

bool SaveKeptHealth(std::u16string_view key, const PROFILE_HEALTH& health) {
    std::string text(HEALTH_FORMAT);
    text += "\nlast-try " + std::to_string(health.iLastTry) + "\nlast-success " +
            std::to_string(health.iLastSuccess) + "\nnext-try " + std::to_string(health.iNextTry) + "\nresult " +
            ResultName(health.result) + "\nstatus " + std::to_string(health.iStatus) + "\nitems " +
            std::to_string(health.iItems) + "\nstrips " + std::to_string(health.iStrips) + "\nfailures " +
            std::to_string(health.iFailures) + "\nmessage ";
    AppendEscaped(&text, health.szMessage);
    text += "\nreason ";
    AppendEscaped(&text, health.szReason);
    text += "\nend\n";
    return SaveKeptFile(key, HEALTH_NAME, text);
}

bool LoadKeptHealth(std::u16string_view key, PROFILE_HEALTH* health) {
    *health = PROFILE_HEALTH{};
    std::string text;
    if (!LoadKeptFile(key, HEALTH_NAME, MAX_SMALL_FILE_BYTES, &text) || !ParseKeptHealth(text, health)) {
        *health = PROFILE_HEALTH{};
        return false;
    }
    return true;
}

bool KeepPicture(std::u16string_view key, std::u16string_view imageURL, std::string_view bytes) {
    if (bytes.empty() || bytes.size() > MAX_IMAGE_BYTES) return false;
    std::lock_guard<std::recursive_mutex> lock(KeptLock());
    if (!SaveKeptFile(key, PictureName(imageURL), bytes)) return false;
    TrimLocked(GetCurrentTime64(), KEPT_MAX_BYTES, KEPT_MAX_AGE_SECONDS);
    return true;
}

bool LoadKeptPicture(std::u16string_view key, std::u16string_view imageURL, std::string* bytes) {
    if (!LoadKeptFile(key, PictureName(imageURL), MAX_IMAGE_BYTES, bytes) || bytes->empty()) {
        bytes->clear();
        return false;
    }
    return true;
}

void TrimKeptFolder(std::int64_t now, std::uint64_t maxBytes, std::int64_t maxAge) {
    std::lock_guard<std::recursive_mutex> lock(KeptLock());
    TrimLocked(now, maxBytes, maxAge);
}

}  // namespace zandelle
