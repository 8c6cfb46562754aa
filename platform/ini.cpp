// Profile files with Windows semantics. The file is kept as its own lines of
// raw bytes, so a write changes one line and everything else goes back to the
// disk exactly as it came. Beside the lines sit the indexes a lookup needs: a
// hash of case-folded section names, and per section a hash of case-folded key
// names with their decoded values.
#include "platform/ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QChar>
#include <atomic>
#include <cerrno>
#include <climits>
#include <iterator>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/error.h"
#include "platform/text.h"
#include "platform/text_internal.h"

namespace platform {

namespace {

using detail::kCp1252High;

// ---------------------------------------------------------------------------
// Encodings

enum class Encoding { Utf8, Utf16Le, Cp1252 };

// The 1252 byte of `c`, or -1 when the code page has none.
int Cp1252Byte(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c) return 0x80 + i;
    return -1;
}

bool FitsCp1252(std::u16string_view s) {
    for (char16_t c : s)
        if (Cp1252Byte(c) < 0) return false;
    return true;
}

bool EncodeCp1252(std::u16string_view s, std::string& out) {
    out.reserve(out.size() + s.size());
    for (char16_t c : s) {
        int b = Cp1252Byte(c);
        if (b < 0) return false;
        out += static_cast<char>(b);
    }
    return true;
}

bool HasNonAscii(std::string_view bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

// The end-of-file mark of DOS text files.
constexpr char16_t kCtrlZ = 0x1A;

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void AppendUtf16(char32_t cp, std::u16string& out) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
}

std::u16string Decode(std::string_view bytes, Encoding enc) {
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    switch (enc) {
    case Encoding::Utf16Le:
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) out += static_cast<char16_t>(p[i] | (p[i + 1] << 8));
        break;
    case Encoding::Cp1252:
        for (std::size_t i = 0; i < bytes.size(); ++i)
            out += (p[i] >= 0x80 && p[i] < 0xA0) ? kCp1252High[p[i] - 0x80] : char16_t(p[i]);
        break;
    case Encoding::Utf8:
        // Only a file that announced UTF-8 with its BOM gets here with
        // invalid bytes; they read as U+FFFD (as everywhere in the layer)
        // and stay on disk untouched.
        out = Utf8ToUtf16(bytes);
        break;
    }
    return out;
}

