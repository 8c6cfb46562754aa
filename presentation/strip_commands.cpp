/*
 * Carries out what a person does in the strip window: keys, wheel turns and menu choices end in a
 * few shared actions that step through the strips, copy the picture or its link, or save the
 * picture to a file. The strip list and the current index are read here under stripsLock, the
 * downloaded picture under imagesLock. The latter is only ever tried, so the window does not wait
 * while another thread holds the pictures; the action then finds no picture. Copying and saving
 * also check that the picture held belongs to the current strip, since the two can change at
 * different times. Questions and error boxes come up with neither lock held.
 */
#include "presentation/strip_commands.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string_view>

#include "core/profiles.h"
#include "presentation/strip_window.h"
#include "retrieval/strip_download.h"

namespace zandelle {

namespace {

constexpr const char16_t* CAPTION = u"Zandelle Docklet";

// The current strip, and whether the pictures held are its own. Under
// imagesLock.
bool PictureIsCurrent(_DOCKLET_STATE* lpData, _COMIC_DATA* lpStrip) {
    // An empty szPictureStrip means no strip's picture is held; without that test it would match a
    // strip whose own key is empty. lpStrip may be filled even when the answer is false, so
    // callers use it only after true.
    return CopyCurrentStrip(lpData, lpStrip) && lpData->szPictureStrip[0] != 0 &&
           lstrcmpW(StripKey(*lpStrip), lpData->szPictureStrip) == 0;
}

// The downloaded picture of the current strip is there to copy or save.
// While a strip thread prepares one, nothing is yet.
bool HavePicture(_DOCKLET_STATE* lpData) {
    // std::mutex is not recursive, so a caller must not hold imagesLock already. The answer is a
    // snapshot, as the lock is gone on return; the copy and save commands therefore repeat these
    // tests under a lock they keep while they use the bytes.
    std::unique_lock<std::mutex> images(lpData->imagesLock, std::try_to_lock);
    _COMIC_DATA strip;
    return images.owns_lock() && !lpData->stripFileBytes.empty() && PictureIsCurrent(lpData, &strip);
}

// Blocks until the box is dismissed, so callers let go of the clipboard and of imagesLock first.
void Tell(HWND hwnd, const std::u16string& text) { MessageBoxW(hwnd, text.c_str(), CAPTION, MB_OK | MB_ICONERROR); }

// Hands one format's data to the clipboard; the memory is the clipboard's
// afterwards, or freed here.
BOOL PutOnClipboard(HWND hwnd, UINT uFormat, HGLOBAL hData) {
    // Every path settles who owns hData, so a caller must not free or use it after this call,
    // whatever it returns.
    if (!OpenClipboard(hwnd)) {
        GlobalFree(hData);
        Tell(hwnd, u"The clipboard is in use by another program, so nothing was copied.\n\n"
                   u"Copy again in a moment.");
        return FALSE;
    }
    // Emptying does more than drop the old content: it makes hwnd the clipboard's owner, which has
    // to come before SetClipboardData.
    EmptyClipboard();
    const bool taken = SetClipboardData(uFormat, hData) != nullptr;
    // Closed before any message: while the box waited, no other program could open the clipboard.
    CloseClipboard();
    if (!taken) {
        GlobalFree(hData);
        Tell(hwnd, u"The clipboard did not take what was copied.\n\nCopy again in a moment.");
        return FALSE;
    }
    return TRUE;
}

// The clipboard wants movable memory, hence GMEM_MOVEABLE and the lock around the copy. The caller
// owns the block until it passes it to PutOnClipboard; null means there was no memory.
HGLOBAL CopyToGlobal(const void* pData, std::size_t size) {
    HGLOBAL hData = GlobalAlloc(GMEM_MOVEABLE, size);
    if (hData == nullptr) return nullptr;
    void* p = GlobalLock(hData);
    if (p != nullptr && size > 0) std::memcpy(p, pData, size);
    GlobalUnlock(hData);
    return hData;
}

// Bytes one UTF-16 unit takes in UTF-8. Each half of a surrogate pair counts 2, so a plain sum
// over the units gives the pair its right 4: "é" is 2, "€" is 3, an emoji 2 + 2.
std::size_t Utf8Length(char16_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : (c >= 0xD800 && c <= 0xDFFF) ? 2 : 3; }

// A title as a file name's beginning: '/' (which would name a folder) and
// control characters become '-', the blanks around it go, and it keeps to
// iBytes bytes of UTF-8, cut between characters.
std::u16string SafeFileTitle(std::u16string_view title, std::size_t iBytes) {
    std::u16string safe;
    for (char16_t c : title) {
        const bool control = c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
        safe += (control || c == u'/') ? u'-' : c;
    }
    // The no-break space counts as a blank too. A title of nothing but blanks gives an empty
    // result, which ProposeName takes as the sign to try its next choice.
    const std::size_t first = safe.find_first_not_of(u" \u00A0");
    if (first == std::u16string::npos) return {};
    safe = safe.substr(first, safe.find_last_not_of(u" \u00A0") - first + 1);
    std::size_t used = 0, keep = 0;
    while (keep < safe.size()) {
        // A surrogate pair is kept or dropped as one, since half of it is no character. With 5
        // bytes allowed, "ab" and two emoji keep "ab" only: 2 + 4 is already over 5.
        const bool pair = safe[keep] >= 0xD800 && safe[keep] <= 0xDBFF && keep + 1 < safe.size() &&
                          safe[keep + 1] >= 0xDC00 && safe[keep + 1] <= 0xDFFF;
        const std::size_t bytes = pair ? 4 : Utf8Length(safe[keep]);
        if (used + bytes > iBytes) break;
        used += bytes;
        keep += pair ? 2 : 1;
    }
    safe.resize(keep);
    // The cut may have fallen just after a word, leaving a blank at the end that was inside the
    // title before.
    const std::size_t last = safe.find_last_not_of(u" \u00A0");
    safe.resize(last == std::u16string::npos ? 0 : last + 1);
    return safe;
}

// The extension of the download file's name, when it has a short one of
// letters and digits: the format of a picture whose bytes tell none.
std::u16string NameExtension(LPCWSTR szFileName) {
    const std::u16string_view name = WideView(szFileName);
    const std::size_t dot = name.rfind(u'.');
    // Refuses a name without a dot, one whose only dot comes first (".png"), and more than 5
    // characters after the last dot. "strip.JPEG" gives "jpeg"; "strip.jpg?w=900" gives nothing,
    // its tail being 9 long.
    if (dot == std::u16string_view::npos || dot == 0 || name.size() - dot - 1 > 5) return {};
    std::u16string extension;
    for (char16_t c : name.substr(dot + 1)) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))) return {};
        extension += (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
    }
    return extension;
}

