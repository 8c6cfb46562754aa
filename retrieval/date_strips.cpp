#include "retrieval/date_strips.h"

#include <algorithm>
#include <string>

namespace zandelle {

namespace {

// One pattern expanded for one day: four token passes, each writing into
// the other buffer.
void ExpandPattern(LPCWSTR szPattern, LPCWSTR szDay, LPCWSTR szMonth, LPCWSTR szYear, LPCWSTR szShortYear,
                   WCHAR* szOut, WCHAR* szSpare, int iCapacity) {
    lstrcpynW(szOut, szPattern, iCapacity);
    ReplaceToken(u"$[dd]", szDay, szOut, szSpare, iCapacity);
    ReplaceToken(u"$[mm]", szMonth, szSpare, szOut, iCapacity);
    ReplaceToken(u"$[yyyy]", szYear, szOut, szSpare, iCapacity);
    ReplaceToken(u"$[yy]", szShortYear, szSpare, szOut, iCapacity);
}

}  // namespace

void ReplaceToken(LPCWSTR szToken, LPCWSTR szReplacement, LPCWSTR szSource, WCHAR* szDestination, int iCapacity) {
    if (iCapacity <= 0) return;
    const std::u16string_view token = WideView(szToken);
    const std::u16string_view source = WideView(szSource);
    std::u16string result;
    if (token.empty()) {
        result = source;
    } else {
        std::size_t scan = 0;
        for (std::size_t at; (at = source.find(token, scan)) != std::u16string_view::npos; scan = at + token.size()) {
            result.append(source.substr(scan, at - scan));
            result.append(WideView(szReplacement));
            if (result.size() >= static_cast<std::size_t>(iCapacity)) break;  // the rest cannot fit anyway
        }
        if (scan <= source.size()) result.append(source.substr(scan));
    }
    lstrcpynW(szDestination, result.c_str(), iCapacity);
}

int DatedStripCount(const _GOCOMICS_PROFILE_DATA* lpDated) {
    // A negative count from a hand-edited file offers nothing; a huge one is
    // bounded, and the list holds no more strips than the menu can offer.
    return std::min(std::clamp(lpDated->iDays, 0, MAX_DAYS), MAX_STRIPS);
}

bool DatedStripOfDay(const _GOCOMICS_PROFILE_DATA* lpDated, std::int64_t now, int iDaysBack, _COMIC_DATA* lpStrip) {
    WCHAR szDay[3], szMonth[3], szYear[5], szShortYear[5];
    WCHAR szURL[2049], szURLSpare[2049], szLink[2049], szLinkSpare[2049], szFile[261], szFileSpare[261];

    // The local date of the instant iDaysBack days of seconds back, as the
    // list has always been made (across a change of daylight-saving time
    // one date may show twice).
    std::tm when{};
    if (!LocalTimeOf(now - static_cast<std::int64_t>(iDaysBack) * 86400, &when)) return false;
    StringCchPrintfW(szDay, 3, u"%02d", when.tm_mday);
    StringCchPrintfW(szMonth, 3, u"%02d", when.tm_mon + 1);
    StringCchPrintfW(szYear, 5, u"%04d", when.tm_year + 1900);
    lstrcpynW(szShortYear, lstrlenW(szYear) >= 2 ? szYear + 2 : u"", 5);
    const std::u16string title = FormatLocalTime("%A, %x", when);

    ExpandPattern(lpDated->szURLPattern, szDay, szMonth, szYear, szShortYear, szURL, szURLSpare, 2049);
    ExpandPattern(lpDated->szLinkPattern, szDay, szMonth, szYear, szShortYear, szLink, szLinkSpare, 2049);
    ExpandPattern(lpDated->szFileNamePattern, szDay, szMonth, szYear, szShortYear, szFile, szFileSpare, 261);

    lstrcpynW(lpStrip->szComicTitle, title.c_str(), 500);
    lstrcpynW(lpStrip->szComicLink, szLink, 2048);
    lstrcpynW(lpStrip->szImageURL, szURL, 2048);
    lstrcpynW(lpStrip->szImageFileName, szFile, 260);
    return true;
}

BOOL RetrieveDateStrips(_DOCKLET_STATE* lpData, const _PROFILE_DATA* lpProfile) {
    if (lpProfile == nullptr || lpProfile->iProfileType != PROFILE_TYPE_GOCOMICS ||
        lpProfile->lpProfileData == nullptr)
        return FALSE;
    const auto* lpDated = static_cast<const _GOCOMICS_PROFILE_DATA*>(lpProfile->lpProfileData);

    const int n = DatedStripCount(lpDated);
    const std::int64_t now = GetCurrentTime64();
    for (int k = 0; k < n; ++k) {
        if (lpData->bStopRequested) break;
        auto* lpStrip = new (std::nothrow) _COMIC_DATA{};
        if (lpStrip == nullptr) break;
        if (!DatedStripOfDay(lpDated, now, k, lpStrip)) {
            delete lpStrip;
            break;
        }
        if (!AppendStrip(lpData, lpStrip)) break;
    }
    return FALSE;
}

}  // namespace zandelle