// False only for text Windows-1252 cannot hold.
bool Encode(std::u16string_view s, Encoding enc, std::string& out) {
    switch (enc) {
    case Encoding::Utf16Le:
        for (char16_t c : s) {
            out += static_cast<char>(c & 0xFF);
            out += static_cast<char>(c >> 8);
        }
        return true;
    case Encoding::Cp1252: return EncodeCp1252(s, out);
    case Encoding::Utf8: out += Utf16ToUtf8(s); return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Names and lines

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view Trim(std::u16string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Simple case folding, the same rule lstrcmpiW compares with; ASCII, nearly
// every name we meet, takes the short way.
std::u16string Fold(std::u16string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (c < 0x80) {
            out += (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
        } else if (IsHigh(c) && i + 1 < s.size() && IsLow(s[i + 1])) {
            char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            AppendUtf16(QChar::toCaseFolded(cp), out);
            ++i;
        } else {
            AppendUtf16(QChar::toCaseFolded(char32_t(c)), out);
        }
    }
    return out;
}

bool IsQuote(char16_t c) { return c == u'"' || c == u'\''; }

bool IsQuoted(std::u16string_view v) { return v.size() >= 2 && IsQuote(v.front()) && v.front() == v.back(); }

// A line as stored: its bytes in the file's encoding, line ending included.
// Positions below count code units: bytes, or byte pairs in a UTF-16 file.
// Every character we look for is ASCII, and in UTF-8 and Windows-1252 no byte
// of a longer character can be mistaken for one.
struct LineView {
    const std::string& bytes;
    std::size_t width;

    std::size_t Units() const { return bytes.size() / width; }
    char16_t At(std::size_t i) const {
        if (width == 1) return static_cast<unsigned char>(bytes[i]);
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    std::size_t ContentUnits() const {
        std::size_t n = Units();
        if (n > 0 && At(n - 1) == u'\n') --n;
        if (n > 0 && At(n - 1) == u'\r') --n;
        return n;
    }
    bool HasLineEnding() const { return ContentUnits() < Units(); }
    std::string_view Bytes(std::size_t from, std::size_t to) const {
        return std::string_view(bytes).substr(from * width, (to - from) * width);
    }
};

enum class LineKind { Blank, Header, Key, Other };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::size_t nameBegin = 0, nameEnd = 0;    // section or key name, trimmed
    std::size_t valueBegin = 0, valueEnd = 0;  // value trimmed, quotes still on
};

ParsedLine ParseLine(const LineView& line) {
    ParsedLine p;
    std::size_t b = 0, e = line.ContentUnits();
    // A NUL ends the text as it ends a C string; the bytes after it stay in
    // the file but are no part of any name or value.
    for (std::size_t i = 0; i < e; ++i)
        if (line.At(i) == 0) e = i;
    while (b < e && IsBlank(line.At(b))) ++b;
    while (e > b && IsBlank(line.At(e - 1))) --e;
    auto trim = [&](std::size_t& from, std::size_t& to) {
        while (from < to && IsBlank(line.At(from))) ++from;
        while (to > from && IsBlank(line.At(to - 1))) --to;
    };
    if (b == e) {
        p.kind = LineKind::Blank;
        return p;
    }
    if (line.At(b) == u'[') {
        std::size_t close = b + 1;
        while (close < e && line.At(close) != u']') ++close;
        p.kind = LineKind::Header;
        p.nameBegin = b + 1, p.nameEnd = close;
        trim(p.nameBegin, p.nameEnd);
        return p;
    }
    std::size_t eq = b;
    while (eq < e && line.At(eq) != u'=') ++eq;
    if (eq == e) return p;
    p.kind = LineKind::Key;
    p.nameBegin = b, p.nameEnd = eq;
    trim(p.nameBegin, p.nameEnd);
    p.valueBegin = eq + 1, p.valueEnd = e;
    trim(p.valueBegin, p.valueEnd);
    return p;
}

// ---------------------------------------------------------------------------
// The parsed file

struct Key {
    std::size_t line;      // index in the section's lines
    std::u16string value;  // decoded, quotes removed
};

struct Section {
    std::u16string folded;  // case-folded name; empty and unused for the lines before any header
    bool hasHeader = false;
    std::vector<std::string> lines;  // the header first, when there is one
    std::unordered_map<std::u16string, Key> keys;
};

class IniFile {
public:
    static std::unique_ptr<IniFile> Parse(std::string_view bytes);

    const std::u16string* Find(std::u16string_view section, std::u16string_view key) const;
    bool HasSection(std::u16string_view section) const { return index_.count(Fold(Trim(section))) != 0; }
    void Set(std::u16string_view section, std::u16string_view key, std::u16string_view value);
    // The deletions return false when there was nothing to delete.
    bool DeleteKey(std::u16string_view section, std::u16string_view key);
    bool DeleteSection(std::u16string_view section);
    // The bytes for the disk, after settling the encoding (see ini.h): a
    // file without a BOM leaves here as bytes we read back in the encoding
    // Windows reads them in.
    std::string BytesToWrite();

private:
    std::string Serialize() const;
    std::size_t Width() const { return encoding_ == Encoding::Utf16Le ? 2 : 1; }
    LineView View(const std::string& line) const { return LineView{line, Width()}; }
    std::u16string DecodeRange(const std::string& line, std::size_t from, std::size_t to) const {
        return Decode(View(line).Bytes(from, to), encoding_);
    }
    void MakeEncodable(std::initializer_list<std::u16string_view> texts);
    std::string EncodeText(std::u16string_view text) const;
    void ConvertToUtf8();
    void ConvertToCp1252OrMarkUtf8();
    void IndexKeys(Section& s) const;
    void IndexSections();
    void EndLastLine();
    Section* FindSection(std::u16string_view section);

    Encoding encoding_ = Encoding::Cp1252;
    std::string bom_;
    std::string eofMark_;  // the Ctrl-Z bytes that ended the file, kept after its last line
    std::string tail_;     // an odd last byte of a UTF-16 file, kept as it was
    std::u16string eol_ = u"\r\n";
    std::vector<Section> sections_;  // [0] holds the lines before the first header
    std::unordered_map<std::u16string, std::size_t> index_;
};

std::unique_ptr<IniFile> IniFile::Parse(std::string_view bytes) {
    auto file = std::make_unique<IniFile>();
    if (bytes.starts_with("\xFF\xFE")) {
        file->encoding_ = Encoding::Utf16Le;
        file->bom_ = bytes.substr(0, 2);
    } else if (bytes.starts_with("\xEF\xBB\xBF")) {
        file->encoding_ = Encoding::Utf8;
        file->bom_ = bytes.substr(0, 3);
    } else {
        // Only text of ours from before we wrote Windows-1252 is valid UTF-8
        // beyond ASCII; an ASCII file reads the same either way and is taken
        // as 1252, the encoding it will be written in.
        file->encoding_ = HasNonAscii(bytes) && IsValidUtf8(bytes) ? Encoding::Utf8 : Encoding::Cp1252;
    }
    bytes.remove_prefix(file->bom_.size());
    const std::size_t w = file->Width();
    if (bytes.size() % w != 0) {
        file->tail_ = bytes.substr(bytes.size() - 1);
        bytes.remove_suffix(1);
    }

    std::string whole(bytes);
    LineView all{whole, w};
    std::size_t units = all.Units();
    while (units > 0 && all.At(units - 1) == kCtrlZ) --units;
    file->eofMark_ = whole.substr(units * w);

    // Split after each CRLF, LF or lone CR, counting each kind of ending.
    file->sections_.emplace_back();
    std::size_t crlf = 0, lf = 0, cr = 0;
    for (std::size_t start = 0; start < units;) {
        std::size_t end = start;
        while (end < units && all.At(end) != u'\n' && all.At(end) != u'\r') ++end;
        std::size_t next = end;
        if (next < units && all.At(next++) == u'\r' && next < units && all.At(next) == u'\n') ++next;
        if (next - end == 2) ++crlf;
        else if (next > end) ++(all.At(end) == u'\n' ? lf : cr);
        std::string line(all.Bytes(start, next));
        ParsedLine p = ParseLine(file->View(line));
        if (p.kind == LineKind::Header) {
            Section s;
            s.hasHeader = true;
            s.folded = Fold(file->DecodeRange(line, p.nameBegin, p.nameEnd));
            file->sections_.push_back(std::move(s));
        }
        file->sections_.back().lines.push_back(std::move(line));
        start = next;
    }
    // New lines take the ending most lines have; Windows' CRLF wins a tie
    // and is what a file without any ending gets.
    if (lf > crlf && lf >= cr) file->eol_ = u"\n";
    else if (cr > crlf && cr > lf) file->eol_ = u"\r";
    for (Section& s : file->sections_) file->IndexKeys(s);
    file->IndexSections();
    return file;
}

void IniFile::IndexKeys(Section& s) const {
    s.keys.clear();
    if (!s.hasHeader) return;  // keys before the first section are in none
    for (std::size_t i = 1; i < s.lines.size(); ++i) {
        ParsedLine p = ParseLine(View(s.lines[i]));
        if (p.kind != LineKind::Key) continue;
        std::u16string value = DecodeRange(s.lines[i], p.valueBegin, p.valueEnd);
        if (IsQuoted(value)) value = value.substr(1, value.size() - 2);
        // emplace keeps the first of duplicate keys
        s.keys.emplace(Fold(DecodeRange(s.lines[i], p.nameBegin, p.nameEnd)), Key{i, std::move(value)});
    }
}

void IniFile::IndexSections() {
    index_.clear();
    for (std::size_t i = 1; i < sections_.size(); ++i) index_.emplace(sections_[i].folded, i);
}

Section* IniFile::FindSection(std::u16string_view section) {
    auto it = index_.find(Fold(Trim(section)));
    return it == index_.end() ? nullptr : &sections_[it->second];
}

const std::u16string* IniFile::Find(std::u16string_view section, std::u16string_view key) const {
    auto s = index_.find(Fold(Trim(section)));
    if (s == index_.end()) return nullptr;
    const Section& sec = sections_[s->second];
    auto k = sec.keys.find(Fold(Trim(key)));
    return k == sec.keys.end() ? nullptr : &k->second.value;
}

// Windows-1252 cannot hold this text, or its bytes would read back as UTF-8:
// rather than write '?' or mislead a reader, the file becomes UTF-8 with a
// BOM. Decoding 1252 never fails, so no line loses a character on the way.
void IniFile::ConvertToUtf8() {
    for (Section& s : sections_)
        for (std::string& line : s.lines) {
            line = Utf16ToUtf8(Decode(line, Encoding::Cp1252));
        }
    encoding_ = Encoding::Utf8;
    bom_ = "\xEF\xBB\xBF";
}

// A file of ours without a BOM, in UTF-8 from before we wrote 1252. Windows
// would read it as 1252, so it leaves as 1252 when its text fits, and
// otherwise keeps its bytes and gains the BOM that makes them UTF-8 for
// Windows too.
void IniFile::ConvertToCp1252OrMarkUtf8() {
    std::vector<std::string> converted;
    for (const Section& s : sections_)
        for (const std::string& line : s.lines) {
            converted.emplace_back();
            if (!EncodeCp1252(Decode(line, Encoding::Utf8), converted.back())) {
                bom_ = "\xEF\xBB\xBF";
                return;
            }
        }
    auto next = converted.begin();
    for (Section& s : sections_)
        for (std::string& line : s.lines) line = std::move(*next++);
    encoding_ = Encoding::Cp1252;
}

std::string IniFile::BytesToWrite() {
    if (!bom_.empty()) return Serialize();
    if (encoding_ == Encoding::Utf8) ConvertToCp1252OrMarkUtf8();
    std::string bytes = Serialize();
    // 1252 text such as "Ã©" is, byte for byte, valid UTF-8 ("é"), which is
    // how a file without a BOM would read back here; a BOM settles it.
    if (encoding_ == Encoding::Cp1252 && HasNonAscii(bytes) && IsValidUtf8(bytes)) {
        ConvertToUtf8();
        bytes = Serialize();
    }
    return bytes;
}

// Called with all the text a change brings before any of it is encoded, so
// that no line is encoded for the old encoding and stored in the new one.
void IniFile::MakeEncodable(std::initializer_list<std::u16string_view> texts) {
    if (encoding_ != Encoding::Cp1252) return;
    for (std::u16string_view text : texts)
        if (!FitsCp1252(text)) return ConvertToUtf8();
}

std::string IniFile::EncodeText(std::u16string_view text) const {
    std::string out;
    Encode(text, encoding_, out);
    return out;
}

// Before a line goes after the file's last one, that line needs an ending.
void IniFile::EndLastLine() {
    for (auto s = sections_.rbegin(); s != sections_.rend(); ++s) {
        if (s->lines.empty()) continue;
        std::string& last = s->lines.back();
        if (!View(last).HasLineEnding()) last += EncodeText(eol_);
        return;
    }
}

// What goes after `key=` so that the value reads back exactly: Windows would
// trim the blanks or strip the quotes of a value written bare.
std::u16string ValueText(std::u16string_view value, char16_t quote) {
    if (quote == 0 && (IsQuoted(value) || (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back())))))
        quote = u'"';
    if (quote == 0) return std::u16string(value);
    std::u16string text(1, quote);
    text += value;
    text += quote;
    return text;
}

void IniFile::Set(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    section = Trim(section);
    key = Trim(key);
    MakeEncodable({section, key, value});
    Section* s = FindSection(section);
    if (s == nullptr) {
        std::string header = EncodeText(u"[" + std::u16string(section) + u"]" + eol_);
        std::string line = EncodeText(std::u16string(key) + u"=" + ValueText(value, 0) + eol_);
        EndLastLine();
        Section added;
        added.hasHeader = true;
        added.folded = Fold(section);
        added.lines = {std::move(header), std::move(line)};
        added.keys.emplace(Fold(key), Key{1, std::u16string(value)});
        sections_.push_back(std::move(added));
        index_.emplace(sections_.back().folded, sections_.size() - 1);
        return;
    }

    auto k = s->keys.find(Fold(key));
    if (k != s->keys.end()) {
        std::string& line = s->lines[k->second.line];
        ParsedLine p = ParseLine(View(line));
        std::u16string old = DecodeRange(line, p.valueBegin, p.valueEnd);
        std::string text = EncodeText(ValueText(value, IsQuoted(old) ? old.front() : char16_t(0)));
        const std::size_t w = Width();
        line.replace(p.valueBegin * w, (p.valueEnd - p.valueBegin) * w, text);
        k->second.value = value;
        return;
    }

    std::string line = EncodeText(std::u16string(key) + u"=" + ValueText(value, 0) + eol_);
    std::size_t at = s->lines.size();
    while (at > 1 && ParseLine(View(s->lines[at - 1])).kind == LineKind::Blank) --at;
    // Only the file's very last line can lack an ending.
    if (!View(s->lines[at - 1]).HasLineEnding()) s->lines[at - 1] += EncodeText(eol_);
    s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    // Only blank lines followed the insertion point, so no key's line moved.
    s->keys.emplace(Fold(key), Key{at, std::u16string(value)});
}

bool IniFile::DeleteKey(std::u16string_view section, std::u16string_view key) {
    Section* s = FindSection(section);
    if (s == nullptr) return false;
    auto k = s->keys.find(Fold(Trim(key)));
    if (k == s->keys.end()) return false;
    s->lines.erase(s->lines.begin() + static_cast<std::ptrdiff_t>(k->second.line));
    // Lines after it moved up, and a duplicate of the key may come to light.
    IndexKeys(*s);
    return true;
}

bool IniFile::DeleteSection(std::u16string_view section) {
    Section* s = FindSection(section);
    if (s == nullptr) return false;
    sections_.erase(sections_.begin() + (s - sections_.data()));
    IndexSections();
    return true;
}

std::string IniFile::Serialize() const {
    std::size_t size = bom_.size() + eofMark_.size() + tail_.size();
    for (const Section& s : sections_)
        for (const std::string& line : s.lines) size += line.size();
    std::string out;
    out.reserve(size);
    out += bom_;
    for (const Section& s : sections_)
        for (const std::string& line : s.lines) out += line;
    out += eofMark_;
    out += tail_;
    return out;
}

// ---------------------------------------------------------------------------
// Files on disk and the cache of parsed ones

// What tells us a file is still the one we parsed. A rename over it changes
// the inode; an edit in place changes the size or the modification time.
struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtimeSec = 0;
    long mtimeNsec = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const struct stat& st) {
    return Stamp{st.st_dev, st.st_ino, st.st_size, static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec};
}

