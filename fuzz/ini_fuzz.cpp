// The INI reader on any file, and the writer's round trip: after a write
// the value reads back as written, from the shared copy and from a fresh
// read of the file the write left.
//
// Input: section, key and value lines (UTF-8), then the file's bytes.
#include <cstdio>
#include <fstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/ini.h"
#include "platform/text.h"

using namespace platform;

namespace {

std::u16string Path(const char* name) { return Utf8ToUtf16(fuzzsupport::ScratchFolder() + "/" + name); }

void WriteBytes(const std::u16string& path, std::string_view bytes) {
    std::ofstream(Utf16ToUtf8(path), std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

std::string ReadBytes(const std::u16string& path) {
    std::ifstream in(Utf16ToUtf8(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Text up to its first NUL: what an LPCWSTR argument can carry.
std::u16string Argument(std::string_view utf8) {
    std::u16string text = Utf8ToUtf16(utf8);
    text.resize(std::u16string_view(text).find(u'\0') == std::u16string_view::npos ? text.size()
                                                                                   : text.find(u'\0'));
    return text;
}

std::u16string Read(const std::u16string& section, const std::u16string& key, const std::u16string& file,
                    size_t capacity) {
    std::u16string out(capacity, u'\0');
    const DWORD n = GetPrivateProfileStringW(section.c_str(), key.c_str(), u"<none>", out.data(),
                                             static_cast<DWORD>(capacity), file.c_str());
    if (n >= capacity) std::abort();  // the terminator must fit
    out.resize(n);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    fuzzsupport::Lines lines(data, size);
    const std::u16string section = Argument(lines.Next());
    const std::u16string key = Argument(lines.Next());
    const std::u16string value = Argument(lines.Next());

    const std::u16string file = Path("fuzz.ini");
    WriteBytes(file, lines.rest);
    const size_t capacity = value.size() + 2;
    Read(section, key, file, capacity);
    ProfileSectionExists(section.c_str(), file.c_str());

    if (!WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), file.c_str())) return 0;
    const std::u16string cached = Read(section, key, file, capacity);
    if (cached != value) {
        std::fprintf(stderr, "cached read gives \"%s\", written \"%s\"\n", Utf16ToUtf8(cached).c_str(),
                     Utf16ToUtf8(value).c_str());
        std::abort();
    }

    // A fresh name each time: the shared copy is kept per file, and this
    // read must parse what is on the disk.
    static unsigned counter = 0;
    const std::u16string fresh = Path(("fresh-" + std::to_string(++counter % 2) + ".ini").c_str());
    std::remove(Utf16ToUtf8(fresh).c_str());
    WriteBytes(fresh, ReadBytes(file));
    const std::u16string reread = Read(section, key, fresh, capacity);
    if (reread != value) {
        std::fprintf(stderr, "fresh read gives \"%s\", written \"%s\"\n", Utf16ToUtf8(reread).c_str(),
                     Utf16ToUtf8(value).c_str());
        std::abort();
    }
    return 0;
}
