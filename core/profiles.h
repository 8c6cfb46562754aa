// Profiles in the INI group ("A<i>-..." keys), the default profile of a new
// docklet, and the backup file that carries every setting.
#pragma once

#include "core/docklet_state.h"

namespace zandelle {

// Hosts of the default sources, each in one place.
#define ZD_FEED_PROXY_HOST u"feeds.feedburner.com"
#define ZD_GOCOMICS_WEB_HOST u"www.gocomics.com"
#define ZD_GOCOMICS_IMAGE_HOST u"images.ucomics.com"

constexpr const char16_t* DEFAULT_RSS_FEED = u"http://" ZD_FEED_PROXY_HOST u"/QuillbyDailyStrip";
constexpr const char16_t* DEFAULT_REGEX_IMAGE_URL =
    u"\\b(https?|ftp)://([-a-zA-Z0-9.]+)(/[-a-zA-Z0-9+&@#/%=~_|!:,.;]*)?(gif|png|jpg)";
constexpr const char16_t* DEFAULT_REGEX_IMAGE_FILE_NAME = u"[\\w_.-]*?(?=\\?)|[\\w_.-]*$";
constexpr const char16_t* DEFAULT_URL_PATTERN =
    u"http://" ZD_GOCOMICS_IMAGE_HOST u"/comics/<comic_strip>/$[yyyy]/<comic_strip>$[yy]$[mm]$[dd].gif";
constexpr const char16_t* DEFAULT_LINK_PATTERN = u"http://" ZD_GOCOMICS_WEB_HOST u"/<comic_strip>/$[yyyy]/$[mm]/$[dd]/";
constexpr const char16_t* DEFAULT_FILE_NAME_PATTERN = u"<comic_strip>$[yy]$[mm]$[dd].gif";
constexpr const char16_t* DEFAULT_PROFILE_TITLE = u"Quillby Daily Strip";
constexpr const char16_t* NEW_PROFILE_TITLE = u"New RSS Feed Profile";
constexpr const char16_t* DEFAULT_BACKGROUND_IMAGE = u"background.png";
constexpr const char16_t* DEFAULT_ICON_MENU = u"menu.png";

// The group of the backup file, and the name the Profiles page proposes.
constexpr const char16_t* BACKUP_GROUP = u"ZandelleDocklet";
constexpr const char16_t* BACKUP_FILE_NAME = u"ZandelleProfiles.ini";

// More profiles than this in a file are not read: a damaged count must not
// keep the dock busy for hours.
constexpr int MAX_PROFILES = 10000;

// A new RSS profile with the defaults of a new docklet's one profile.
_PROFILE_DATA* CreateDefaultProfile();

// The current profile, or null when iCurrentProfile names none the list
// holds (-1, out of range, an empty slot). Read on the UI thread, or under
// stripsLock elsewhere.
_PROFILE_DATA* CurrentProfile(_DOCKLET_STATE* lpData);

// Makes a pair of icon paths whole in place (ResolveImagePath against the
// images folder; the default file names for empty ones).
void ResolveIconPaths(_DOCKLET_STATE* lpData, WCHAR (&szBackgroundImage)[PATH_BUFFER], WCHAR (&szIconMenu)[PATH_BUFFER]);
// The dock icon shows this background image.
void SetDockIconImage(_DOCKLET_STATE* lpData, LPCWSTR szBackgroundImage);
// The context menu's strip icon is made anew from this file (the old bitmap
// deleted; null when the file cannot be loaded).
void RemakeMenuBitmap(_DOCKLET_STATE* lpData, LPCWSTR szIconMenu);

// Reads iProfiles profiles into the (empty) list. A profile of an unknown
// type is dropped and the rest renumbered; iProfiles and iCurrentProfile are
// left consistent with the list.
void LoadProfiles(_DOCKLET_STATE* lpData, LPCWSTR szGroup, LPCWSTR szFile);
void SaveProfiles(_DOCKLET_STATE* lpData, LPCWSTR szGroup, LPCWSTR szFile);

// "<root folder><relative folder without ./><name>", at most 260 characters.
void ProposeBackupFileName(_DOCKLET_STATE* lpData, LPCWSTR szDefaultFileName, WCHAR (&szFile)[261]);

// Asks for a file and writes every setting into it; FALSE when cancelled.
BOOL BackUpProfiles(_DOCKLET_STATE* lpData, HWND hwndOwner, LPCWSTR szDefaultFileName);
// Asks for a file and reloads every setting from it; FALSE when cancelled.
BOOL RestoreProfiles(_DOCKLET_STATE* lpData, HWND hwndOwner, LPCWSTR szDefaultFileName);
// The reload itself: stops the instance's threads, frees what they used, and
// loads every setting from the file's backup group. The settings sheet calls
// this on its working copy.
void ReloadSettingsFromBackup(_DOCKLET_STATE* lpData, LPCWSTR szFile);

}  // namespace zandelle
