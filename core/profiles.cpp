/*
 * Moves profiles between memory and the "A<i>-" keys of an INI group, and backs up or restores the
 * settings through a file the user picks. Two key tables describe the type-specific fields, and
 * the same rows drive both reading and writing, so the two directions stay in step. LoadProfiles
 * builds the list through ReadProfile, and SaveProfiles writes it back under the current
 * positions. A restore must close the strip window and stop the threads before it frees what they
 * use; then it loads the file and, on the live instance, applies the current profile.
 */
#include "core/profiles.h"

#include <algorithm>
#include <new>

#include "core/host_interface.h"
#include "core/settings_store.h"
#include "core/update_cycle.h"
#include "presentation/docklet_display.h"
#include "presentation/strip_composition.h"

namespace zandelle {

namespace {

// Tells ReadPart and WritePart what a key's field pointer refers to: a WCHAR array for Text, an
// int for Number and Flag. A Flag is also reduced to 0 or 1 on the way in and out.
enum class Kind { Text, Number, Flag };

// One type-specific key of a profile, as "A<i>-<name>".
template <typename Part>
struct ProfileKey {
    const char16_t* szName;
    Kind kind;
    // Returns the address of the field inside the given part. The pointer is untyped, so kind must
    // match the member's real type, or the casts in ReadPart and WritePart go wrong.
    void* (*field)(Part&);
    // The size of the text array in characters, terminator included; 0 for numbers and flags,
    // where it is not used.
    int iCapacity;
    // The read limit, kept apart from the capacity because the two can differ: szTitleAttribute
    // has a limit of 260 and a capacity of 101. For numbers it is the buffer size ReadNumber
    // passes on.
    DWORD dwLimit;
    // Kept as text for numbers too, since the INI call takes its default as a string.
    const char16_t* szDefault;
};

// The capacity is the member's byte size divided by the two bytes of a WCHAR, so szRssFeed gives
// 2049. This holds for arrays only; a pointer member would give the size of the pointer.
#define ZD_TEXT(P, name, member, limit, def) \
    ProfileKey<P> { name, Kind::Text, [](P& p) -> void* { return p.member; }, static_cast<int>(sizeof(P::member) / 2), limit, def }
#define ZD_NUM(P, kind, name, member, limit, def) \
    ProfileKey<P> { name, kind, [](P& p) -> void* { return &p.member; }, 0, limit, def }

// The names are part of the file format, including the "sz" that three of them carry. After a
// renaming, values stored under the old name are no longer found and the defaults take their
// place. A new field needs just a row here to be both read and saved.
const ProfileKey<_RSS_PROFILE_DATA> kRssKeys[] = {
    ZD_TEXT(_RSS_PROFILE_DATA, u"RssFeed", szRssFeed, 2048, DEFAULT_RSS_FEED),
    ZD_TEXT(_RSS_PROFILE_DATA, u"ItemElement", szItemElement, 100, u"item"),
    ZD_TEXT(_RSS_PROFILE_DATA, u"TitleElement", szTitleElement, 100, u"title"),
    ZD_TEXT(_RSS_PROFILE_DATA, u"LinkElement", szLinkElement, 100, u"link"),
    ZD_TEXT(_RSS_PROFILE_DATA, u"DescriptionElement", szDescriptionElement, 100, u"description"),
    ZD_TEXT(_RSS_PROFILE_DATA, u"RegExImageURL", szRegExImageURL, 500, DEFAULT_REGEX_IMAGE_URL),
    ZD_TEXT(_RSS_PROFILE_DATA, u"RegExImageFileName", szRegExImageFileName, 500, DEFAULT_REGEX_IMAGE_FILE_NAME),
    ZD_NUM(_RSS_PROFILE_DATA, Kind::Number, u"TitleTagNum", iTitleTagNum, 500, u"1"),
    ZD_NUM(_RSS_PROFILE_DATA, Kind::Number, u"LinkTagNum", iLinkTagNum, 500, u"1"),
    ZD_NUM(_RSS_PROFILE_DATA, Kind::Number, u"DescriptionTagNum", iDescriptionTagNum, 500, u"1"),
    ZD_NUM(_RSS_PROFILE_DATA, Kind::Flag, u"TitleInAttribute", bTitleInAttribute, 20, u"0"),
    ZD_NUM(_RSS_PROFILE_DATA, Kind::Flag, u"LinkInAttribute", bLinkInAttribute, 20, u"0"),
    ZD_NUM(_RSS_PROFILE_DATA, Kind::Flag, u"DescriptionInAttribute", bDescriptionInAttribute, 20, u"0"),
    ZD_TEXT(_RSS_PROFILE_DATA, u"szTitleAttribute", szTitleAttribute, 260, u""),
    ZD_TEXT(_RSS_PROFILE_DATA, u"szLinkAttribute", szLinkAttribute, 260, u""),
    ZD_TEXT(_RSS_PROFILE_DATA, u"szDescriptionAttribute", szDescriptionAttribute, 260, u""),
};

const ProfileKey<_GOCOMICS_PROFILE_DATA> kGoComicsKeys[] = {
    ZD_TEXT(_GOCOMICS_PROFILE_DATA, u"URLPattern", szURLPattern, 2048, DEFAULT_URL_PATTERN),
    ZD_TEXT(_GOCOMICS_PROFILE_DATA, u"LinkPattern", szLinkPattern, 2048, DEFAULT_LINK_PATTERN),
    ZD_TEXT(_GOCOMICS_PROFILE_DATA, u"FileNamePattern", szFileNamePattern, 260, DEFAULT_FILE_NAME_PATTERN),
    ZD_NUM(_GOCOMICS_PROFILE_DATA, Kind::Number, u"Days", iDays, 20, u"15"),
};

#undef ZD_NUM
#undef ZD_TEXT

// Builds "A3-RssFeed" from 3 and "RssFeed". The longest names in the tables have 22 characters, so
// with index 9999 a key takes 28 of the 50.
void KeyName(WCHAR (&szKey)[50], int i, LPCWSTR szName) { StringCchPrintfW(szKey, 50, u"A%d-%s", i, szName); }

int ReadNumber(LPCWSTR szGroup, LPCWSTR szKey, LPCWSTR szDefault, DWORD dwLimit, LPCWSTR szFile) {
    WCHAR szValue[500];
    // The size counts the terminator, so a limit of 20 reads at most 19 characters. The cap of 500
    // is the size of szValue.
    GetPrivateProfileStringW(szGroup, szKey, szDefault, szValue, std::min<DWORD>(dwLimit, 500), szFile);
    // A value that does not start with a number gives 0, not the default; the default applies when
    // the key is missing.
    return _wtoi(szValue);
}

// Fills each field that has a row in the table. The table's length is deduced from the argument,
// so added rows need no change here.
template <typename Part, std::size_t N>
void ReadPart(const ProfileKey<Part> (&keys)[N], Part* lpPart, int i, LPCWSTR szGroup, LPCWSTR szFile) {
    for (const ProfileKey<Part>& k : keys) {
        WCHAR szKey[50];
        KeyName(szKey, i, k.szName);
        void* p = k.field(*lpPart);
        if (k.kind == Kind::Text) {
            ReadTextSetting(szGroup, szKey, k.szDefault, k.dwLimit, static_cast<WCHAR*>(p), k.iCapacity, szFile);
        } else {
            // Exactly 1 means TRUE for a flag; a stored 2 is read as FALSE, while a Number keeps
            // it as 2.
            int v = ReadNumber(szGroup, szKey, k.szDefault, k.dwLimit, szFile);
            *static_cast<int*>(p) = k.kind == Kind::Flag ? (v == 1 ? TRUE : FALSE) : v;
        }
    }
}

// The counterpart of ReadPart over the same table. An empty text is still written, as a key with
// an empty value, whereas WriteOptionalText removes the key.
template <typename Part, std::size_t N>
void WritePart(const ProfileKey<Part> (&keys)[N], Part* lpPart, int i, LPCWSTR szGroup, LPCWSTR szFile) {
    for (const ProfileKey<Part>& k : keys) {
        WCHAR szKey[50];
        KeyName(szKey, i, k.szName);
        void* p = k.field(*lpPart);
        if (k.kind == Kind::Text) {
            WritePrivateProfileStringW(szGroup, szKey, static_cast<WCHAR*>(p), szFile);
        } else {
            int v = *static_cast<int*>(p);
            WriteIntSetting(szGroup, szKey, k.kind == Kind::Flag ? (v == TRUE ? 1 : 0) : v, szFile);
        }
    }
}

// One profile from the file, or null for an unknown type.
_PROFILE_DATA* ReadProfile(int i, LPCWSTR szGroup, LPCWSTR szFile) {
    WCHAR szKey[50];
    KeyName(szKey, i, u"ProfileType");
    // A missing type counts as 1, an RSS profile. Text that is no number gives 0, which is an
    // unknown type.
    const int iType = ReadNumber(szGroup, szKey, u"1", 500, szFile);
    if (iType != PROFILE_TYPE_RSS && iType != PROFILE_TYPE_GOCOMICS) return nullptr;

    // The braces zero the whole record, so the texts start empty and lpProfileData starts null.
    auto* lpProfile = new _PROFILE_DATA{};
    lpProfile->iProfileType = iType;
    KeyName(szKey, i, u"ProfileTitle");
    ReadTextSetting(szGroup, szKey, NEW_PROFILE_TITLE, 500, lpProfile->szProfileTitle, 500, szFile);
    try {
        if (iType == PROFILE_TYPE_RSS) {
            auto* lpRss = new _RSS_PROFILE_DATA{};
            ReadPart(kRssKeys, lpRss, i, szGroup, szFile);
            lpProfile->lpProfileData = lpRss;
        } else {
            auto* lpDated = new _GOCOMICS_PROFILE_DATA{};
            ReadPart(kGoComicsKeys, lpDated, i, szGroup, szFile);
            lpProfile->lpProfileData = lpDated;
        }
    } catch (...) {
        DeleteProfile(lpProfile);
        throw;
    }
    KeyName(szKey, i, u"szBackgroundImage");
    ReadTextSetting(szGroup, szKey, DEFAULT_BACKGROUND_IMAGE, 260, lpProfile->szBackgroundImage, PATH_BUFFER, szFile);
    KeyName(szKey, i, u"IconMenu");
    ReadTextSetting(szGroup, szKey, DEFAULT_ICON_MENU, 260, lpProfile->szIconMenu, PATH_BUFFER, szFile);
    // These three keys default to empty, which means "none"; SaveProfiles removes them when there
    // is nothing to store.
    KeyName(szKey, i, u"LastStrip");
    ReadTextSetting(szGroup, szKey, u"", 2048, lpProfile->szLastStrip, 2049, szFile);
    KeyName(szKey, i, u"NewestStrip");
    ReadTextSetting(szGroup, szKey, u"", 2048, lpProfile->szNewestStrip, 2049, szFile);
    KeyName(szKey, i, u"LastSeen");
    ReadTextSetting(szGroup, szKey, u"", 2048, lpProfile->szLastSeen, 2049, szFile);
    return lpProfile;
}

// A key that only says something when it has a value: an empty one is
// removed, so a slot that another profile held before keeps nothing of it.
void WriteOptionalText(LPCWSTR szGroup, LPCWSTR szKey, LPCWSTR szValue, LPCWSTR szFile) {
    // A null value makes WritePrivateProfileStringW delete the key.
    WritePrivateProfileStringW(szGroup, szKey, szValue[0] != 0 ? szValue : nullptr, szFile);
}

}  // namespace

// The caller owns the result. The values repeat the defaults in kRssKeys, so a change belongs in
// both places if new profiles and files with missing keys are to agree. The title differs on
// purpose of use: this one is DEFAULT_PROFILE_TITLE, while ReadProfile falls back to
// NEW_PROFILE_TITLE.
_PROFILE_DATA* CreateDefaultProfile() {
    auto* lpProfile = new _PROFILE_DATA{};
    // The nothrow form gives the chance to delete the first record before bad_alloc is thrown.
    auto* lpRss = new (std::nothrow) _RSS_PROFILE_DATA{};
    if (lpRss == nullptr) {
        delete lpProfile;
        throw std::bad_alloc();
    }
    lpProfile->iProfileType = PROFILE_TYPE_RSS;
    lstrcpynW(lpProfile->szProfileTitle, DEFAULT_PROFILE_TITLE, 500);
    lstrcpynW(lpRss->szRssFeed, DEFAULT_RSS_FEED, 2049);
    lstrcpynW(lpRss->szItemElement, u"item", 101);
    lstrcpynW(lpRss->szTitleElement, u"title", 101);
    lstrcpynW(lpRss->szLinkElement, u"link", 101);
    lstrcpynW(lpRss->szDescriptionElement, u"description", 101);
    lstrcpynW(lpRss->szRegExImageURL, DEFAULT_REGEX_IMAGE_URL, 501);
    lstrcpynW(lpRss->szRegExImageFileName, DEFAULT_REGEX_IMAGE_FILE_NAME, 501);
    lpRss->iTitleTagNum = 1;
    lpRss->iLinkTagNum = 1;
    lpRss->iDescriptionTagNum = 1;
    lpProfile->lpProfileData = lpRss;
    lstrcpynW(lpProfile->szBackgroundImage, DEFAULT_BACKGROUND_IMAGE, PATH_BUFFER);
    lstrcpynW(lpProfile->szIconMenu, DEFAULT_ICON_MENU, PATH_BUFFER);
    return lpProfile;
}

// iProfiles and iCurrentProfile are input as well as output: they must hold the stored count and
// index before the call.
void LoadProfiles(_DOCKLET_STATE* lpData, LPCWSTR szGroup, LPCWSTR szFile) {
    // A count of -5 becomes 0 and one of 20000 becomes 10000.
    const int iStored = std::clamp(lpData->iProfiles, 0, MAX_PROFILES);
    const int iStoredCurrent = lpData->iCurrentProfile;
    // Cleared before reading, so that if a read throws, the instance does not claim profiles it
    // has not got. The real count is set at the very end.
    lpData->iProfiles = 0;
    lpData->iCurrentProfile = -1;
    lpData->profiles.Resize(static_cast<unsigned>(iStored));

    // Slots fill from the front; a dropped profile leaves no gap, and the
    // current one keeps pointing at the same profile.
    unsigned made = 0;
    try {
        for (int i = 0; i < iStored; ++i) {
            _PROFILE_DATA* lpProfile = ReadProfile(i, szGroup, szFile);
            if (lpProfile == nullptr) continue;
            // With three stored profiles, the last one current and the middle one dropped, i is 2
            // and made is 1, so the current index becomes 1. If the current profile itself is
            // dropped, the index stays -1.
            if (i == iStoredCurrent) lpData->iCurrentProfile = static_cast<int>(made);
            lpData->profiles.Item(made++) = lpProfile;
        }
    } catch (...) {
        // Just the first "made" slots have been filled from the file, so these are the ones to
        // free.
        for (unsigned j = 0; j < made; ++j) DeleteProfile(lpData->profiles.Item(j));
        lpData->profiles.Reset();
        lpData->iCurrentProfile = -1;
        throw;
    }
    lpData->profiles.Resize(made);
    lpData->iProfiles = static_cast<int>(made);
}

void SaveProfiles(_DOCKLET_STATE* lpData, LPCWSTR szGroup, LPCWSTR szFile) {
    // The smaller of the two counts keeps the loop inside the list even when iProfiles is larger.
    const int n = std::min(lpData->iProfiles, static_cast<int>(lpData->profiles.Count()));
    for (int i = 0; i < n; ++i) {
        _PROFILE_DATA* lpProfile = lpData->profiles.Item(static_cast<unsigned>(i));
        // An empty slot keeps its number: the profiles after it are not moved up, and its keys in
        // the file are left as they are.
        if (lpProfile == nullptr) continue;
        WCHAR szKey[50];
        KeyName(szKey, i, u"ProfileType");
        WriteIntSetting(szGroup, szKey, lpProfile->iProfileType, szFile);
        KeyName(szKey, i, u"ProfileTitle");
        WritePrivateProfileStringW(szGroup, szKey, lpProfile->szProfileTitle, szFile);
        // The type decides which struct the untyped pointer is cast to, so type and part must be
        // changed together. A profile without a part still gets its common keys saved.
        if (lpProfile->iProfileType == PROFILE_TYPE_RSS && lpProfile->lpProfileData != nullptr)
            WritePart(kRssKeys, static_cast<_RSS_PROFILE_DATA*>(lpProfile->lpProfileData), i, szGroup, szFile);
        else if (lpProfile->iProfileType == PROFILE_TYPE_GOCOMICS && lpProfile->lpProfileData != nullptr)
            WritePart(kGoComicsKeys, static_cast<_GOCOMICS_PROFILE_DATA*>(lpProfile->lpProfileData), i, szGroup,
                      szFile);
        KeyName(szKey, i, u"szBackgroundImage");
        WritePrivateProfileStringW(szGroup, szKey, lpProfile->szBackgroundImage, szFile);
        KeyName(szKey, i, u"IconMenu");
        WritePrivateProfileStringW(szGroup, szKey, lpProfile->szIconMenu, szFile);
        // The update worker and the strip thread set these under the lock.
        WCHAR szLast[2049], szNewest[2049], szSeen[2049];
        {
            // Copying the three texts in one locked section keeps them consistent with each other,
            // and the file is then written without holding up the other threads.
            std::lock_guard<std::mutex> lock(lpData->stripsLock);
            lstrcpynW(szLast, lpProfile->szLastStrip, 2049);
            lstrcpynW(szNewest, lpProfile->szNewestStrip, 2049);
            lstrcpynW(szSeen, lpProfile->szLastSeen, 2049);
        }
        KeyName(szKey, i, u"LastStrip");
        WriteOptionalText(szGroup, szKey, szLast, szFile);
        KeyName(szKey, i, u"NewestStrip");
        WriteOptionalText(szGroup, szKey, szNewest, szFile);
        KeyName(szKey, i, u"LastSeen");
        WriteOptionalText(szGroup, szKey, szSeen, szFile);
    }
}

void ProposeBackupFileName(_DOCKLET_STATE* lpData, LPCWSTR szDefaultFileName, WCHAR (&szFile)[261]) {
    char szRoot[DOCK_FOLDER_BUFFER + 1] = {};
    char szRelative[DOCK_FOLDER_BUFFER + 1] = {};
    DockletGetRootFolder(lpData->hwndDocklet, szRoot);
    DockletGetRelativeFolder(lpData->hwndDocklet, szRelative);
    // The buffers are one character larger than DOCK_FOLDER_BUFFER, and the last one is set to
    // zero so that the strings end even if a folder fills the rest.
    szRoot[DOCK_FOLDER_BUFFER] = 0;
    szRelative[DOCK_FOLDER_BUFFER] = 0;
    // The relative folder begins with "./"; without the host function it
    // is empty and there is nothing to skip.
    const char* szBelowRoot = szRelative[0] != 0 && szRelative[1] != 0 ? szRelative + 2 : "";
    // In a wide format string %S takes narrow text and %s wide text. "C:/Dock/" and "./Docklets/"
    // with "a.ini" give "C:/Dock/Docklets/a.ini". A relative folder of a single character is left
    // out, as skipping two would pass its terminator.
    StringCchPrintfW(szFile, 261, u"%S%S%s", szRoot, szBelowRoot, szDefaultFileName);
}

namespace {

// The dialog both backup and restore show. TRUE with a non-empty name.
BOOL ChooseBackupFile(_DOCKLET_STATE* lpData, HWND hwndOwner, LPCWSTR szDefaultFileName, WCHAR (&szFile)[261]) {
    ProposeBackupFileName(lpData, szDefaultFileName, szFile);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = hwndOwner;
    // The same buffer goes in holding the proposed name and comes back holding the chosen one.
    ofn.lpstrFile = szFile;
    ofn.nMaxFile = 261;
    // The filter is a pair of strings, label and pattern, and the list must end with two zeros:
    // the written one and the literal's own.
    ofn.lpstrFilter = u"Configuration option files (*.ini)\0*.ini\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFileTitle = nullptr;
    ofn.nMaxFileTitle = 0;
    ofn.lpstrInitialDir = nullptr;
    ofn.lpstrTitle = u"Zandelle Profiles BackUp File";
    // A backup may go to a new file, so the open dialog must accept a name that does not exist
    // yet; OFN_CREATEPROMPT asks the user about it first.
    ofn.Flags = OFN_CREATEPROMPT | OFN_PATHMUSTEXIST;
    return GetOpenFileNameW(&ofn) && szFile[0] != 0;
}

}  // namespace

BOOL BackUpProfiles(_DOCKLET_STATE* lpData, HWND hwndOwner, LPCWSTR szDefaultFileName) {
    WCHAR szFile[261];
    if (!ChooseBackupFile(lpData, hwndOwner, szDefaultFileName, szFile)) return FALSE;
    const NARROW_PATH file = NarrowPath(szFile);
    char szGroup[64];
    // Backups use this fixed group, the same one ReloadSettingsFromBackup reads, so a file does
    // not depend on which docklet wrote it.
    StringCchPrintfA(szGroup, 64, "%S", BACKUP_GROUP);
    SaveSettings(lpData, file.sz, szGroup);
    return TRUE;
}

void ReloadSettingsFromBackup(_DOCKLET_STATE* lpData, LPCWSTR szFile) {
    // SendMessageW returns after the window has handled the message, so the close has been
    // processed before the strips and images are freed below.
    if (lpData->hwndStrip != nullptr) SendMessageW(lpData->hwndStrip, WM_CLOSE, 0, 0);
    StopInstanceThreads(lpData);
    // Cleared after the threads have stopped, so that workers started for the reloaded settings do
    // not find the old request.
    lpData->bStopRequested = false;

    FreeInstanceImages(lpData);
    if (lpData->hbmpIconMenu != nullptr) DeleteObject(lpData->hbmpIconMenu);
    // Set to null so that a later RemakeMenuBitmap does not delete the same bitmap again.
    lpData->hbmpIconMenu = nullptr;

    FreeProfiles(lpData);
    FreeStrips(lpData);
    // The lists are gone, so the old positions mean nothing; CurrentProfile returns null while the
    // index is -1.
    lpData->iCurrentStrip = -1;
    lpData->iCurrentProfile = -1;

    const NARROW_PATH file = NarrowPath(szFile);
    char szGroup[64];
    StringCchPrintfA(szGroup, 64, "%S", BACKUP_GROUP);
    LoadSettings(lpData, file.sz, szGroup);
    // A non-null pRetiredProfiles is what marks the working copy.
    if (lpData->pRetiredProfiles != nullptr) {
        // The settings sheet's working copy: the live instance takes the
        // file's settings over after OK. Until then nothing may reach the
        // dock or start a worker on a copy that goes with the sheet; only
        // the image paths are made whole, as the live instance will have them.
        lpData->bReloadedFromBackup = TRUE;
        ResolveIconPaths(lpData, lpData->szBackgroundImage, lpData->szIconMenu);
        // LoadProfiles leaves no empty slots, so the items are used without a null test.
        for (unsigned i = 0; i < lpData->profiles.Count(); ++i) {
            _PROFILE_DATA* lpProfile = lpData->profiles.Item(i);
            ResolveIconPaths(lpData, lpProfile->szBackgroundImage, lpProfile->szIconMenu);
        }
        return;
    }
    // Reached by the live instance alone, which puts the loaded profile into use at once.
    ApplyCurrentProfile(lpData, UpdateReason::Unattended);
}

BOOL RestoreProfiles(_DOCKLET_STATE* lpData, HWND hwndOwner, LPCWSTR szDefaultFileName) {
    WCHAR szFile[261];
    // The reload starts after a file has been chosen, so cancelling leaves the running instance as
    // it was.
    if (!ChooseBackupFile(lpData, hwndOwner, szDefaultFileName, szFile)) return FALSE;
    ReloadSettingsFromBackup(lpData, szFile);
    return TRUE;
}

// The text is returned by value inside the struct, so there is no buffer to free. Here %S takes
// wide text, because the format string is narrow.
NARROW_PATH NarrowPath(LPCWSTR szPath) {
    NARROW_PATH narrow;
    StringCchPrintfA(narrow.sz, NARROW_PATH_BUFFER, "%S", szPath);
    return narrow;
}

_PROFILE_DATA* CurrentProfile(_DOCKLET_STATE* lpData) {
    // Read once, so the range test and the access use the same index.
    const int i = lpData->iCurrentProfile;
    if (i < 0 || i >= static_cast<int>(lpData->profiles.Count())) return nullptr;
    return lpData->profiles.Item(static_cast<unsigned>(i));
}

// The parameters are references to whole arrays, so the compiler refuses a buffer of another size
// than the PATH_BUFFER passed on below.
void ResolveIconPaths(_DOCKLET_STATE* lpData, WCHAR (&szBackgroundImage)[PATH_BUFFER], WCHAR (&szIconMenu)[PATH_BUFFER]) {
    ResolveImagePath(szBackgroundImage, PATH_BUFFER, DEFAULT_BACKGROUND_IMAGE, lpData->szImagesFolder, lpData->hwndDocklet);
    ResolveImagePath(szIconMenu, PATH_BUFFER, DEFAULT_ICON_MENU, lpData->szImagesFolder, lpData->hwndDocklet);
}

void SetDockIconImage(_DOCKLET_STATE* lpData, LPCWSTR szBackgroundImage) {
    // The temporary path lives until the end of this statement, so its pointer is good for the
    // duration of the call.
    DockletSetImageFile(lpData->hwndDocklet, NarrowPath(szBackgroundImage).sz);
}

void RemakeMenuBitmap(_DOCKLET_STATE* lpData, LPCWSTR szIconMenu) {
    if (lpData->hbmpIconMenu != nullptr) DeleteObject(lpData->hbmpIconMenu);
    // Cleared before loading, so the member does not keep a deleted handle if the load throws.
    lpData->hbmpIconMenu = nullptr;
    lpData->hbmpIconMenu = LoadMenuIconBitmap(szIconMenu);
}

}  // namespace zandelle
