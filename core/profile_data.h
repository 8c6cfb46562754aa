// Profile records: one source of strips each, with its type-specific part.
#pragma once

#include "core/platform_api.h"

namespace zandelle {

// What a file or folder name field holds, terminator included: every image
// path and folder of the settings and the profiles.
constexpr int PATH_BUFFER = 270;
// The same path as narrow (UTF-8) text for the dock and the layer: up to
// three bytes a character, so a full field always fits whole.
constexpr int NARROW_PATH_BUFFER = PATH_BUFFER * 3;
struct NARROW_PATH {
    char sz[NARROW_PATH_BUFFER];
};
NARROW_PATH NarrowPath(LPCWSTR szPath);

constexpr int PROFILE_TYPE_RSS = 1;
constexpr int PROFILE_TYPE_GOCOMICS = 2;

struct _RSS_PROFILE_DATA {
    WCHAR szRssFeed[2049];
    WCHAR szItemElement[101];
    WCHAR szTitleElement[101];
    WCHAR szLinkElement[101];
    WCHAR szDescriptionElement[101];
    WCHAR szRegExImageURL[501];
    WCHAR szRegExImageFileName[501];
    int iTitleTagNum;
    int iLinkTagNum;
    int iDescriptionTagNum;
    BOOL bTitleInAttribute;
    BOOL bLinkInAttribute;
    BOOL bDescriptionInAttribute;
    WCHAR szTitleAttribute[101];
    WCHAR szLinkAttribute[101];
    WCHAR szDescriptionAttribute[101];
};

struct _GOCOMICS_PROFILE_DATA {
    WCHAR szURLPattern[2049];
    WCHAR szLinkPattern[2049];
    WCHAR szFileNamePattern[261];
    int iDays;
};

struct _PROFILE_DATA {
    HINSTANCE hInstance;  // set when the Profiles page creates the profile; nothing depends on it
    int iProfileType;     // PROFILE_TYPE_RSS or PROFILE_TYPE_GOCOMICS
    WCHAR szProfileTitle[500];
    WCHAR szBackgroundImage[PATH_BUFFER];
    WCHAR szIconMenu[PATH_BUFFER];
    void* lpProfileData;  // _RSS_PROFILE_DATA or _GOCOMICS_PROFILE_DATA, by type; owned
    // The strip last current ("A<i>-LastStrip") and the newest strip of the
    // list then ("A<i>-NewestStrip"), each by StripKey; empty when none. An
    // update makes the last one current again while the list holds it and
    // its newest strip is still the same.
    WCHAR szLastStrip[2049];
    WCHAR szNewestStrip[2049];
    // The newest strip of the list when the strip window last showed it
    // ("A<i>-LastSeen"), by StripKey; empty when none was ever seen. While
    // the list's newest strip is another, the icon shows the new-strip badge.
    WCHAR szLastSeen[2049];
};

// Frees a profile and its type-specific part.
void DeleteProfile(_PROFILE_DATA* lpProfile);

}  // namespace zandelle
