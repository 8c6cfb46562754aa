// The per-instance record the dock hands back to every entry point.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "core/dyn_array.h"
#include "core/platform_api.h"
#include "core/profile_data.h"
#include "retrieval/comic_data.h"
#include "retrieval/kept_strips.h"

namespace zandelle {

struct _FEED_REPORT;

struct _TEXT_STYLE {
    WCHAR szFontName[32];
    int iFontSize;
    COLORREF crFontColor;
    BYTE byFontAlpha;
    COLORREF crBackgroundColor;
    BYTE byBackgroundAlpha;
    BOOL bBackgroundFrame;
    BOOL bRoundedCorners;
};

// Display masks (iDockletData, iLabelData, iStripData).
constexpr int DISPLAY_NOTHING = 1;
constexpr int DISPLAY_DOCKLET_TITLE = 2;
constexpr int DISPLAY_STRIP_TITLE = 4;
constexpr int DISPLAY_STRIP_LINK = 8;
constexpr int DISPLAY_PROFILE_TITLE = 16;

// Why an update runs. An unattended one (start-up, the hourly timer, a
// restore from a backup file) shows no message box: its last message is
// kept in szLastUpdateFailure. One the user asked for ("Update Now", a
// profile picked in the menu, OK in the settings sheet) shows its boxes.
enum class UpdateReason { Unattended, Asked };

// The most strips the list holds: as many as the context menu can offer.
constexpr int MAX_STRIPS = 900;

struct _DOCKLET_STATE {
    HWND hwndDocklet;
    HINSTANCE hInstance;
    WCHAR szTitle[500];
    int iDockletData;
    int iLabelData;
    int iStripData;
    WCHAR szRssFeed[2049];
    WCHAR szItemElement[101];
    WCHAR szTitleElement[101];
    WCHAR szLinkElement[101];
    WCHAR szDescriptionElement[101];
    WCHAR szRegExImageURL[501];
    WCHAR szRegExImageFileName[501];
    AeDynArray<_COMIC_DATA> strips;
    int iCurrentStrip;
    int iProfiles;
    AeDynArray<_PROFILE_DATA> profiles;
    int iCurrentProfile;
    _TEXT_STYLE dockletStyle;
    _TEXT_STYLE stripStyle;
    WCHAR szImagesFolder[PATH_BUFFER];
    WCHAR szSkinFolder[PATH_BUFFER];
    WCHAR szBackgroundImage[PATH_BUFFER];
    WCHAR szIconMenu[PATH_BUFFER];
    WCHAR szLeftTopCorner[PATH_BUFFER];
    WCHAR szRightTopCorner[PATH_BUFFER];
    WCHAR szLeftBottomCorner[PATH_BUFFER];
    WCHAR szRightBottomCorner[PATH_BUFFER];
    WCHAR szBottomBorder[PATH_BUFFER];
    WCHAR szTopBorder[PATH_BUFFER];
    WCHAR szLeftBorder[PATH_BUFFER];
    WCHAR szRightBorder[PATH_BUFFER];
    WCHAR szNotFound[PATH_BUFFER];
    BOOL bAbsoluteDimensions;
    HBITMAP hbmpIconMenu;
    GpBitmap* pStripImage;
    GpBitmap* pLeftTopCorner;
    GpBitmap* pRightTopCorner;
    GpBitmap* pLeftBottomCorner;
    GpBitmap* pRightBottomCorner;
    GpBitmap* pTopBorder;
    GpBitmap* pBottomBorder;
    GpBitmap* pLeftBorder;
    GpBitmap* pRightBorder;
    GpBitmap* pNotFound;  // decoded from szNotFound when first needed
    GpBitmap* pStripComposite;
    POINT ptStripPos;
    BOOL bSavePos;
    std::atomic<BOOL> bRetrievingFeed;   // written by the update worker, read anywhere
    std::atomic<BOOL> bRetrievingStrip;  // written by the strip-window thread, read anywhere
    HANDLE hUpdateThread;
    HANDLE hStripThread;
    HWND hwndStrip;