// The bytes decide before the name does: a file named "a.gif" whose bytes are recognised as PNG
// gets the PNG extension. Empty when neither tells.
std::u16string ExtensionOf(std::string_view bytes, const _COMIC_DATA& strip) {
    if (LPCWSTR szExtension = PictureFileExtension(bytes)) return std::u16string(WideView(szExtension));
    return NameExtension(strip.szImageFileName);
}

// Builds "title date.extension". Empty when there is no current strip. Takes stripsLock itself, so
// the caller must not hold it.
std::u16string ProposeName(_DOCKLET_STATE* lpData, const std::u16string& extension) {
    int k = -1, iType = 0;
    WCHAR szTitle[500] = {0};
    {
        std::lock_guard<std::mutex> lock(lpData->stripsLock);
        k = lpData->iCurrentStrip;
        if (k < 0 || k >= static_cast<int>(lpData->strips.Count()) || lpData->strips.Item(k) == nullptr) return {};
        if (const _PROFILE_DATA* lpProfile = CurrentProfile(lpData)) {
            lstrcpynW(szTitle, lpProfile->szProfileTitle, 500);
            iType = lpProfile->iProfileType;
        }
    }
    // A dated profile's strips are one a day, from the day the list was
    // made back; a feed's strip has no date of its own here.
    std::int64_t when = GetCurrentTime64();
    // Index 0 is the newest strip, so k strips back is k days back: with k = 3, three times 86400
    // seconds come off the list's time. Without a list time, today's date stands.
    if (iType == PROFILE_TYPE_GOCOMICS && lpData->iListTime != 0)
        when = lpData->iListTime - static_cast<std::int64_t>(k) * 86400;
    std::tm day{};
    WCHAR szDate[16] = {0};
    if (LocalTimeOf(when, &day))
        StringCchPrintfW(szDate, 16, u"%04d-%02d-%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    std::u16string tail = szDate[0] != 0 ? u" " + std::u16string(szDate) : u"";
    if (!extension.empty()) tail += u"." + extension;
    // The tail is measured first and the title gets what is left of 255 bytes, a usual limit for
    // one file name, so a long title never costs the date or the extension. " 2024-05-17.png"
    // takes 15 bytes and leaves 240.
    std::size_t tailBytes = 0;
    for (char16_t c : tail) tailBytes += Utf8Length(c);
    std::u16string title = SafeFileTitle(WideView(szTitle), 255 - tailBytes);
    if (title.empty()) title = SafeFileTitle(WideView(lpData->szTitle), 255 - tailBytes);
    if (title.empty()) title = u"Comic strip";
    return title + tail;
}

// Why a file could not be written, and what to do, in words.
std::u16string WriteFailure(DWORD dwError) {
    switch (dwError) {
    case ERROR_PATH_NOT_FOUND:
        return u"The folder does not exist. Choose a folder that exists, or make this one first, and save again.";
    case ERROR_ACCESS_DENIED:
        return u"You may not write there: the folder or the file belongs to someone else, is protected, or is a "
               u"folder. Choose a folder of your own and save again.";
    case ERROR_DISK_FULL:
        return u"The disk is full. Make room on it, or choose another disk, and save again.";
    default: {
        LPWSTR lpSystemText = nullptr;
        // Inserts are ignored because none are passed here; a system text with placeholders would
        // otherwise look for arguments. The system allocates the buffer, which LocalFree releases.
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, dwError, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                       reinterpret_cast<LPWSTR>(&lpSystemText), 0, nullptr);
        std::u16string text = lpSystemText != nullptr ? std::u16string(WideView(lpSystemText)) : u"";
        LocalFree(lpSystemText);
        while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' ')) text.pop_back();
        // System texts tend to end in a line break, and not always in a full stop. Both are evened
        // out so that the advice can follow as a sentence of its own.
        if (!text.empty() && text.back() != u'.') text += u'.';
        return (text.empty() ? u"The file could not be written." : text) + u" Choose another place and save again.";
    }
    }
}

