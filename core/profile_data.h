// Profile records: one source of strips each, with its type-specific part.
#pragma once

#include "core/platform_api.h"

namespace zandelle {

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
    WCHAR szBackgroundImage[270];
    WCHAR szIconMenu[270];
    void* lpProfileData;  // _RSS_PROFILE_DATA or _GOCOMICS_PROFILE_DATA, by type; owned
};

// Frees a profile and its type-specific part.
void DeleteProfile(_PROFILE_DATA* lpProfile);

}  // namespace zandelle