struct CachedFile {
    Stamp stamp;
    std::unique_ptr<IniFile> file;
    // Changed by a batch and not yet on the disk: the copy, not the disk, is
    // the truth until the batch ends.
    bool dirty = false;
};

// Batches open on this thread, by path, with their nesting depth.
thread_local std::unordered_map<std::string, int> tBatches;

bool InBatch(const std::string& path) {
    auto it = tBatches.find(path);
    return it != tBatches.end() && it->second > 0;
}

// Makes room for another file, keeping those with changes not yet written.
void TrimCache(std::unordered_map<std::string, CachedFile>& files) {
    for (auto it = files.begin(); it != files.end();) it = it->second.dirty ? std::next(it) : files.erase(it);
}

struct Cache {
    std::mutex mutex;
    std::unordered_map<std::string, CachedFile> files;  // by the caller's path
};

Cache& TheCache() {
    // Never destroyed: a worker may still read settings while the process exits.
    static Cache* cache = new Cache;
    return *cache;
}

// The docklet uses a handful of files; a bound keeps a long-running dock from
// collecting every file it was ever asked about.
constexpr std::size_t kMaxCachedFiles = 16;

DWORD ErrorForFile(int err) { return err == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(err); }

bool ReadAll(int fd, std::string& out) {
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

// The parsed file at `path`, current with the disk; null when it cannot be
// read, with `error` set (ERROR_FILE_NOT_FOUND when there is no file).
// Called with the cache's mutex held.
IniFile* Load(Cache& cache, const std::string& path, DWORD& error) {
    auto it = cache.files.find(path);
    if (it != cache.files.end() && it->second.dirty) return it->second.file.get();
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        error = errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorForFile(errno);
        cache.files.erase(path);
        return nullptr;
    }
    if (it != cache.files.end() && it->second.stamp == StampOf(st)) return it->second.file.get();

    // The stamp is taken before the bytes are read: a writer that changes the
    // file meanwhile leaves a newer stamp behind, and the next call re-reads.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = ErrorForFile(errno);
        cache.files.erase(path);
        return nullptr;
    }
    std::string bytes;
    bool ok = fstat(fd, &st) == 0;
    if (ok && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        ok = false;
    }
    ok = ok && ReadAll(fd, bytes);
    int readErrno = errno;
    close(fd);
    if (!ok) {
        error = readErrno == EISDIR ? ERROR_ACCESS_DENIED : ErrorForFile(readErrno);
        cache.files.erase(path);
        return nullptr;
    }
    if (it == cache.files.end() && cache.files.size() >= kMaxCachedFiles) TrimCache(cache.files);
    CachedFile& entry = cache.files[path];
    entry.stamp = StampOf(st);
    entry.file = IniFile::Parse(bytes);
    return entry.file.get();
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Replaces the file at `target` with `bytes` through a temporary file in the
// same folder: flushed to the disk, then renamed over the old one. On failure
// the old file is untouched, the temporary one is gone and errno tells why.
// `stamp` receives the new file's stamp.
bool ReplaceFile(const std::string& target, const std::string& bytes, Stamp& stamp) {
    static std::atomic<unsigned> counter{0};
    std::size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // Hidden, and short enough for the file system however long the name is.
    std::string prefix = folder + "." + base.substr(0, 200) + ".tmp" + std::to_string(getpid()) + "-";

    struct stat old;
    bool hadFile = stat(target.c_str(), &old) == 0;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = prefix + std::to_string(counter++);
        // 0666 lets the umask decide for a new file, as for any file we create.
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    bool ok = WriteAll(fd, bytes);
    if (ok && hadFile) {
        // Only root may give a file away, so for anyone else a failure here
        // just leaves the copy theirs, as any editor's save does. The mode is
        // set after the owner because a change of owner clears set-id bits.
        if (old.st_uid != geteuid() || old.st_gid != getegid()) (void)!fchown(fd, old.st_uid, old.st_gid);
        ok = fchmod(fd, old.st_mode & 07777) == 0;
    }
    ok = ok && fsync(fd) == 0;
    struct stat st;
    ok = ok && fstat(fd, &st) == 0;
    int err = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        errno = err;
        return false;
    }
    stamp = StampOf(st);  // a rename keeps inode, size and time
    return true;
}

