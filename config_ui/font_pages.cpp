// The "Docklet Font" and "Strip Font" pages: one behaviour over two sets of
// controls, each editing its own text style of the working copy, with a
// sample drawn as the docklet will draw it.
#include "config_ui/settings_sheet.h"
#include "presentation/text_render.h"

namespace zandelle {

namespace {

struct FONT_CONTROLS {
    _TEXT_STYLE _DOCKLET_STATE::*pStyle;
    int iFace, iSize, iSizeSpin;
    int iFontColor, iFontAlpha, iFontAlphaLabel;
    int iBackgroundColor, iBackgroundAlpha, iBackgroundAlphaLabel;
    int iFrame, iRounded, iSample;
};
constexpr FONT_CONTROLS kDockletFont{&_DOCKLET_STATE::dockletStyle, 1020, 1024, 1028, 1018, 1042, 1045,
                                     1004, 1044, 1046, 1057, 1060, 1032};
constexpr FONT_CONTROLS kStripFont{&_DOCKLET_STATE::stripStyle, 1062, 1063, 1064, 1066, 1067, 1068,
                                   1069, 1070, 1071, 1072, 1074, 1065};

constexpr int DEFAULT_FONT_SIZE = 11;
constexpr int MAX_FONT_SIZE = 72;

// What the page shows before it is stored: the sample is drawn from this,
// never from the working copy. One per page window, so the two pages, and
// the pages of two open sheets, never see each other's edits.
struct _FONT_PAGE {
    const FONT_CONTROLS* lpControls;
    _TEXT_STYLE edited;
};
constexpr const char16_t* kFontPageProp = u"lpFontPage";

_FONT_PAGE* FontPage(HWND hwnd) { return static_cast<_FONT_PAGE*>(static_cast<void*>(GetPropW(hwnd, kFontPageProp))); }

bool IsChecked(HWND hwnd, int id) { return SendDlgItemMessageW(hwnd, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The selected face, when there is one that is not empty and fits the
// style's field; a longer entry is never cut to fit, it is left out.
bool GetSelectedFace(HWND hwnd, int iFace, WCHAR (&szFace)[32]) {
    const LRESULT iSel = SendDlgItemMessageW(hwnd, iFace, CB_GETCURSEL, 0, 0);
    if (iSel == CB_ERR) return false;
    const LRESULT iLength = SendDlgItemMessageW(hwnd, iFace, CB_GETLBTEXTLEN, static_cast<WPARAM>(iSel), 0);
    if (iLength <= 0 || iLength > 31) return false;
    SendDlgItemMessageW(hwnd, iFace, CB_GETLBTEXT, static_cast<WPARAM>(iSel), reinterpret_cast<LPARAM>(szFace));
    return true;
}

int GetSizeText(HWND hwnd, int iSize) {
    WCHAR szSize[25] = {};
    GetDlgItemTextW(hwnd, iSize, szSize, 25);
    return szSize[0] == 0 ? DEFAULT_FONT_SIZE : _wtoi(szSize);
}

void SetAlphaLabel(HWND hwnd, int iLabel, int iPosition) {
    WCHAR szPercent[8];
    StringCchPrintfW(szPercent, 8, u"%d%%", iPosition * 100 / 255);
    SetDlgItemTextW(hwnd, iLabel, szPercent);
}

void LoadAlpha(HWND hwnd, int iTrack, int iLabel, BYTE byAlpha) {
    SendDlgItemMessageW(hwnd, iTrack, TBM_SETRANGE, TRUE, MAKELPARAM(0, 255));
    SendDlgItemMessageW(hwnd, iTrack, TBM_SETPAGESIZE, 0, 15);
    SendDlgItemMessageW(hwnd, iTrack, TBM_SETTICFREQ, 15, 0);
    SendDlgItemMessageW(hwnd, iTrack, TBM_SETPOS, TRUE, byAlpha);
    SetAlphaLabel(hwnd, iLabel, byAlpha);
}

BYTE GetAlpha(HWND hwnd, int iTrack) {
    return static_cast<BYTE>(SendDlgItemMessageW(hwnd, iTrack, TBM_GETPOS, 0, 0));
}

int AddFontFamily(const LOGFONTW* lpelfe, const TEXTMETRICW*, DWORD FontType, LPARAM lParam) {
    const HWND hwndFace = reinterpret_cast<HWND>(lParam);
    // Only TrueType faces draw as paths; and one entry stands for every
    // face whose name begins with it, so the list holds families, not styles.
    if (FontType == TRUETYPE_FONTTYPE &&
        SendMessageW(hwndFace, CB_FINDSTRING, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(lpelfe->lfFaceName)) == CB_ERR)
        SendMessageW(hwndFace, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpelfe->lfFaceName));
    return 1;
}

void FillFontList(HWND hwnd, const FONT_CONTROLS& c, HWND hwndDocklet) {
    const HWND hwndFace = GetDlgItem(hwnd, c.iFace);
    SendMessageW(hwndFace, CB_RESETCONTENT, 0, 0);
    HDC hdc = GetDC(hwndDocklet);
    if (hdc == nullptr) return;  // the dock's window is gone: no fonts to offer
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfFaceName[0] = 0;
    lf.lfPitchAndFamily = 0;
    EnumFontFamiliesExW(hdc, &lf, AddFontFamily, reinterpret_cast<LPARAM>(hwndFace), 0);
    ReleaseDC(hwndDocklet, hdc);
}

void DrawSample(HWND hwnd) {
    _FONT_PAGE* lpPage = FontPage(hwnd);
    if (lpPage == nullptr) return;
    GpBitmap* pSample = nullptr;
    if (GdipCreateBitmapFromScan0(150, 60, 0, PixelFormat32bppARGB, nullptr, &pSample) != Ok) return;
    GpGraphics* pGraphics = nullptr;
    if (GdipGetImageGraphicsContext(AsImage(pSample), &pGraphics) != Ok) {
        GdipDisposeImage(AsImage(pSample));
        return;
    }
    GdipSetInterpolationMode(pGraphics, InterpolationModeHighQuality);
    GdipSetSmoothingMode(pGraphics, SmoothingModeAntiAlias);
    const _TEXT_STYLE& style = lpPage->edited;
    DrawStyledText(pGraphics, u"Sample Text", style, static_cast<float>(style.iFontSize), 5, 5, 140, 50);

    // The picture shows it over the page's own colour.
    HBITMAP hbmp = nullptr;
    if (GdipCreateHBITMAPFromBitmap(pSample, &hbmp, ColorRefToArgb(GetSysColor(COLOR_MENU), 255)) == Ok &&
        hbmp != nullptr) {
        auto hbmpOld = reinterpret_cast<HBITMAP>(SendDlgItemMessageW(hwnd, lpPage->lpControls->iSample, STM_SETIMAGE,
                                                                     IMAGE_BITMAP, reinterpret_cast<LPARAM>(hbmp)));
        if (hbmpOld != nullptr) DeleteObject(hbmpOld);
    }
    GdipDeleteGraphics(pGraphics);
    GdipDisposeImage(AsImage(pSample));
}

void LoadFontPage(HWND hwnd, _DOCKLET_STATE* lpDocklet) {
    _FONT_PAGE* lpPage = FontPage(hwnd);
    if (lpPage == nullptr) return;
    const FONT_CONTROLS& c = *lpPage->lpControls;
    const _TEXT_STYLE& style = lpDocklet->*c.pStyle;
    _TEXT_STYLE& edited = lpPage->edited;

    // Fonts may have come or gone since the page was last shown.
    FillFontList(hwnd, c, lpDocklet->hwndDocklet);
    lstrcpynW(edited.szFontName, style.szFontName, 32);
    if (edited.szFontName[0] != 0) {
        const LRESULT iFound = SendDlgItemMessageW(hwnd, c.iFace, CB_FINDSTRING, static_cast<WPARAM>(-1),
                                                   reinterpret_cast<LPARAM>(edited.szFontName));
        if (iFound != CB_ERR) SendDlgItemMessageW(hwnd, c.iFace, CB_SETCURSEL, static_cast<WPARAM>(iFound), 0);
    }

    edited.iFontSize = style.iFontSize;
    WCHAR szSize[16];
    StringCchPrintfW(szSize, 16, u"%d", style.iFontSize);
    SetDlgItemTextW(hwnd, c.iSize, szSize);
    SendDlgItemMessageW(hwnd, c.iSizeSpin, UDM_SETRANGE, 0, MAKELPARAM(MAX_FONT_SIZE, 0));

    edited.crFontColor = style.crFontColor;
    edited.crBackgroundColor = style.crBackgroundColor;
    edited.byFontAlpha = style.byFontAlpha;
    edited.byBackgroundAlpha = style.byBackgroundAlpha;
    LoadAlpha(hwnd, c.iFontAlpha, c.iFontAlphaLabel, style.byFontAlpha);
    LoadAlpha(hwnd, c.iBackgroundAlpha, c.iBackgroundAlphaLabel, style.byBackgroundAlpha);

    edited.bBackgroundFrame = style.bBackgroundFrame;
    edited.bRoundedCorners = style.bRoundedCorners;
    DrawSample(hwnd);
    SendDlgItemMessageW(hwnd, c.iFrame, BM_SETCHECK, style.bBackgroundFrame ? BST_CHECKED : BST_UNCHECKED, 0);
    SendDlgItemMessageW(hwnd, c.iRounded, BM_SETCHECK, style.bRoundedCorners ? BST_CHECKED : BST_UNCHECKED, 0);
}

void StoreFontPage(HWND hwnd, _DOCKLET_STATE* lpDocklet) {
    _FONT_PAGE* lpPage = FontPage(hwnd);
    if (lpPage == nullptr) return;
    const FONT_CONTROLS& c = *lpPage->lpControls;
    _TEXT_STYLE& style = lpDocklet->*c.pStyle;

    WCHAR szFace[32] = {};
    if (GetSelectedFace(hwnd, c.iFace, szFace)) lstrcpynW(style.szFontName, szFace, 32);
    style.iFontSize = GetSizeText(hwnd, c.iSize);
    style.crFontColor = lpPage->edited.crFontColor;
    style.crBackgroundColor = lpPage->edited.crBackgroundColor;
    style.byFontAlpha = GetAlpha(hwnd, c.iFontAlpha);
    style.byBackgroundAlpha = GetAlpha(hwnd, c.iBackgroundAlpha);
    style.bBackgroundFrame = IsChecked(hwnd, c.iFrame) ? 1 : 0;
    style.bRoundedCorners = IsChecked(hwnd, c.iRounded) ? 1 : 0;
}

// False when the user cancelled: the colour stays as it was.
bool ChooseStyleColor(HWND hwndOwner, COLORREF& crColor) {
    // Every opening starts from black custom colours: nothing is kept
    // between openings, nor between the pages.
    COLORREF crCustom[16] = {};
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof(CHOOSECOLORW);
    cc.hwndOwner = hwndOwner;
    cc.rgbResult = crColor;
    cc.lpCustColors = crCustom;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (!ChooseColorW(&cc)) return false;
    crColor = cc.rgbResult;
    return true;
}

void FontPageCommand(HWND hwnd, _DOCKLET_STATE* lpDocklet, WORD wId, WORD wCode) {
    _FONT_PAGE* lpPage = FontPage(hwnd);
    if (lpPage == nullptr) return;
    const FONT_CONTROLS& c = *lpPage->lpControls;
    _TEXT_STYLE& edited = lpPage->edited;

    if (wId == c.iFace && wCode == CBN_SELENDOK) {
        WCHAR szFace[32] = {};
        if (GetSelectedFace(hwnd, c.iFace, szFace)) lstrcpynW(edited.szFontName, szFace, 32);
    } else if (wId == c.iSize && wCode == EN_CHANGE) {
        // The up-down writes its position into the edit, so this sees it too.
        edited.iFontSize = GetSizeText(hwnd, c.iSize);
    } else if ((wId == c.iFontColor || wId == c.iBackgroundColor) && wCode == BN_CLICKED) {
        COLORREF& crColor = wId == c.iFontColor ? edited.crFontColor : edited.crBackgroundColor;
        if (!ChooseStyleColor(lpDocklet->hwndDocklet, crColor)) return;
    } else if (wId == c.iFrame && wCode == BN_CLICKED) {
        edited.bBackgroundFrame = IsChecked(hwnd, c.iFrame) ? 1 : 0;
    } else if (wId == c.iRounded && wCode == BN_CLICKED) {
        edited.bRoundedCorners = IsChecked(hwnd, c.iRounded) ? 1 : 0;
    } else {
        return;
    }
    DrawSample(hwnd);
}

// The track bars report to the page with WM_HSCROLL, which the page
// protocol leaves alone. Only the drag itself and its end are followed; the
// position is read from the track bar, since TB_ENDTRACK carries none.
void FontPageScroll(HWND hwnd, WORD wCode, HWND hwndTrack) {
    _FONT_PAGE* lpPage = FontPage(hwnd);
    if (lpPage == nullptr || hwndTrack == nullptr) return;
    if (wCode != TB_THUMBTRACK && wCode != TB_ENDTRACK) return;
    const FONT_CONTROLS& c = *lpPage->lpControls;
    const int iTrack = GetDlgCtrlID(hwndTrack);
    if (iTrack != c.iFontAlpha && iTrack != c.iBackgroundAlpha) return;
    const BYTE byAlpha = static_cast<BYTE>(SendMessageW(hwndTrack, TBM_GETPOS, 0, 0));
    if (iTrack == c.iFontAlpha) {
        lpPage->edited.byFontAlpha = byAlpha;
        SetAlphaLabel(hwnd, c.iFontAlphaLabel, byAlpha);
    } else {
        lpPage->edited.byBackgroundAlpha = byAlpha;
        SetAlphaLabel(hwnd, c.iBackgroundAlphaLabel, byAlpha);
    }
    DrawSample(hwnd);
}

void ReleaseSample(HWND hwnd, int iSample) {
    auto hbmpOld = reinterpret_cast<HBITMAP>(SendDlgItemMessageW(hwnd, iSample, STM_SETIMAGE, IMAGE_BITMAP, 0));
    if (hbmpOld != nullptr) DeleteObject(hbmpOld);
}

INT_PTR FontPageProc(const FONT_CONTROLS& controls, HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    static const CONFIG_PAGE page{LoadFontPage, StoreFontPage, FontPageCommand};
    switch (uMsg) {
    case WM_INITDIALOG: {
        auto* lpPage = new _FONT_PAGE{&controls, {}};
        if (!SetPropW(hwnd, kFontPageProp, reinterpret_cast<HANDLE>(lpPage))) delete lpPage;
        break;
    }
    case WM_HSCROLL:
        FontPageScroll(hwnd, LOWORD(wParam), reinterpret_cast<HWND>(lParam));
        return TRUE;
    case WM_DESTROY:
        ReleaseSample(hwnd, controls.iSample);
        delete static_cast<_FONT_PAGE*>(static_cast<void*>(RemovePropW(hwnd, kFontPageProp)));
        break;
    default:
        break;
    }
    return HandleConfigPage(page, hwnd, uMsg, wParam, lParam);
}

}  // namespace

INT_PTR DockletFontPageProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return FontPageProc(kDockletFont, hwnd, uMsg, wParam, lParam);
}

INT_PTR StripFontPageProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return FontPageProc(kStripFont, hwnd, uMsg, wParam, lParam);
}

}  // namespace zandelle