// Writes the bytes into a new file of that name; 0, or the error.
DWORD WriteWholeFile(LPCWSTR szPath, const std::string& bytes) {
    // CREATE_ALWAYS empties a file that is already there, so the question about overwriting has to
    // be asked before this call; SaveStripImageAs leaves it to the dialog.
    HANDLE hFile = CreateFileW(szPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return GetLastError();
    DWORD dwWritten = 0;
    const bool written =
        WriteFile(hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &dwWritten, nullptr) && dwWritten == bytes.size();
    DWORD dwError = written ? 0 : GetLastError();
    // Closing counts as part of writing, since an error may show only then. An earlier error is
    // kept, being nearer the cause.
    if (!CloseFile(hFile) && dwError == 0) dwError = GetLastError();
    // Half a picture is of no use to anyone.
    if (dwError != 0) DeleteFileW(szPath);
    // A write that came up short without an error code is reported as a full disk.
    return dwError == 0 && !written ? ERROR_DISK_FULL : dwError;
}

}  // namespace

// Combinations with Alt are left alone. Ctrl+C copies the picture and Ctrl+Shift+C the link;
// letter keys have the code of their capital whether Shift is down or not. Left goes to the older
// strip, which is the higher index.
void StripWindowKey(_DOCKLET_STATE* lpData, HWND hwnd, int iVirtualKey) {
    const bool control = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    if (GetKeyState(VK_MENU) < 0) return;
    if (!control && !shift) {
        // Closed after the key's own handling, with the fade the icon's
        // click has.
        if (iVirtualKey == VK_ESCAPE) PostMessageW(hwnd, WM_CLOSE, 0, 0);
        else if (iVirtualKey == VK_LEFT) StepStrip(lpData, 1);
        else if (iVirtualKey == VK_RIGHT) StepStrip(lpData, -1);
        return;
    }
    if (control && iVirtualKey == 'C') {
        if (shift) CopyStripLink(lpData, hwnd);
        else CopyStripImage(lpData, hwnd);
    } else if (control && !shift && iVirtualKey == 'S') {
        SaveStripImageAs(lpData, hwnd);
    }
}

