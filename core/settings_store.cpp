/*
 * Moves the docklet's instance-wide settings between its state structure and one INI group, driven
 * by a table that gives each key its encoding, field and defaults. Loading, saving and resetting
 * walk that same table, so a row added there is handled by all three. Numeric rows pass through a
 * pair of helpers that convert between int and the field's real type, while text rows are copied
 * as strings. Profiles follow the instance keys in both directions. Making image paths full is a
 * separate step that rewrites one field in place.
 */
#include "core/settings_store.h"

#include <algorithm>

#include "core/entry_guard.h"
#include "core/host_interface.h"
#include "core/profiles.h"

namespace zandelle {

namespace {

// Decides which type the field's address is cast to: int for Number, COLORREF for Color, BOOL for
// Flag, BYTE for Opacity. The address travels as void*, so the compiler does not catch a row whose
// encoding and member disagree.
enum class Encoding { Text, Number, Color, Flag, Opacity };

// One instance-wide key: where it lives, how it is encoded, its read limit
// (text only), its default in the INI file and its built-in default.
struct SettingKey {
    const char16_t* szKey;
    Encoding encoding;
    // Finds the field inside whichever instance is passed in, which lets one constant table serve
    // them all.
    void* (*field)(_DOCKLET_STATE&);
    int iCapacity;  // text fields: characters including the terminator
    DWORD dwLimit;
    // Used when a file is given but lacks the key, whereas szBuiltIn is used when there is no file
    // or group. They can differ: DFontSize becomes 16 in the first case and 11 in the second.
    const char16_t* szIniDefault;
    const char16_t* szBuiltIn;
};

#define ZD_FIELD(expr) [](_DOCKLET_STATE & s) -> void* { return &(expr); }
// The capacity comes from sizeof, so the member must be a real array, not a pointer; resizing the
// array needs no change here.
#define ZD_TEXT(key, member, limit, ini, builtin)                                                          \
    SettingKey {                                                                                           \
        key, Encoding::Text, ZD_FIELD(s.member), static_cast<int>(sizeof(_DOCKLET_STATE::member) / 2), limit, \
            ini, builtin                                                                                   \
    }
#define ZD_VALUE(key, enc, member, ini, builtin) \
    SettingKey { key, enc, ZD_FIELD(s.member), 0, 20, ini, builtin }

// P is a string literal joined to each key name, so u"D" yields DFontSize and u"S" yields
// SFontSize. The font name row states its capacity of 32 by hand, and that number must not exceed
// the size of szFontName.
#define ZD_STYLE_KEYS(P, style)                                                                             \
    SettingKey{P u"FontName", Encoding::Text, ZD_FIELD(s.style.szFontName), 32, 32, u"Tahoma", u"Tahoma"},  \
        ZD_VALUE(P u"FontSize", Encoding::Number, style.iFontSize, u"16", u"11"),                           \
        ZD_VALUE(P u"FontColor", Encoding::Color, style.crFontColor, u"16777215", u"16777215"),             \
        ZD_VALUE(P u"FontAlpha", Encoding::Opacity, style.byFontAlpha, u"255", u"255"),                     \
        ZD_VALUE(P u"BackgroundColor", Encoding::Color, style.crBackgroundColor, u"0", u"0"),               \
        ZD_VALUE(P u"BackgroundAlpha", Encoding::Opacity, style.byBackgroundAlpha, u"160", u"160"),         \
        ZD_VALUE(P u"BackgroundFrame", Encoding::Flag, style.bBackgroundFrame, u"1", u"1"),                 \
        ZD_VALUE(P u"RodundedCorners", Encoding::Flag, style.bRoundedCorners, u"1", u"1")

// In the order the keys are read and written.
const SettingKey kSettingKeys[] = {
    ZD_TEXT(u"Title", szTitle, 260, u"Zandelle", u"Zandelle"),
    ZD_TEXT(u"ImagesFolder", szImagesFolder, 260, u"icons", u"icons"),
    ZD_TEXT(u"SkinFolder", szSkinFolder, 260, u"default", u"default"),
    ZD_TEXT(u"BackgroundImage", szBackgroundImage, 260, DEFAULT_BACKGROUND_IMAGE, DEFAULT_BACKGROUND_IMAGE),
    ZD_TEXT(u"IconMenu", szIconMenu, 260, DEFAULT_ICON_MENU, DEFAULT_ICON_MENU),
    ZD_VALUE(u"DockletData", Encoding::Number, iDockletData, u"4", u"4"),
    ZD_VALUE(u"LabelData", Encoding::Number, iLabelData, u"16", u"16"),
    ZD_VALUE(u"StripData", Encoding::Number, iStripData, u"12", u"12"),
    ZD_STYLE_KEYS(u"D", dockletStyle),
    ZD_STYLE_KEYS(u"S", stripStyle),
    ZD_TEXT(u"LeftTopCorner", szLeftTopCorner, 260, u"ltcorner.png", u"ltcorner.png"),
    ZD_TEXT(u"RightTopCorner", szRightTopCorner, 260, u"rtcorner.png", u"rtcorner.png"),
    ZD_TEXT(u"LeftBottomCorner", szLeftBottomCorner, 260, u"lbcorner.png", u"lbcorner.png"),
    ZD_TEXT(u"RightBottomCorner", szRightBottomCorner, 260, u"rbcorner.png", u"rbcorner.png"),
    ZD_TEXT(u"BottomBorder", szBottomBorder, 260, u"bborder.png", u"bborder.png"),
    ZD_TEXT(u"TopBorder", szTopBorder, 260, u"tborder.png", u"tborder.png"),
    ZD_TEXT(u"LeftBorder", szLeftBorder, 260, u"lborder.png", u"lborder.png"),
    ZD_TEXT(u"RightBorder", szRightBorder, 260, u"rborder.png", u"rborder.png"),
    ZD_TEXT(u"NotFound", szNotFound, 260, u"notfound.png", u"notfound.png"),
    ZD_VALUE(u"AbsoluteDimensions", Encoding::Flag, bAbsoluteDimensions, u"0", u"0"),
    ZD_VALUE(u"PosX", Encoding::Number, ptStripPos.x, u"-1", u"-1"),
    ZD_VALUE(u"PosY", Encoding::Number, ptStripPos.y, u"-1", u"-1"),
    ZD_VALUE(u"SavePos", Encoding::Flag, bSavePos, u"1", u"1"),
    ZD_VALUE(u"NotifyNewStrips", Encoding::Flag, bNotifyNewStrips, u"1", u"1"),
    ZD_TEXT(u"RssFeed", szRssFeed, 2048, DEFAULT_RSS_FEED, DEFAULT_RSS_FEED),
    ZD_TEXT(u"ItemElement", szItemElement, 100, u"item", u"item"),
    ZD_TEXT(u"TitleElement", szTitleElement, 100, u"title", u"title"),
    ZD_TEXT(u"LinkElement", szLinkElement, 100, u"link", u"link"),
    ZD_TEXT(u"DescriptionElement", szDescriptionElement, 100, u"description", u"description"),
    ZD_TEXT(u"RegExImageURL", szRegExImageURL, 500, DEFAULT_REGEX_IMAGE_URL, DEFAULT_REGEX_IMAGE_URL),
    ZD_TEXT(u"RegExImageFileName", szRegExImageFileName, 500, DEFAULT_REGEX_IMAGE_FILE_NAME,
            DEFAULT_REGEX_IMAGE_FILE_NAME),
    ZD_VALUE(u"Profiles", Encoding::Number, iProfiles, u"0", u"1"),
    ZD_VALUE(u"CurrentProfile", Encoding::Number, iCurrentProfile, u"-1", u"0"),
};

#undef ZD_STYLE_KEYS
#undef ZD_VALUE
#undef ZD_TEXT
#undef ZD_FIELD

void StoreNumber(const SettingKey& k, _DOCKLET_STATE& s, int iValue) {
    void* p = k.field(s);
    switch (k.encoding) {
    case Encoding::Number: *static_cast<int*>(p) = iValue; break;
    case Encoding::Color: *static_cast<COLORREF*>(p) = static_cast<COLORREF>(iValue); break;
    // Only 1 counts as set; 2 or -1 in the file loads as FALSE.
    case Encoding::Flag: *static_cast<BOOL*>(p) = iValue == 1 ? TRUE : FALSE; break;
    // Keeps the low eight bits instead of clamping: 300 becomes 44 and -1 becomes 255.
    case Encoding::Opacity: *static_cast<BYTE*>(p) = static_cast<BYTE>(iValue & 0xFF); break;
    case Encoding::Text: break;
    }
}

int NumberOf(const SettingKey& k, _DOCKLET_STATE& s) {
    void* p = k.field(s);
    switch (k.encoding) {
    case Encoding::Number: return *static_cast<int*>(p);
    case Encoding::Color: return static_cast<int>(*static_cast<COLORREF*>(p));
    // Mirrors the reading side: a BOOL holding a nonzero value other than TRUE is saved as 0.
    case Encoding::Flag: return *static_cast<BOOL*>(p) == TRUE ? 1 : 0;
    case Encoding::Opacity: return *static_cast<BYTE*>(p);
    case Encoding::Text: break;
    }
    return 0;
}

}  // namespace

void WriteIntSetting(LPCWSTR szGroup, LPCWSTR szKey, int iValue, LPCWSTR szIni) {
    WCHAR szValue[100];
    StringCchPrintfW(szValue, 100, u"%d", iValue);
    WritePrivateProfileStringW(szGroup, szKey, szValue, szIni);
}

int ReadIntSetting(LPCWSTR szGroup, LPCWSTR szKey, LPCWSTR szDefault, LPCWSTR szIni) {
    WCHAR szValue[20];
    GetPrivateProfileStringW(szGroup, szKey, szDefault, szValue, 20, szIni);
    // Conversion stops at the first character that is not part of a number, so "12px" gives 12 and
    // text without leading digits gives 0, not the default.
    return _wtoi(szValue);
}

void ReadTextSetting(LPCWSTR szGroup, LPCWSTR szKey, LPCWSTR szDefault, DWORD dwLimit, WCHAR* szField,
                     int iCapacity, LPCWSTR szIni) {
    // The read limit may exceed the field (attribute names are read with 260
    // into 101 characters): read whole, then cut to the field.
    WCHAR szValue[2049];
    // The minimum keeps a caller's limit from running past the local buffer. The limit counts the
    // terminator, so 260 reads at most 259 characters.
    GetPrivateProfileStringW(szGroup, szKey, szDefault, szValue, std::min<DWORD>(dwLimit, 2049), szIni);
    lstrcpynW(szField, szValue, iCapacity);
}

// Touches only the fields in the table. It sets iProfiles to 1 without adding a profile;
// LoadSettings appends that one afterwards.
void SetBuiltInDefaults(_DOCKLET_STATE* lpData) {
    for (const SettingKey& k : kSettingKeys) {
        if (k.encoding == Encoding::Text)
            lstrcpynW(static_cast<WCHAR*>(k.field(*lpData)), k.szBuiltIn, k.iCapacity);
        else
            StoreNumber(k, *lpData, _wtoi(k.szBuiltIn));
    }
}

void LoadSettings(_DOCKLET_STATE* lpData, const char* szIni, const char* szIniGroup) {
    if (lpData == nullptr) return;
    if (szIni == nullptr || szIniGroup == nullptr) {
        DockletSetLabel(lpData->hwndDocklet, "Zandelle");
        SetBuiltInDefaults(lpData);
        _PROFILE_DATA* lpProfile = CreateDefaultProfile();
        try {
            // Until Append succeeds the profile belongs to this function, so a throw must delete
            // it here before passing on.
            lpData->profiles.Append(lpProfile);
        } catch (...) {
            DeleteProfile(lpProfile);
            throw;
        }
        // Counted from the list itself, replacing the number the defaults have just stored.
        lpData->iProfiles = static_cast<int>(lpData->profiles.Count());
        lpData->iCurrentProfile = 0;
        return;
    }

    WCHAR szFile[260], szGroup[260];
    // In a wide format string, %S takes a narrow string, which is how the host's char names become
    // wide ones.
    StringCchPrintfW(szFile, 260, u"%S", szIni);
    StringCchPrintfW(szGroup, 260, u"%S", szIniGroup);
    for (const SettingKey& k : kSettingKeys) {
        if (k.encoding == Encoding::Text)
            ReadTextSetting(szGroup, k.szKey, k.szIniDefault, k.dwLimit, static_cast<WCHAR*>(k.field(*lpData)),
                            k.iCapacity, szFile);
        else
            StoreNumber(k, *lpData, ReadIntSetting(szGroup, k.szKey, k.szIniDefault, szFile));
    }
    // Comes after the loop, when iProfiles and iCurrentProfile already hold the values from the
    // file.
    LoadProfiles(lpData, szGroup, szFile);
}

void SaveSettings(_DOCKLET_STATE* lpData, const char* szIni, const char* szIniGroup) {
    if (lpData == nullptr || szIni == nullptr || szIniGroup == nullptr) return;
    WCHAR szFile[260], szGroup[260];
    StringCchPrintfW(szFile, 260, u"%S", szIni);
    StringCchPrintfW(szGroup, 260, u"%S", szIniGroup);
    // One replacement of the file for the whole save, not one per key.
    struct Batch {
        LPCWSTR szFile;
        explicit Batch(LPCWSTR f) : szFile(f) { BeginProfileBatch(szFile); }
        // Ending the batch in the destructor closes it on every way out, including an exception
        // while the profiles are being saved.
        ~Batch() { EndProfileBatch(szFile); }
    } batch(szFile);
    for (const SettingKey& k : kSettingKeys) {
        if (k.encoding == Encoding::Text)
            WritePrivateProfileStringW(szGroup, k.szKey, static_cast<WCHAR*>(k.field(*lpData)), szFile);
        else
            WriteIntSetting(szGroup, k.szKey, NumberOf(k, *lpData), szFile);
    }
    SaveProfiles(lpData, szGroup, szFile);
}

// Works in two stages on a local copy. With relative folder "./docklets/", folder "icons" and the
// default name "notfound.png", the first gives "./docklets/icons/notfound.png"; with the program
// in "/opt/dock/", the second gives "/opt/dock/docklets/icons/notfound.png". No separator is put
// after the relative folder, so it must bring its own. A name matching neither case stays as it
// is.
void ResolveImagePath(WCHAR* szField, int iCapacity, LPCWSTR szDefault, LPCWSTR szFolder, HWND hwndDocklet) {
    char szRelative[DOCK_FOLDER_BUFFER + 1] = {};
    DockletGetRelativeFolder(hwndDocklet, szRelative);
    // The extra last element is set to zero after the call, so the string ends even if the host
    // fills the whole buffer.
    szRelative[DOCK_FOLDER_BUFFER] = 0;

    WCHAR szHostFolder[261] = {};
    GetModuleFileNameW(nullptr, szHostFolder, 260);
    // Cuts after the last slash and keeps it, so "/opt/dock/dock" becomes "/opt/dock/" and the
    // rest can be appended directly. An empty name skips the loop.
    for (int i = lstrlenW(szHostFolder) - 1; i >= 0; --i) {
        if (szHostFolder[i] == u'/') {
            szHostFolder[i + 1] = 0;
            break;
        }
    }

    // Compositions are limited to 269 characters; one that does not fit is
    // refused (the field keeps its value) rather than cut into a path naming
    // some other file.
    const int iLimit = std::min(iCapacity, PATH_BUFFER);
    WCHAR szPath[PATH_BUFFER];
    lstrcpynW(szPath, szField, iLimit);
    // The comparison ignores case, but the path is built from the field's own spelling. Truncation
    // also makes the result differ from S_OK, and returning here leaves the field untouched.
    if (lstrcmpiW(szField, szDefault) == 0 &&
        StringCchPrintfW(szPath, iLimit, u"%S%s/%s", szRelative, szFolder, szField) != S_OK)
        return;
    // Only "./" means "relative to the dock's folder"; any other name that
    // happens to begin with a dot is a name like any other.
    if (szPath[0] == u'.' && szPath[1] == u'/') {
        // The part after "./" is copied out first, because szPath is about to be overwritten and a
        // formatted print must not read from its own destination.
        WCHAR szRest[PATH_BUFFER];
        lstrcpynW(szRest, szPath + 2, PATH_BUFFER);
        if (StringCchPrintfW(szPath, iLimit, u"%s%s", szHostFolder, szRest) != S_OK) return;
    }
    // The only write to the caller's field, reached once every composition has fitted; iLimit
    // never exceeds iCapacity, so nothing is cut from a composed path.
    lstrcpynW(szField, szPath, iCapacity);
}

}  // namespace zandelle