// A symbolic link stays a link: the file it points to is the one replaced.
std::string WriteTarget(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

bool HasLineBreak(std::u16string_view s) { return s.find_first_of(u"\r\n") != std::u16string_view::npos; }

bool ValidNames(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString) {
    std::u16string_view section = WideView(lpAppName), key = Trim(WideView(lpKeyName));
    if (HasLineBreak(section) || section.find(u']') != std::u16string_view::npos) return false;
    if (HasLineBreak(key) || key.find(u'=') != std::u16string_view::npos || key.starts_with(u'[')) return false;
    return !HasLineBreak(WideView(lpString));
}

DWORD CopyOut(std::u16string_view text, LPWSTR dest, DWORD nSize) {
    std::size_t n = text.size();
    if (n > nSize - 1) {
        n = nSize - 1;
        if (n > 0 && IsHigh(text[n - 1])) --n;  // never half a surrogate pair
    }
    text.copy(dest, n);
    dest[n] = 0;
    return static_cast<DWORD>(n);
}

}  // namespace

DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                               DWORD nSize, LPCWSTR lpFileName) {
    if (lpReturnedString == nullptr || nSize == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (lpAppName == nullptr || lpKeyName == nullptr || lpFileName == nullptr) {
        lpReturnedString[0] = 0;
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string path = Utf16ToUtf8(WideView(lpFileName));
    Cache& cache = TheCache();
    DWORD error = ERROR_FILE_NOT_FOUND;
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        if (IniFile* file = Load(cache, path, error)) {
            if (const std::u16string* value = file->Find(WideView(lpAppName), WideView(lpKeyName))) {
                DWORD n = CopyOut(*value, lpReturnedString, nSize);
                SetLastError(ERROR_SUCCESS);
                return n;
            }
            error = ERROR_FILE_NOT_FOUND;
        }
    }
    std::u16string_view fallback = WideView(lpDefault);
    while (!fallback.empty() && IsBlank(fallback.back())) fallback.remove_suffix(1);
    DWORD n = CopyOut(fallback, lpReturnedString, nSize);
    SetLastError(error);
    return n;
}

BOOL ProfileSectionExists(LPCWSTR lpAppName, LPCWSTR lpFileName) {
    if (lpAppName == nullptr || lpFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string path = Utf16ToUtf8(WideView(lpFileName));
    Cache& cache = TheCache();
    DWORD error = ERROR_FILE_NOT_FOUND;
    std::lock_guard<std::mutex> lock(cache.mutex);
    IniFile* file = Load(cache, path, error);
    SetLastError(file != nullptr ? ERROR_SUCCESS : error);
    return file != nullptr && file->HasSection(WideView(lpAppName)) ? TRUE : FALSE;
}

BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName) {
    if (lpFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (lpAppName == nullptr) {
        // All null is Windows' cache flush, which reports FALSE. Our writes
        // are on the disk already, so there is nothing to do.
        SetLastError(lpKeyName == nullptr && lpString == nullptr ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!ValidNames(lpAppName, lpKeyName, lpString)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }

    const std::string path = Utf16ToUtf8(WideView(lpFileName));
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);

    DWORD error = ERROR_SUCCESS;
    IniFile* file = Load(cache, path, error);
    std::unique_ptr<IniFile> created;
    if (file == nullptr) {
        if (error != ERROR_FILE_NOT_FOUND) {
            SetLastError(error);
            return FALSE;
        }
        if (lpKeyName == nullptr || lpString == nullptr) {
            SetLastError(ERROR_SUCCESS);  // nothing to delete, and no file made for it
            return TRUE;
        }
        created = IniFile::Parse({});
        file = created.get();
    }

    // The change goes into the cached copy first; if the disk refuses it, the
    // copy is dropped, and the next call reads the old file again.
    if (lpKeyName == nullptr) {
        if (!file->DeleteSection(WideView(lpAppName))) {
            SetLastError(ERROR_SUCCESS);
            return TRUE;
        }
    } else if (lpString == nullptr) {
        if (!file->DeleteKey(WideView(lpAppName), WideView(lpKeyName))) {
            SetLastError(ERROR_SUCCESS);
            return TRUE;
        }
    } else {
        file->Set(WideView(lpAppName), WideView(lpKeyName), WideView(lpString));
    }

    if (InBatch(path)) {
        // The disk gets the whole batch at its end.
        if (created) {
            if (cache.files.size() >= kMaxCachedFiles) TrimCache(cache.files);
            cache.files[path] = CachedFile{Stamp{}, std::move(created), true};
        } else {
            cache.files[path].dirty = true;
        }
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }

    Stamp stamp;
    if (!ReplaceFile(WriteTarget(path), file->BytesToWrite(), stamp)) {
        // A missing folder reads as ENOENT, for which Windows says "path".
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorForFile(errno));
        cache.files.erase(path);
        return FALSE;
    }
    if (created) {
        if (cache.files.size() >= kMaxCachedFiles) TrimCache(cache.files);
        cache.files[path] = CachedFile{stamp, std::move(created)};
    } else {
        cache.files[path].stamp = stamp;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

void BeginProfileBatch(LPCWSTR lpFileName) {
    if (lpFileName != nullptr) ++tBatches[Utf16ToUtf8(WideView(lpFileName))];
}

BOOL EndProfileBatch(LPCWSTR lpFileName) {
    if (lpFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string path = Utf16ToUtf8(WideView(lpFileName));
    auto batch = tBatches.find(path);
    if (batch == tBatches.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (--batch->second > 0) return TRUE;
    tBatches.erase(batch);

    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    auto it = cache.files.find(path);
    if (it == cache.files.end() || !it->second.dirty) {
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    Stamp stamp;
    if (!ReplaceFile(WriteTarget(path), it->second.file->BytesToWrite(), stamp)) {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorForFile(errno));
        cache.files.erase(it);  // the disk keeps the old file; so will the next read
        return FALSE;
    }
    it->second.stamp = stamp;
    it->second.dirty = false;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

int _wtoi(LPCWSTR s) {
    if (s == nullptr) return 0;
    while (*s == u' ' || (*s >= u'\t' && *s <= u'\r')) ++s;
    bool negative = *s == u'-';
    if (*s == u'-' || *s == u'+') ++s;
    // Accumulate as a negative number: INT_MIN has no positive counterpart.
    long long value = 0;
    for (; *s >= u'0' && *s <= u'9'; ++s) {
        value = value * 10 - (*s - u'0');
        if (value < INT_MIN) return negative ? INT_MIN : INT_MAX;
    }
    if (!negative) return value < -static_cast<long long>(INT_MAX) ? INT_MAX : static_cast<int>(-value);
    return static_cast<int>(value);
}

}  // namespace platform