// Fine wheels and touchpads send parts of a notch (120), so the rest is kept as a window property
// between messages. Deltas of 50 and 80 make 130: one step, with 10 left over. Division rounds
// towards zero, so a negative rest works the same way. An absent property reads as 0.
void StripWindowWheel(_DOCKLET_STATE* lpData, HWND hwnd, int iDelta) {
    int iRest = static_cast<int>(reinterpret_cast<std::intptr_t>(GetPropW(hwnd, u"wheelRest"))) + iDelta;
    const int iNotches = iRest / WHEEL_DELTA;
    iRest -= iNotches * WHEEL_DELTA;
    SetPropW(hwnd, u"wheelRest", reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(iRest)));
    // Down, towards the person, goes back in time.
    if (iNotches != 0) StepStrip(lpData, -iNotches);
}

// Moves n strips back in time, or forward when n is negative, stopping at the ends: from index 2,
// n = -5 shows index 0. FALSE also when already at that end, so nothing is shown again. The lock
// is released before the strip is shown.
BOOL StepStrip(_DOCKLET_STATE* lpData, int n) {
    // The list is being filled anew.
    if (lpData->bRetrievingFeed) return FALSE;
    int k = -1, iCount = 0;
    {
        std::lock_guard<std::mutex> lock(lpData->stripsLock);
        k = lpData->iCurrentStrip;
        iCount = static_cast<int>(lpData->strips.Count());
    }
    if (k < 0 || iCount == 0) return FALSE;
    const int iTarget = std::clamp(k + n, 0, iCount - 1);
    if (iTarget == k) return FALSE;
    return ShowStripInWindow(lpData, iTarget);
}

