#include "presentation/strip_window.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "core/docklet_state.h"
#include "presentation/docklet_display.h"
#include "presentation/strip_commands.h"
#include "presentation/strip_composition.h"
#include "retrieval/strip_download.h"

namespace zandelle {

namespace {

// One drag at a time, for every strip window of the process.
struct DRAG_STATE {
    bool bDragging;
    bool bMoved;
    POINT ptPressed;
};
DRAG_STATE g_drag{};

POINT ClientPoint(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

_DOCKLET_STATE* InstanceOf(HWND hwnd) { return static_cast<_DOCKLET_STATE*>(static_cast<void*>(GetPropW(hwnd, u"lpData"))); }

// What a strip-window thread needs: the instance and the window it was
// started for. A thread never acts on another thread's window. In place:
// the window shows a strip already, and takes the new picture as it is.
struct STRIP_THREAD_DATA {
    _DOCKLET_STATE* lpData;
    HWND hwnd;
    bool bInPlace;
};

// The tooltip window that shows the strip's hover text over its window.
HWND TipOf(HWND hwnd) { return static_cast<HWND>(static_cast<void*>(GetPropW(hwnd, u"hwndTip"))); }

// The tool that is the whole window, with its text.
TOOLINFOW WindowTool(HWND hwnd, LPWSTR szText) {
    TOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = hwnd;
    ti.uId = reinterpret_cast<UINT_PTR>(hwnd);
    ti.lpszText = szText;
    return ti;
}

void CreateStripTip(HWND hwnd, HINSTANCE hInstance) {
    INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    HWND hwndTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd, nullptr,
                                   hInstance, nullptr);
    // Without one the strip shows no hover text, and nothing else is amiss.
    if (hwndTip == nullptr) return;
    WCHAR szNone[1] = {0};
    TOOLINFOW ti = WindowTool(hwnd, szNone);
    SendMessageW(hwndTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    SetPropW(hwnd, u"hwndTip", static_cast<HANDLE>(static_cast<void*>(hwndTip)));
}

// The hover text of the strip the window shows.
void SetStripTip(HWND hwnd, LPCWSTR szText) {
    HWND hwndTip = TipOf(hwnd);
    if (hwndTip == nullptr) return;
    WCHAR szTip[1025];
    lstrcpynW(szTip, szText, 1025);
    TOOLINFOW ti = WindowTool(hwnd, szTip);
    SendMessageW(hwndTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
}

// Starts a strip-window thread for the window. A thread of an earlier one
// may still be preparing it: its handle is let go (the thread stays tracked
// by its owner, and a stop waits for it), and the threads take their turns
// at the pictures.
void StartStripThread(_DOCKLET_STATE* lpData, HWND hwnd, bool bInPlace) {
    if (lpData->hStripThread != nullptr) CloseHandle(lpData->hStripThread);
    lpData->hStripThread = nullptr;
    auto* lpThreadData = new STRIP_THREAD_DATA{lpData, hwnd, bInPlace};
    lpData->hStripThread = CreateOwnedThread(lpData, StripWindowThread, lpThreadData, nullptr);
    if (lpData->hStripThread == nullptr) delete lpThreadData;
}

// Whether the pictures held are those of the strip current now.
bool PicturesAreCurrent(_DOCKLET_STATE* lpData, _COMIC_DATA* lpStrip) {
    return CopyCurrentStrip(lpData, lpStrip) && lstrcmpW(StripKey(*lpStrip), lpData->szPictureStrip) == 0;
}

// How many of the picture's pixels make one of the window's: its
// resolution over 96 dots per inch (ComposeStripPicture sets it).
float PictureRatio(GpBitmap* pPicture) {
    float fDpi = 96.0f;
    GdipGetImageHorizontalResolution(AsImage(pPicture), &fDpi);
    return fDpi > 0 ? fDpi / 96.0f : 1.0f;
}

// The window's size for a picture of that many device pixels: the screen's
// logical pixels it covers, rounded up.
SIZE WindowSizeFor(SIZE sizePixels, float fRatio) {
    auto logical = [fRatio](LONG v) { return static_cast<LONG>(std::ceil(v / fRatio - 1e-3f)); };
    return SIZE{logical(sizePixels.cx), logical(sizePixels.cy)};
}

// The fade's one frame: a DIB section the window shows as it is, drawn into
// through a bitmap over its pixels.
struct FADE_FRAME {
    HBITMAP hbmp;
    GpBitmap* pBitmap;
};

bool NewFadeFrame(int iWidth, int iHeight, float fRatio, FADE_FRAME* pFrame) {
    *pFrame = FADE_FRAME{nullptr, nullptr};
    if (iWidth <= 0 || iHeight <= 0) return false;
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = iWidth;
    bmi.bmiHeader.biHeight = -iHeight;  // top-down rows
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* pBits = nullptr;
    pFrame->hbmp = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    if (pFrame->hbmp == nullptr) return false;
    if (GdipCreateBitmapFromScan0(iWidth, iHeight, iWidth * 4, PixelFormat32bppPARGB, static_cast<BYTE*>(pBits),
                                  &pFrame->pBitmap) != Ok) {
        DeleteObject(pFrame->hbmp);
        *pFrame = FADE_FRAME{nullptr, nullptr};
        return false;
    }
    GdipBitmapSetResolution(pFrame->pBitmap, 96.0f * fRatio, 96.0f * fRatio);
    return true;
}

void FreeFadeFrame(FADE_FRAME* pFrame) {
    if (pFrame->pBitmap != nullptr) GdipDisposeImage(AsImage(pFrame->pBitmap));
    if (pFrame->hbmp != nullptr) DeleteObject(pFrame->hbmp);
    *pFrame = FADE_FRAME{nullptr, nullptr};
}

bool IsEmpty(const RECT& rc) { return rc.right <= rc.left || rc.bottom <= rc.top; }

RECT Union(const RECT& a, const RECT& b) {
    if (IsEmpty(a)) return b;
    if (IsEmpty(b)) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// The screen the window opens on: the one holding the saved place, else
// (no place kept, or one on no screen any more) the primary screen, where
// CentreWindow puts it. Its work area and its device pixel ratio.
void StripScreen(_DOCKLET_STATE* lpData, RECT* prcWork, float* pfRatio) {
    HMONITOR hMonitor = nullptr;
    const POINT pt = lpData->ptStripPos;
    if (lpData->bSavePos && pt.x != -1 && pt.y != -1) hMonitor = MonitorFromPoint(pt, MONITOR_DEFAULTTONULL);
    if (hMonitor == nullptr) {
        const POINT centre{GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2};
        hMonitor = MonitorFromPoint(centre, MONITOR_DEFAULTTOPRIMARY);
    }
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    if (GetMonitorInfoW(hMonitor, &mi)) *prcWork = mi.rcWork;
    else *prcWork = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    UINT dpiX = 96, dpiY = 96;
    if (GetDpiForMonitor(hMonitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY) != S_OK || dpiX == 0) dpiX = 96;
    *pfRatio = dpiX / 96.0f;
}

}  // namespace

HBITMAP PictureToDeviceBitmap(GpBitmap* pPicture) {
    UINT w = 0, h = 0;
    GdipGetImageWidth(AsImage(pPicture), &w);
    GdipGetImageHeight(AsImage(pPicture), &h);
    const Rect all{0, 0, static_cast<int>(w), static_cast<int>(h)};
    BitmapData data{};
    if (GdipBitmapLockBits(pPicture, &all, ImageLockModeRead, PixelFormat32bppPARGB, &data) != Ok) return nullptr;
    // The device bitmap takes the locked rows over rather than copying them:
    // a large strip is held once more per step otherwise.
    HBITMAP hbmp = CreateBitmapFromLockedBits(pPicture, &data);
    GdipBitmapUnlockBits(pPicture, &data);
    return hbmp;
}

void PresentStripBitmap(HWND hwnd, HBITMAP hbmp, float fRatio, int iOpacity, const RECT* prcDirty) {
    if (!(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)) & WS_EX_LAYERED)) return;
    SIZE size{};
    if (!GetBitmapSize(hbmp, &size)) return;
    size.cy = size.cy < 0 ? -size.cy : size.cy;
    const SIZE window = WindowSizeFor(size, fRatio);
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    if (rc.right - rc.left != window.cx || rc.bottom - rc.top != window.cy) {
        SetWindowPos(hwnd, nullptr, 0, 0, window.cx, window.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        GetWindowRect(hwnd, &rc);
    }
    POINT ptDst{rc.left, rc.top};
    SIZE sizeDst{rc.right - rc.left, rc.bottom - rc.top};
    POINT ptSrc{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(iOpacity & 0xFF), AC_SRC_ALPHA};
    UPDATELAYEREDWINDOWINFO info{sizeof(info), nullptr, &ptDst, &sizeDst, hbmp,  &ptSrc,
                                 0,            &blend,  ULW_ALPHA, prcDirty};
    UpdateLayeredWindowIndirect(hwnd, &info);
}

void UpdateStripWindow(HWND hwnd, GpBitmap* pPicture, int iOpacity) {
    if (!(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)) & WS_EX_LAYERED)) return;
    HBITMAP hbmp = PictureToDeviceBitmap(pPicture);
    if (hbmp == nullptr) return;
    PresentStripBitmap(hwnd, hbmp, PictureRatio(pPicture), iOpacity, nullptr);
    DeleteObject(hbmp);
}

RECT FadeStepRect(int iWidth, int iHeight, int n, int i) {
    const int nn = std::min(n, iHeight);
    const float fx = nn != 0 ? static_cast<float>(iWidth) / nn : 1.0f;
    const float fy = nn != 0 ? static_cast<float>(iHeight) / nn : 1.0f;
    const int x = static_cast<int>((static_cast<float>(iWidth) - i * fx) * 0.5f);
    return RECT{x, 0, x + static_cast<int>(i * fx), static_cast<int>(i * fy)};
}

void BuildFadeFrame(GpBitmap* pPicture, GpBitmap* pFrame, int n, int i, const RECT* prcBefore) {
    UINT pw = 0, ph = 0;
    GdipGetImageWidth(AsImage(pPicture), &pw);
    GdipGetImageHeight(AsImage(pPicture), &ph);
    const RECT rc = FadeStepRect(static_cast<int>(pw), static_cast<int>(ph), n, i);
    // All of it cleared when what it holds is not known; else only what the
    // step's picture leaves of the last one's, since the picture is copied
    // over whatever lies under it.
    GpGraphics* g = BeginCanvas(pFrame, prcBefore == nullptr ? static_cast<int>(pw) : 0,
                                prcBefore == nullptr ? static_cast<int>(ph) : 0);
    if (g == nullptr) return;
    if (prcBefore != nullptr && !IsEmpty(*prcBefore)) {
        const RECT& b = *prcBefore;
        const LONG top = std::max(b.top, rc.top), bottom = std::min(b.bottom, rc.bottom);
        const RECT parts[4] = {
            {b.left, b.top, b.right, std::min(b.bottom, rc.top)},       // above
            {b.left, std::max(b.top, rc.bottom), b.right, b.bottom},    // below
            {b.left, top, std::min(b.right, rc.left), bottom},          // left of it
            {std::max(b.left, rc.right), top, b.right, bottom},         // right of it
        };
        GpSolidFill* pClear = nullptr;
        GdipCreateSolidFill(0x00000000, &pClear);
        for (const RECT& part : parts)
            if (!IsEmpty(part))
                GdipFillRectangleI(g, AsBrush(pClear), part.left, part.top, part.right - part.left,
                                   part.bottom - part.top);
        GdipDeleteBrush(AsBrush(pClear));
    }
    // A passing step is on the screen for a moment at part opacity, if a
    // screen refresh catches it at all: each target pixel takes the
    // picture's pixel under it, a fraction of the cost of interpolating,
    // and the last step is the picture itself.
    if (i < n) GdipSetInterpolationMode(g, InterpolationModeNearestNeighbor);
    GdipDrawImageRectI(g, AsImage(pPicture), rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    GdipDeleteGraphics(g);
}

void ShowStripWindowAnimated(HWND hwnd, GpBitmap* pPicture, POINT* pPos, int iSteps) {
    UINT pw = 0, ph = 0;
    GdipGetImageWidth(AsImage(pPicture), &pw);
    GdipGetImageHeight(AsImage(pPicture), &ph);
    const float fRatio = PictureRatio(pPicture);
    // One frame for every step: a DIB section the window shows in its own
    // pixels, so a step draws once and nothing is copied to show it. The
    // last step of n is the picture itself.
    FADE_FRAME frame;
    const bool bFrame = NewFadeFrame(static_cast<int>(pw), static_cast<int>(ph), fRatio, &frame);
    HBITMAP hbmPicture = nullptr;  // the picture's own pixels, for the last step
    RECT rcFrame{0, 0, 0, 0};      // what the frame holds
    // What the window may show: nothing at the opening (it shows the picture
    // at opacity 0), all of the picture at the closing.
    RECT rcShown = iSteps > 0 ? RECT{0, 0, 0, 0} : RECT{0, 0, static_cast<LONG>(pw), static_cast<LONG>(ph)};
    auto step = [&](int n, int i) {
        const int iOpacity = (255 / n) * i;
        if (i == n || !bFrame) {
            if (hbmPicture == nullptr) hbmPicture = PictureToDeviceBitmap(pPicture);
            PresentStripBitmap(hwnd, hbmPicture, fRatio, iOpacity, nullptr);
            rcShown = RECT{0, 0, static_cast<LONG>(pw), static_cast<LONG>(ph)};
            return;
        }
        const RECT rc = FadeStepRect(static_cast<int>(pw), static_cast<int>(ph), n, i);
        BuildFadeFrame(pPicture, frame.pBitmap, n, i, &rcFrame);
        rcFrame = rc;
        const RECT rcDirty = Union(rcShown, rc);
        PresentStripBitmap(hwnd, frame.hbmp, fRatio, iOpacity, &rcDirty);
        rcShown = rc;
    };
    if (iSteps > 0) {
        const int n = iSteps;
        if (pPos != nullptr && pPos->x != -1 && pPos->y != -1) {
            SetWindowPos(hwnd, nullptr, pPos->x, pPos->y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            // A place on no screen any more (a screen unplugged, a place
            // from a larger desktop) is no place to open at: centred, as the
            // first time.
            if (MonitorFromWindow(hwnd, MONITOR_DEFAULTTONULL) == nullptr) CentreWindow(hwnd, 1);
            else KeepWindowOnScreen(hwnd);
        } else {
            CentreWindow(hwnd, 1);
        }
        // Where it opens is where it is, also for the next opening.
        if (pPos != nullptr) {
            RECT rc{};
            GetWindowRect(hwnd, &rc);
            *pPos = POINT{rc.left, rc.top};
        }
        ShowWindow(hwnd, SW_SHOW);
        for (int i = 1; i <= n; ++i) step(n, i);
        UpdateStripWindow(hwnd, pPicture, 255);
    } else if (iSteps < 0) {
        const int n = -iSteps;
        for (int i = n; i >= 1; --i) step(n, i);
        if (bFrame && n > 1) PresentStripBitmap(hwnd, frame.hbmp, fRatio, 0, &rcShown);
        else UpdateStripWindow(hwnd, pPicture, 0);
        ShowWindow(hwnd, SW_HIDE);
    }
    if (hbmPicture != nullptr) DeleteObject(hbmPicture);
    FreeFadeFrame(&frame);
}

void OpenStripWindow(_DOCKLET_STATE* lpData, HINSTANCE hInstance, LPCWSTR szClassName, LPCWSTR szWindowText) {
    HWND hwnd = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, szClassName, szWindowText, WS_POPUP, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, lpData->hwndDocklet, nullptr, hInstance,
                                nullptr);
    if (hwnd == nullptr) {
        ReportLastError(u"CreateWindowEx");
        lpData->hwndStrip = nullptr;
        return;
    }
    lpData->hwndStrip = hwnd;
    if (!SetPropW(hwnd, u"lpData", static_cast<HANDLE>(static_cast<void*>(lpData)))) {
        ReportLastError(u"SetProp");
        SendMessageW(hwnd, WM_CLOSE, 0, 0);
        return;
    }
    CreateStripTip(hwnd, hInstance);
    // A thread of an earlier window finds its own window gone.
    StartStripThread(lpData, hwnd, false);
}

BOOL ShowStripInWindow(_DOCKLET_STATE* lpData, int k) {
    if (lpData == nullptr || lpData->hwndStrip == nullptr) return FALSE;
    _COMIC_DATA strip;
    if (!MakeStripCurrent(lpData, k, &strip)) return FALSE;
    SetWindowTextW(lpData->hwndStrip, strip.szComicTitle);
    RefreshDockletDisplay(lpData);
    // The window keeps its picture until the new one is ready: the thread
    // lets go of the old strip's pictures as it prepares the new one.
    StartStripThread(lpData, lpData->hwndStrip, true);
    return TRUE;
}

void ShowCurrentStripInWindow(_DOCKLET_STATE* lpData) {
    if (lpData == nullptr || lpData->hwndStrip == nullptr) return;
    _COMIC_DATA strip;
    if (!CopyCurrentStrip(lpData, &strip)) return;
    SetWindowTextW(lpData->hwndStrip, strip.szComicTitle);
    StartStripThread(lpData, lpData->hwndStrip, true);
}

DWORD StripWindowThread(void* lpParameter) {
    std::unique_ptr<STRIP_THREAD_DATA> lpThreadData(static_cast<STRIP_THREAD_DATA*>(lpParameter));
    _DOCKLET_STATE* lpData = lpThreadData->lpData;
    const HWND hwnd = lpThreadData->hwnd;
    if (lpData == nullptr) return 1;
    {
        std::lock_guard<std::mutex> lock(lpData->stripsLock);
        if (lpData->iCurrentStrip == -1) return 1;
    }
    ++lpData->iStripThreads;
    lpData->bRetrievingStrip = TRUE;
    RefreshDockletDisplay(lpData);
    {
        std::lock_guard<std::mutex> images(lpData->imagesLock);
        // Closed meanwhile (a second click): nothing to prepare any more.
        if (IsWindow(hwnd) && !lpData->bStopRequested) {
            _COMIC_DATA strip;
            // Framed to fit the screen it opens on, in that screen's device
            // pixels; a picture framed for another screen is framed again.
            RECT rcWork{};
            float fRatio = 1.0f;
            StripScreen(lpData, &rcWork, &fRatio);
            const SIZE sizeMax{static_cast<LONG>((rcWork.right - rcWork.left) * fRatio),
                               static_cast<LONG>((rcWork.bottom - rcWork.top) * fRatio)};
            if (lpData->pStripComposite != nullptr &&
                (lpData->sizeStripMax.cx != sizeMax.cx || lpData->sizeStripMax.cy != sizeMax.cy ||
                 lpData->fStripRatio != fRatio)) {
                GdipDisposeImage(AsImage(lpData->pStripComposite));
                lpData->pStripComposite = nullptr;
            }
            // Prepared already, unless for another strip (one made current
            // since, by a key, the menu or an update).
            if (lpData->pStripComposite == nullptr || !PicturesAreCurrent(lpData, &strip)) {
                // Decoded from the download, or from the file's bytes kept
                // for it when it is framed anew.
                LoadStripImage(lpData);
                lpData->pStripComposite = ComposeStripPicture(lpData, sizeMax, fRatio);
                lpData->sizeStripMax = sizeMax;
                lpData->fStripRatio = fRatio;
                // Framed, the decoded strip is not held beside the framed
                // picture: its file's bytes are (copy and save use them),
                // and framing it anew decodes them again.
                if (lpData->pStripComposite != nullptr && lpData->pStripImage != nullptr &&
                    !lpData->stripFileBytes.empty()) {
                    GdipDisposeImage(AsImage(lpData->pStripImage));
                    lpData->pStripImage = nullptr;
                }
            }
            // Another strip made current while this one was prepared: the
            // thread started for that one shows it.
            if (lpData->pStripComposite != nullptr && IsWindow(hwnd) && PicturesAreCurrent(lpData, &strip)) {
                SetStripTip(hwnd, strip.szHoverText);
                // Shown: the newest strip is seen (the icon's badge goes with
                // the refresh as the thread ends).
                NoteStripSeen(lpData, strip);
                if (lpThreadData->bInPlace && IsWindowVisible(hwnd)) {
                    // The window shows the new picture where it is, kept on
                    // the screen, and stays open at full opacity.
                    UpdateStripWindow(hwnd, lpData->pStripComposite, 255);
                    KeepWindowOnScreen(hwnd);
                    if (lpData->bSavePos) {
                        RECT rc{};
                        GetWindowRect(hwnd, &rc);
                        lpData->ptStripPos = POINT{rc.left, rc.top};
                    }
                } else {
                    UpdateStripWindow(hwnd, lpData->pStripComposite, 0);
                    ShowStripWindowAnimated(hwnd, lpData->pStripComposite,
                                            lpData->bSavePos ? &lpData->ptStripPos : nullptr, FADE_STEPS);
                    // Open, it takes the keys (Escape closes it).
                    SetForegroundWindow(hwnd);
                }
            }
        }
    }
    if (--lpData->iStripThreads == 0) lpData->bRetrievingStrip = FALSE;
    if (!lpData->bStopRequested) RefreshDockletDisplay(lpData);
    return 0;
}

LRESULT StripWindowProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    _DOCKLET_STATE* lpData = InstanceOf(hwnd);
    switch (uMsg) {
    case WM_LBUTTONDOWN:
        g_drag.bMoved = false;
        g_drag.ptPressed = ClientPoint(lParam);
        g_drag.bDragging = true;
        return 0;
    case WM_MOUSEMOVE:
        if (g_drag.bDragging) {
            g_drag.bMoved = true;
            RECT rc{};
            GetWindowRect(hwnd, &rc);
            const POINT pt = ClientPoint(lParam);
            SetWindowPos(hwnd, nullptr, rc.left + (pt.x - g_drag.ptPressed.x), rc.top + (pt.y - g_drag.ptPressed.y), 0,
                         0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            GetWindowRect(hwnd, &rc);
            if (lpData != nullptr) lpData->ptStripPos = POINT{rc.left, rc.top};
        }
        return 0;
    case WM_LBUTTONUP: {
        g_drag.bDragging = false;
        if (g_drag.bMoved || lpData == nullptr) return 0;
        _COMIC_DATA strip;
        if (CopyCurrentStrip(lpData, &strip) && strip.szComicLink[0] != 0)
            ShellExecuteW(hwnd, nullptr, strip.szComicLink, nullptr, nullptr, SW_SHOW);
        return 0;
    }
    case WM_KEYDOWN:
        if (lpData != nullptr) StripWindowKey(lpData, hwnd, static_cast<int>(wParam));
        return 0;
    case WM_MOUSEWHEEL:
        if (lpData != nullptr) StripWindowWheel(lpData, hwnd, GET_WHEEL_DELTA_WPARAM(wParam));
        return 0;
    case WM_CONTEXTMENU:
        if (lpData != nullptr) ShowStripWindowMenu(lpData, hwnd, lParam);
        return 0;
    case WM_CLOSE:
        // Fade out what is shown; while its thread still prepares the
        // picture nothing is shown yet, and the window goes at once.
        if (lpData != nullptr) {
            std::unique_lock<std::mutex> images(lpData->imagesLock, std::try_to_lock);
            if (images.owns_lock() && lpData->pStripComposite != nullptr && IsWindowVisible(hwnd))
                ShowStripWindowAnimated(hwnd, lpData->pStripComposite, nullptr, -FADE_STEPS);
        }
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        if (HWND hwndTip = TipOf(hwnd)) {
            RemovePropW(hwnd, u"hwndTip");
            DestroyWindow(hwndTip);
        }
        if (lpData != nullptr) {
            if (lpData->hwndStrip == hwnd) lpData->hwndStrip = nullptr;
            RemovePropW(hwnd, u"lpData");
        }
        return 0;
    default:
        return DefWindowProcW(hwnd, uMsg, wParam, lParam);
    }
}

int CentreWindow(HWND hwnd, int iMode) {
    if (hwnd == nullptr) return 0;
    const int iScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int iScreenHeight = GetSystemMetrics(SM_CYSCREEN);
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    const int iWidth = rc.right - rc.left, iHeight = rc.bottom - rc.top;
    int iLeft, iTop;
    if (iMode == 1) {
        iLeft = (iScreenWidth - iWidth) / 2;
        iTop = (iScreenHeight - iHeight) / 2;
    } else {
        RECT rcParent{};
        GetWindowRect(GetParent(hwnd), &rcParent);
        iLeft = rcParent.left + (rcParent.right - rcParent.left - iWidth) / 2;
        iTop = rcParent.top + (rcParent.bottom - rcParent.top - iHeight) / 2;
    }
    if (iLeft < 0) iLeft = 0;
    if (iTop < 0) iTop = 0;
    if (iLeft + iWidth > iScreenWidth) iLeft = iScreenWidth - iWidth;
    if (iTop + iHeight > iScreenHeight) iTop = iScreenHeight - iHeight;
    SetWindowPos(hwnd, nullptr, iLeft, iTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The screen's size counts the panels in, and a window larger than the
    // screen ended left of or above it: the work area has the last word.
    KeepWindowOnScreen(hwnd);
    return 1;
}

bool KeepWindowOnScreen(HWND hwnd) {
    RECT rc{};
    if (!GetWindowRect(hwnd, &rc)) return false;
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    if (!GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &mi)) return false;
    const RECT& work = mi.rcWork;
    const int iWidth = rc.right - rc.left, iHeight = rc.bottom - rc.top;
    // The top-left corner of a window too large for the area stays on it,
    // where its caption and its beginning are.
    auto fit = [](int iStart, int iSize, int iLow, int iHigh) {
        if (iSize >= iHigh - iLow) return iLow;
        return std::clamp(iStart, iLow, iHigh - iSize);
    };
    const int iLeft = fit(rc.left, iWidth, work.left, work.right);
    const int iTop = fit(rc.top, iHeight, work.top, work.bottom);
    if (iLeft == rc.left && iTop == rc.top) return false;
    SetWindowPos(hwnd, nullptr, iLeft, iTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

BOOL ToggleStripWindow(_DOCKLET_STATE* lpData) {
    if (lpData == nullptr) return FALSE;
    if (lpData->hwndStrip != nullptr) {
        SendMessageW(lpData->hwndStrip, WM_CLOSE, 0, 0);
        return TRUE;
    }
    _COMIC_DATA strip;
    if (!CopyCurrentStrip(lpData, &strip)) return FALSE;
    WCHAR szClassName[MAX_CLASS_NAME];
    BuildStripClassName(szClassName, lpData->hwndDocklet);
    OpenStripWindow(lpData, lpData->hInstance, szClassName, strip.szComicTitle);
    return TRUE;
}

}  // namespace zandelle