    // Kept by this implementation beyond the fields above.
    // Raised while the instance stops its threads; the threads test it
    // between their steps and give up early.
    std::atomic<bool> bStopRequested;
    // The token of this instance's GDI+ start-up; 0 when it failed.
    UINT_PTR gdiplusToken;
    // What pStripComposite was framed for: the largest size it could take
    // and the device pixel ratio (ComposeStripPicture's sizeMax and fRatio).
    SIZE sizeStripMax;
    float fStripRatio;
    // Guards strips and iCurrentStrip: the update worker holds it while it
    // empties the list and while it appends a record (never across a
    // network request); readers on any thread hold it while they read.
    std::mutex stripsLock;
    // Held by a strip-window thread while it loads and composes the images,
    // so a second one (after a quick close and reopen) waits its turn and
    // the UI side never frees what is being drawn.
    std::mutex imagesLock;

    // Set only on the settings sheet's working copy, which shares its
    // profile records with the live instance. Records the copy takes out of
    // its list (Delete, a restore from a backup file) are kept here instead
    // of being freed, since the live list may still hold them; the sheet
    // frees what neither list holds when it ends.
    AeDynArray<_PROFILE_DATA>* pRetiredProfiles;
    // The instance the working copy was made from.
    _DOCKLET_STATE* lpLiveInstance;
    // The working copy was reloaded from a backup file: after OK the live
    // instance starts over with the file's profiles.
    BOOL bReloadedFromBackup;

    // Set only on the scratch instance of an editor's feed test: the
    // retrieval's messages and findings go there instead of to the user.
    _FEED_REPORT* lpFeedReport;

