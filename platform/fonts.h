// Device contexts as far as font enumeration needs them, and the font
// families the settings pages list, in the shape of GDI's enumeration.
#pragma once

#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace platform {

// A device context: a name for "this window's (or the screen's) drawing
// surface". Nothing is drawn through it; it only says where fonts are asked for.
struct HDC__;
using HDC = HDC__*;

// A new context for the window, or for the screen when hwnd is null. Null
// only for a window that does not exist (ERROR_INVALID_WINDOW_HANDLE).
ZP_EXPORT HDC GetDC(HWND hwnd);
// 1 when hdc came from GetDC for this same hwnd and is released now; 0 for
// any other handle, including one released already.
ZP_EXPORT int ReleaseDC(HWND hwnd, HDC hdc);

constexpr int LF_FACESIZE = 32;
constexpr int LF_FULLFACESIZE = 64;

constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
// lfPitchAndFamily
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
// tmPitchAndFamily; as on Windows TMPF_FIXED_PITCH set means variable pitch.
constexpr BYTE TMPF_FIXED_PITCH = 0x01;
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;
constexpr LONG FW_NORMAL = 400;
constexpr DWORD TRUETYPE_FONTTYPE = 4;

struct LOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};

struct ENUMLOGFONTEXW {
    LOGFONTW elfLogFont;
    WCHAR elfFullName[LF_FULLFACESIZE];
    WCHAR elfStyle[LF_FACESIZE];
    WCHAR elfScript[LF_FACESIZE];
};

struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

// lpelfe is in fact an ENUMLOGFONTEXW, as on Windows. Return 0 to stop.
using FONTENUMPROCW = int (*)(const LOGFONTW* lpelfe, const TEXTMETRICW* lpntme, DWORD FontType, LPARAM lParam);

// Calls lpProc once for each family of EnumScalableFontFamilies()
// (platform/gdiplus.h), in that order, or, when lpLogfont->lfFaceName is not
// empty, only for the family of that name (compared case-insensitively with
// the name as lfFaceName holds it). Every family is reported as
// TRUETYPE_FONTTYPE: the graphics layer draws every scalable family, so
// each is as good as a TrueType one to the docklet. Each is reported once, in
// the Western script (ANSI_CHARSET, elfStyle "Regular"), with elfFullName the
// family; lfFaceName holds at most 31 characters of it. lfCharSet
// DEFAULT_CHARSET or ANSI_CHARSET asks for these; any other character set
// finds nothing. The metrics are those of the family (or of its stand-in)
// at a 16-pixel em, measured only for the families reported, and once per
// family in a process.
// Returns the callback's last answer, 1 when it was never called; 0 with
// ERROR_INVALID_HANDLE for an hdc GetDC did not give (or one released), 0
// with ERROR_INVALID_PARAMETER for a null lpLogfont or lpProc. dwFlags is
// reserved.
ZP_EXPORT int EnumFontFamiliesExW(HDC hdc, LOGFONTW* lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam,
                                  DWORD dwFlags);

namespace detail {
// The enumeration over a given list of families, so names no installed
// font has (longer than lfFaceName, say) can be enumerated too.
ZP_EXPORT int EnumFontFamiliesIn(const std::vector<std::u16string>& families, const LOGFONTW& wanted,
                                 FONTENUMPROCW proc, LPARAM lParam);
}  // namespace detail

}  // namespace platform
