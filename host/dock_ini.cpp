#include "host/dock_ini.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringDecoder>

#include "platform/ini.h"
#include "platform/text.h"

using namespace platform;

namespace {

std::u16string Wide(const std::string& s) { return Utf8ToUtf16(s); }

// Blanks as the profile functions drop them around names: space and tab.
std::u16string_view TrimBlanks(std::u16string_view s) {
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
    return s;
}

std::optional<int> ReadInt(const std::u16string& file, const char16_t* key) {
    WCHAR value[32] = {};
    GetPrivateProfileStringW(u"Dock", key, u"", value, 32, file.c_str());
    bool ok = false;
    const int n = QString::fromStdU16String(std::u16string(TrimBlanks(WideView(value)))).toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return n;
}

// Windows-1252's 0x80..0x9F; the five bytes it leaves undefined stay the C1
// controls of the same number, as the profile functions read them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The file's text, decided per file as the profile functions decide it:
// UTF-16LE with its BOM, UTF-8 with a BOM or valid throughout, else
// Windows-1252.
std::u16string DecodeIniText(const QByteArray& bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    std::u16string text;
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        for (qsizetype i = 2; i + 1 < n; i += 2) text += static_cast<char16_t>(b[i] | (b[i + 1] << 8));
        return text;
    }
    const qsizetype from = n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF ? 3 : 0;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(bytes.mid(from));
    if (from == 3 || !utf8.hasError()) return decoded.toStdU16String();
    for (qsizetype i = 0; i < n; ++i)
        text += b[i] >= 0x80 && b[i] < 0xA0 ? kCp1252High[b[i] - 0x80] : static_cast<char16_t>(b[i]);
    return text;
}

}  // namespace

DockPlacement ReadDockPlacement(const std::string& iniFile) {
    const std::u16string file = Wide(iniFile);
    DockPlacement placement;
    std::optional<int> x = ReadInt(file, u"X"), y = ReadInt(file, u"Y");
    if (x && y) {
        placement.x = x;
        placement.y = y;
    }
    placement.stayOnTop = ReadInt(file, u"StayOnTop").value_or(0) == 1;
    return placement;
}

bool WriteDockPlacement(const std::string& iniFile, int x, int y, bool stayOnTop) {
    QDir().mkpath(QFileInfo(QString::fromStdString(iniFile)).absolutePath());
    const std::u16string file = Wide(iniFile);
    // One replacement of the file for the three keys, not one per key.
    BeginProfileBatch(file.c_str());
    bool ok = WritePrivateProfileStringW(u"Dock", u"X", Wide(std::to_string(x)).c_str(), file.c_str());
    ok = WritePrivateProfileStringW(u"Dock", u"Y", Wide(std::to_string(y)).c_str(), file.c_str()) && ok;
    ok = WritePrivateProfileStringW(u"Dock", u"StayOnTop", stayOnTop ? u"1" : u"0", file.c_str()) && ok;
    return EndProfileBatch(file.c_str()) && ok;
}

bool SameGroup(const std::string& a, const std::string& b) {
    const std::u16string wa(TrimBlanks(Wide(a))), wb(TrimBlanks(Wide(b)));
    return lstrcmpiW(wa.c_str(), wb.c_str()) == 0;
}

bool IniHasSection(const std::string& iniFile, const std::string& section) {
    // The profile functions list no section names, so the file is read here
    // with their rules for a header: the text between '[' and the first ']'
    // (or the line's end), blanks around it dropped.
    QFile f(QString::fromStdString(iniFile));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const std::u16string text = DecodeIniText(f.readAll());
    const std::u16string wanted(TrimBlanks(Wide(section)));
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find_first_of(u"\r\n", at);
        if (end == std::u16string::npos) end = text.size();
        std::u16string_view line = TrimBlanks(std::u16string_view(text).substr(at, end - at));
        if (!line.empty() && line.front() == u'[') {
            line.remove_prefix(1);
            line = line.substr(0, line.find(u']'));
            const std::u16string name(TrimBlanks(line));
            if (lstrcmpiW(name.c_str(), wanted.c_str()) == 0) return true;
        }
        at = end + 1;
    }
    return false;
}