// Greys what cannot be done at this moment. That is a snapshot, as the strip may change while the
// menu is open, so the commands check again when they run. The caller destroys the menu.
HMENU BuildStripWindowMenu(_DOCKLET_STATE* lpData) {
    _COMIC_DATA strip{};
    int k = -1, iCount = 0;
    {
        std::lock_guard<std::mutex> lock(lpData->stripsLock);
        k = lpData->iCurrentStrip;
        iCount = static_cast<int>(lpData->strips.Count());
        // From here on k = -1 stands for no usable strip, which greys the page, link and both step
        // entries at once.
        if (k >= 0 && k < iCount && lpData->strips.Item(k) != nullptr) strip = *lpData->strips.Item(k);
        else k = -1;
    }
    const bool listBusy = lpData->bRetrievingFeed;
    const UINT picture = HavePicture(lpData) ? 0 : MF_GRAYED;
    auto grey = [](bool can) { return can ? MF_STRING : MF_STRING | MF_GRAYED; };
    HMENU hMenu = CreatePopupMenu();
    AppendMenuW(hMenu, grey(k >= 0 && strip.szComicLink[0] != 0), IDM_STRIP_OPEN_PAGE, u"Open Strip Page");
    AppendMenuW(hMenu, MF_STRING | picture, IDM_STRIP_COPY_IMAGE, u"Copy Image");
    AppendMenuW(hMenu, grey(k >= 0 && StripKey(strip)[0] != 0), IDM_STRIP_COPY_LINK, u"Copy Link");
    AppendMenuW(hMenu, MF_STRING | picture, IDM_STRIP_SAVE_AS, u"Save Image As...");
    AppendMenuW(hMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(hMenu, grey(!listBusy && k >= 0 && k + 1 < iCount), IDM_STRIP_PREVIOUS, u"Previous Strip");
    AppendMenuW(hMenu, grey(!listBusy && k > 0), IDM_STRIP_NEXT, u"Next Strip");
    AppendMenuW(hMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(hMenu, MF_STRING, IDM_STRIP_CLOSE, u"Close");
    return hMenu;
}

void DispatchStripWindowCommand(_DOCKLET_STATE* lpData, HWND hwnd, int iCommand) {
    switch (iCommand) {
    case IDM_STRIP_OPEN_PAGE: {
        _COMIC_DATA strip;
        if (CopyCurrentStrip(lpData, &strip) && strip.szComicLink[0] != 0)
            ShellExecuteW(hwnd, nullptr, strip.szComicLink, nullptr, nullptr, SW_SHOW);
        break;
    }
    case IDM_STRIP_COPY_IMAGE: CopyStripImage(lpData, hwnd); break;
    case IDM_STRIP_COPY_LINK: CopyStripLink(lpData, hwnd); break;
    case IDM_STRIP_SAVE_AS: SaveStripImageAs(lpData, hwnd); break;
    case IDM_STRIP_PREVIOUS: StepStrip(lpData, 1); break;
    case IDM_STRIP_NEXT: StepStrip(lpData, -1); break;
    case IDM_STRIP_CLOSE: PostMessageW(hwnd, WM_CLOSE, 0, 0); break;
    default: break;
    }
}

void ShowStripWindowMenu(_DOCKLET_STATE* lpData, HWND hwnd, LPARAM lParam) {
    // The macros keep the sign: on a screen to the left of or above the main one, coordinates are
    // negative.
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (lParam == -1) {
        // From the keyboard: at the window's corner, where the picture begins.
        RECT rc{};
        GetWindowRect(hwnd, &rc);
        pt = POINT{rc.left + 16, rc.top + 16};
    }
    HMENU hMenu = BuildStripWindowMenu(lpData);
    // TPM_RETURNCMD makes the call wait and return the chosen command instead of posting it; 0
    // means the menu was dismissed.
    const int iCommand = TrackPopupMenu(hMenu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, pt.x, pt.y, 0, hwnd,
                                        nullptr);
    DestroyMenu(hMenu);
    DispatchStripWindowCommand(lpData, hwnd, iCommand);
}

// FALSE without a word when no picture of the current strip can be had; failures after that are
// told to the person. The bytes are copied under the lock, and the clipboard is touched only after
// it is released.
BOOL CopyStripImage(_DOCKLET_STATE* lpData, HWND hwnd) {
    HGLOBAL hData = nullptr;
    LPCWSTR szType = nullptr;
    {
        std::unique_lock<std::mutex> images(lpData->imagesLock, std::try_to_lock);
        _COMIC_DATA strip;
        if (!images.owns_lock() || lpData->stripFileBytes.empty() || !PictureIsCurrent(lpData, &strip)) return FALSE;
        const std::string& bytes = lpData->stripFileBytes;
        // The file's own bytes under their media type: whoever pastes gets
        // the picture as the site made it, in full.
        szType = PictureMediaType(bytes);
        hData = CopyToGlobal(bytes.data(), bytes.size());
    }
    if (hData == nullptr) {
        Tell(hwnd, u"There is not enough memory to copy the picture.\n\nClose other programs and copy again.");
        return FALSE;
    }
    return PutOnClipboard(hwnd, RegisterClipboardFormatW(szType != nullptr ? szType : u"image/x-unknown"), hData);
}

BOOL CopyStripLink(_DOCKLET_STATE* lpData, HWND hwnd) {
    _COMIC_DATA strip;
    if (!CopyCurrentStrip(lpData, &strip) || StripKey(strip)[0] == 0) return FALSE;
    const std::u16string_view link = WideView(StripKey(strip));
    // The size takes in the closing null, which CF_UNICODETEXT needs to find the end: a link of 3
    // characters takes 8 bytes.
    HGLOBAL hData = CopyToGlobal(link.data(), (link.size() + 1) * sizeof(char16_t));
    if (hData == nullptr) return FALSE;
    return PutOnClipboard(hwnd, CF_UNICODETEXT, hData);
}

std::u16string ProposeStripFileName(_DOCKLET_STATE* lpData) {
    _COMIC_DATA strip;
    if (!CopyCurrentStrip(lpData, &strip)) return {};
    std::u16string extension;
    {
        std::unique_lock<std::mutex> images(lpData->imagesLock, std::try_to_lock);
        _COMIC_DATA held;
        // A name can be proposed before the picture is there: the extension then comes from the
        // strip's file name alone.
        if (images.owns_lock() && PictureIsCurrent(lpData, &held)) extension = ExtensionOf(lpData->stripFileBytes, held);
        else extension = NameExtension(strip.szImageFileName);
    }
    return ProposeName(lpData, extension);
}

// Works in two rounds: the first notes which strip is to be saved and its format, the second takes
// the lock again after the dialog and writes. Holding imagesLock across the dialog would keep it
// for as long as the person thinks.
BOOL SaveStripImageAs(_DOCKLET_STATE* lpData, HWND hwnd) {
    _COMIC_DATA strip;
    std::u16string extension;
    {
        std::unique_lock<std::mutex> images(lpData->imagesLock, std::try_to_lock);
        if (!images.owns_lock() || lpData->stripFileBytes.empty() || !PictureIsCurrent(lpData, &strip)) return FALSE;
        extension = ExtensionOf(lpData->stripFileBytes, strip);
    }
    const std::u16string name = ProposeName(lpData, extension);
    WCHAR szFolder[MAX_PATH] = {0};
    if (SHGetFolderPathW(nullptr, CSIDL_MYPICTURES, nullptr, SHGFP_TYPE_CURRENT, szFolder) != S_OK) szFolder[0] = 0;
    const std::u16string proposed = szFolder[0] != 0 ? std::u16string(WideView(szFolder)) + u"/" + name : name;
    WCHAR szFile[4096];
    lstrcpynW(szFile, proposed.c_str(), 4096);

    // "PNG picture (*.png)", then every file.
    std::u16string upper = extension;
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    // Pairs of label and pattern, each closed by a null and the list by one more. The nulls are
    // added as single characters, because a literal added as a string would end at its first null.
    // For "png" the first pair is "PNG picture (*.png)" and "*.png".
    std::u16string filter;
    if (!extension.empty()) {
        filter += upper + u" picture (*." + extension + u")";
        filter += u'\0';
        filter += u"*." + extension;
        filter += u'\0';
    }
    filter += u"All files (*)";
    filter += u'\0';
    filter += u"*";
    filter += u'\0';
    filter += u'\0';

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = hwnd;
    ofn.lpstrFilter = filter.c_str();
    // Counted from 1: the picture's own format when it is known, otherwise all files.
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = szFile;
    ofn.nMaxFile = 4096;
    ofn.lpstrTitle = u"Save Image As";
    ofn.Flags = OFN_OVERWRITEPROMPT;
    // Added by the dialog when the person types a name without an extension.
    ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    // Cancelling ends here, so nothing is said.
    if (!GetSaveFileNameW(&ofn)) return FALSE;

    DWORD dwError = 0;
    {
        std::unique_lock<std::mutex> images(lpData->imagesLock, std::try_to_lock);
        _COMIC_DATA now;
        // An update may have made another strip current while the dialog
        // was open, and its picture is another.
        if (!images.owns_lock() || lpData->stripFileBytes.empty() || !PictureIsCurrent(lpData, &now) ||
            lstrcmpW(StripKey(now), StripKey(strip)) != 0) {
            images.unlock();
            Tell(hwnd, u"The strip changed while you chose where to save it, so nothing was saved.\n\n"
                       u"Save the strip that is shown now again, if you want it.");
            return FALSE;
        }
        // Written under the lock, so the bytes cannot be exchanged for another strip's halfway
        // through the file.
        dwError = WriteWholeFile(szFile, lpData->stripFileBytes);
    }
    if (dwError != 0) {
        Tell(hwnd, u"The picture could not be saved as\n" + std::u16string(WideView(szFile)) + u"\n\n" +
                       WriteFailure(dwError));
        return FALSE;
    }
    return TRUE;
}

}  // namespace zandelle