    // The strip (its StripKey) that pStripImage, pStripComposite and
    // stripFileBytes were prepared for; empty when nothing is. Guarded by
    // imagesLock.
    WCHAR szPictureStrip[2049];
    // That strip's picture as it was downloaded, the file's own bytes (empty
    // for the not-found picture): Copy Image and Save Image As use them. It
    // is held only while that strip is the one prepared, and let go with
    // its pictures when another strip is. Guarded by imagesLock.
    std::string stripFileBytes;
    // When the update built the list (seconds since 1970): a dated
    // profile's strip k is of the day k days before that.
    std::atomic<std::int64_t> iListTime;
    // Strip-window threads that have not ended yet; the last one to end
    // clears bRetrievingStrip.
    std::atomic<int> iStripThreads;
    // Why the running (or last) update worker runs. Written on the UI thread
    // only: by StartUpdate before the worker starts, and raised to Asked
    // when the user asks for an update while an unattended one runs; read
    // on the UI thread where a message would be shown, so the choice
    // between a box and the note below leaves no gap.
    std::atomic<UpdateReason> updateReason;
    // The message (both its lines) an unattended update failed with last,
    // for a later status display; cleared by an update that fills the list.
    // Guarded by stripsLock.
    std::u16string szLastUpdateFailure;
    // The kept folder key (KeptProfileKey) of the profile the strip list was
    // made for; empty while the list is nobody's. Guarded by stripsLock.
    std::u16string szKeptKey;
    // The new list an update worker fills while it runs, so the one shown
    // stays until the new one is complete; null between updates. Guarded by
    // stripsLock.
    AeDynArray<_COMIC_DATA>* pRetrievedStrips;
    // The validators of the feed answer the shown list was made from (kept
    // with it), for the next conditional request. Guarded by stripsLock.
    std::string szListETag;
    std::string szListLastModified;
    // The health of each profile, by kept folder key, as far as it is known
    // (read from the kept folder the first time). Guarded by stripsLock.
    std::map<std::u16string, PROFILE_HEALTH> health;
    // What the hourly period's jitter is drawn from; seeded per instance.
    std::uint64_t uJitterState;
    // Held while the dock icon's label and overlay are made (on any
    // thread) and while OK in the settings sheet writes what they read.
    // LockInstanceDisplay takes it.
    std::mutex displayLock;
    // "NotifyNewStrips": a desktop notification tells of a strip newer than
    // the last one seen.
    BOOL bNotifyNewStrips;
};

// Window timer of the hourly update on the dock window.
constexpr UINT_PTR UPDATE_TIMER_ID = 123239;
constexpr UINT UPDATE_TIMER_PERIOD = 3600000;
// A one-shot timer on the dock window: an update made another strip
// current, which an open strip window is to show.
constexpr UINT_PTR STRIP_CHANGED_TIMER_ID = 123240;

// What the entry points of the same names hand over to (OnCreate,
// OnDestroy, OnGetInformation, OnExportFiles, OnProcessMessage).
// A new instance with the group's settings (the built-in ones for a null
// file), its strip window class registered and its first update started;
// null, with the user told, when memory runs out.
_DOCKLET_STATE* CreateInstance(HWND hwndDocklet, HINSTANCE hInstance, const char* szIni, const char* szIniGroup);
// Closes the strip window, ends the instance's threads and frees it.
void DestroyInstance(_DOCKLET_STATE* lpData, HWND hwndDocklet);
void GetDockletInformation(char* szName, char* szAuthor, int* iVersion, char* szNotes);
// The one file an export names (iteration 0): the images folder, relative
// to the dock's root.
BOOL NameExportedFiles(_DOCKLET_STATE* lpData, char* szFileRelativeOut, int iteration);
// A message of the dock window: the hourly timer starts an update.
void HandleDockMessage(_DOCKLET_STATE* lpData, UINT uMsg, WPARAM wParam);

constexpr int MAX_CLASS_NAME = 100;

// "ComicStrip" and the dock window's handle in decimal.
void BuildStripClassName(WCHAR (&szClassName)[MAX_CLASS_NAME], HWND hwndDocklet);

ATOM RegisterStripWindowClass(HINSTANCE hInstance, LPCWSTR szClassName);

// Shows "<call> failed with error <code>: <system text>" for the calling
// thread's last error.
void ReportLastError(LPCWSTR szFunction);

// Raises the stop flag and waits (serving the UI thread's queue) until the
// strip-window thread and the update worker have finished; closes and clears
// both handles. The flag stays raised: the caller lowers it if the instance
// lives on.
void StopInstanceThreads(_DOCKLET_STATE* lpData);

// Takes imagesLock on the UI thread without blocking it: a strip thread
// holding the lock may be waiting for a window call that only the UI thread
// serves, so the wait serves those calls meanwhile.
std::unique_lock<std::mutex> LockInstanceImages(_DOCKLET_STATE* lpData);
// Takes displayLock: on the UI thread without blocking it (a worker holding
// the lock may be waiting for a host function the UI thread serves), on
// any other thread by waiting.
std::unique_lock<std::mutex> LockInstanceDisplay(_DOCKLET_STATE* lpData);

// Empties the lists, deleting every record (the strip list under its lock).
// A working copy's profile records are retired instead (pRetiredProfiles).
void FreeProfiles(_DOCKLET_STATE* lpData);
void FreeStrips(_DOCKLET_STATE* lpData);
// Deletes a list's records and empties it (the caller holds its lock, if
// it has one).
void FreeStripList(AeDynArray<_COMIC_DATA>& list);
// Appends a strip record under the lock to the list a retrieval fills (the
// update worker's new list while it runs, else the strip list); that list
// then owns it. When the list cannot grow the record is deleted and false
// returned.
bool AppendStrip(_DOCKLET_STATE* lpData, _COMIC_DATA* lpStrip);
// Empties the list a retrieval fills, deleting its records: a failed
// retrieval leaves nothing of its own behind.
void FreeRetrievedStrips(_DOCKLET_STATE* lpData);
// Whether the instance is one CreateInstance made and DestroyInstance has
// not freed yet. UI thread (a later callback, e.g. a notification's, asks
// before it touches the instance).
bool InstanceAlive(const _DOCKLET_STATE* lpData);
// Copies the current strip, read under the lock (the update worker may be
// refilling the list on another thread); false when no strip is current.
bool CopyCurrentStrip(_DOCKLET_STATE* lpData, _COMIC_DATA* lpStrip);
// Makes strip k the current one, under the lock, and notes it as the
// current profile's last strip; copies it when lpStrip is given. False when
// the list holds no strip k or it is current already.
bool MakeStripCurrent(_DOCKLET_STATE* lpData, int k, _COMIC_DATA* lpStrip);
// Whether the current profile's list has a newest strip the strip window
// has not shown yet (a list seen for the first time has one): the icon's
// new-strip badge. Read under the lock.
bool NewestStripUnseen(_DOCKLET_STATE* lpData);
// Notes the strip the strip window shows as seen, when it is the newest of
// the list (the current profile's "A<i>-LastSeen"); true when that cleared
// the badge.
bool NoteStripSeen(_DOCKLET_STATE* lpData, const _COMIC_DATA& shown);

}  // namespace zandelle
