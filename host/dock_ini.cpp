/*
 * Keeps the dock's own settings in group "Dock" of an INI file, going through the profile
 * functions with UTF-8 text turned into UTF-16 first. Reading treats a missing or malformed number
 * as absent, while writing gathers its keys between a begin and an end call that must stay paired.
 * The name helpers serve callers that handle other groups.
 */
#include "host/dock_ini.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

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

// The default is empty text, so a missing key fails toInt just as "12px" does and gives nullopt;
// "-7" gives -7.
std::optional<int> ReadInt(const std::u16string& file, const char16_t* key) {
    WCHAR value[32] = {};
    GetPrivateProfileStringW(u"Dock", key, u"", value, 32, file.c_str());
    bool ok = false;
    const int n = QString::fromStdU16String(std::u16string(TrimBlanks(WideView(value)))).toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return n;
}

}  // namespace

DockPlacement ReadDockPlacement(const std::string& iniFile) {
    const std::u16string file = Wide(iniFile);
    DockPlacement placement;
    std::optional<int> x = ReadInt(file, u"X"), y = ReadInt(file, u"Y");
    // X=40 without a Y counts as no place at all.
    if (x && y) {
        placement.x = x;
        placement.y = y;
    }
    placement.stayOnTop = ReadInt(file, u"StayOnTop").value_or(0) == 1;
    return placement;
}

bool WriteDockPlacement(const std::string& iniFile, const DockPlacement& placement) {
    QDir().mkpath(QFileInfo(QString::fromStdString(iniFile)).absolutePath());
    const std::u16string file = Wide(iniFile);
    // One replacement of the file for the three keys, not one per key.
    BeginProfileBatch(file.c_str());
    bool ok = true;
    if (placement.x && placement.y) {
        ok = WritePrivateProfileStringW(u"Dock", u"X", Wide(std::to_string(*placement.x)).c_str(), file.c_str());
        // The write stands left of && so that Y is tried even when X failed.
        ok = WritePrivateProfileStringW(u"Dock", u"Y", Wide(std::to_string(*placement.y)).c_str(), file.c_str()) && ok;
    }
    ok = WritePrivateProfileStringW(u"Dock", u"StayOnTop", placement.stayOnTop ? u"1" : u"0", file.c_str()) && ok;
    // Likewise the batch is ended even after a failed write.
    return EndProfileBatch(file.c_str()) && ok;
}

bool SameGroup(const std::string& a, const std::string& b) {
    // Each trimmed view points into a temporary, so it is copied into a string before that
    // temporary dies.
    const std::u16string wa(TrimBlanks(Wide(a))), wb(TrimBlanks(Wide(b)));
    return lstrcmpiW(wa.c_str(), wb.c_str()) == 0;
}

bool IniHasSection(const std::string& iniFile, const std::string& section) {
    return ProfileSectionExists(Wide(section).c_str(), Wide(iniFile).c_str()) != FALSE;
}
