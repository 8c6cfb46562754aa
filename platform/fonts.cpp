// Font enumeration over the families the graphics layer can draw.
#include "platform/fonts.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QString>

#include <map>
#include <mutex>

#include "platform/error.h"
#include "platform/gdiplus.h"
#include "platform/text.h"
#include "platform/windows.h"

namespace platform {

namespace {

std::mutex gDcMutex;
// Outstanding contexts and the window each was asked for.
std::map<std::intptr_t, HWND> gContexts;
// Small numbers, like every handle of the layer, never handed out twice.
std::intptr_t gNextContext = 0xDC0001;

bool IsContext(HDC hdc) {
    std::lock_guard<std::mutex> lock(gDcMutex);
    return gContexts.count(reinterpret_cast<std::intptr_t>(hdc)) != 0;
}

// What Windows reports for a TrueType family when enumerating.
constexpr BYTE kOutStrokePrecis = 3;
constexpr BYTE kClipStrokePrecis = 2;
constexpr BYTE kDraftQuality = 1;
constexpr int kEmPixels = 16;

// What the enumeration reports of a family's look at a 16-pixel em.
struct Measured {
    LONG ascent, descent, averageWidth, maxWidth;
    bool fixed;
};

// Building a family's metrics loads its font; the settings pages list the
// families each time they are shown, so each family is measured once.
std::mutex gMeasuredMutex;
std::map<std::u16string, Measured> gMeasured;

Measured Measure(const std::u16string& family) {
    std::lock_guard<std::mutex> lock(gMeasuredMutex);
    auto it = gMeasured.find(family);
    if (it != gMeasured.end()) return it->second;
    QFont font(QString::fromStdU16String(family));
    font.setPixelSize(kEmPixels);
    const QFontMetrics metrics(font);
    // Asked of the font drawn, since a Windows name listed for its stand-in
    // is no family of Qt's own.
    const Measured measured{metrics.ascent(), metrics.descent(), metrics.averageCharWidth(), metrics.maxWidth(),
                            QFontInfo(font).fixedPitch()};
    return gMeasured.emplace(family, measured).first->second;
}

void Describe(const std::u16string& family, ENUMLOGFONTEXW* elf, TEXTMETRICW* tm) {
    const Measured measured = Measure(family);

    *tm = TEXTMETRICW{};
    tm->tmAscent = measured.ascent;
    tm->tmDescent = measured.descent;
    tm->tmHeight = tm->tmAscent + tm->tmDescent;
    tm->tmAveCharWidth = measured.averageWidth;
    tm->tmMaxCharWidth = measured.maxWidth;
    tm->tmWeight = FW_NORMAL;
    tm->tmPitchAndFamily = TMPF_TRUETYPE | TMPF_VECTOR | (measured.fixed ? 0 : TMPF_FIXED_PITCH);
    tm->tmCharSet = ANSI_CHARSET;

    *elf = ENUMLOGFONTEXW{};
    LOGFONTW& lf = elf->elfLogFont;
    lf.lfHeight = tm->tmHeight;
    lf.lfWidth = tm->tmAveCharWidth;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = ANSI_CHARSET;
    lf.lfOutPrecision = kOutStrokePrecis;
    lf.lfClipPrecision = kClipStrokePrecis;
    lf.lfQuality = kDraftQuality;
    lf.lfPitchAndFamily = measured.fixed ? FIXED_PITCH : VARIABLE_PITCH;
    lstrcpynW(lf.lfFaceName, family.c_str(), LF_FACESIZE);
    lstrcpynW(elf->elfFullName, family.c_str(), LF_FULLFACESIZE);
    lstrcpynW(elf->elfStyle, u"Regular", LF_FACESIZE);
    lstrcpynW(elf->elfScript, u"Western", LF_FACESIZE);
}

}  // namespace

HDC GetDC(HWND hwnd) {
    if (hwnd != nullptr && !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(gDcMutex);
    const std::intptr_t id = gNextContext++;
    gContexts.emplace(id, hwnd);
    return reinterpret_cast<HDC>(id);
}

int ReleaseDC(HWND hwnd, HDC hdc) {
    std::lock_guard<std::mutex> lock(gDcMutex);
    auto it = gContexts.find(reinterpret_cast<std::intptr_t>(hdc));
    if (it == gContexts.end() || it->second != hwnd) return 0;
    gContexts.erase(it);
    return 1;
}

int EnumFontFamiliesExW(HDC hdc, LOGFONTW* lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam, DWORD) {
    if (lpLogfont == nullptr || lpProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!IsContext(hdc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return detail::EnumFontFamiliesIn(EnumScalableFontFamilies(), *lpLogfont, lpProc, lParam);
}

namespace detail {

int EnumFontFamiliesIn(const std::vector<std::u16string>& families, const LOGFONTW& wanted, FONTENUMPROCW proc,
                       LPARAM lParam) {
    if (wanted.lfCharSet != DEFAULT_CHARSET && wanted.lfCharSet != ANSI_CHARSET) return 1;
    // The caller's face name need not be terminated within its array.
    WCHAR face[LF_FACESIZE + 1] = {};
    for (int i = 0; i < LF_FACESIZE && wanted.lfFaceName[i] != 0; ++i) face[i] = wanted.lfFaceName[i];
    int last = 1;
    for (const std::u16string& family : families) {
        ENUMLOGFONTEXW elf;
        WCHAR cut[LF_FACESIZE];
        lstrcpynW(cut, family.c_str(), LF_FACESIZE);
        if (face[0] != 0 && lstrcmpiW(cut, face) != 0) continue;
        TEXTMETRICW tm;
        Describe(family, &elf, &tm);
        last = proc(&elf.elfLogFont, &tm, TRUETYPE_FONTTYPE, lParam);
        if (last == 0) break;
    }
    return last;
}

}  // namespace detail

}  // namespace platform
