// The trial run of a date-pattern profile: today's and yesterday's strips
// as the list would hold them, and what the server says to each picture's
// request, the same request the strip window would make.
#include <string>

#include "retrieval/date_strips.h"
#include "retrieval/failure_words.h"
#include "retrieval/profile_check.h"
#include "retrieval/strip_download.h"

namespace zandelle {

namespace {

std::u16string Wide(std::string_view s) { return Utf8ToUtf16(s); }

// 31482 as "31,482".
std::u16string GroupedNumber(unsigned long long n) {
    std::u16string digits = Wide(std::to_string(n));
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, u',');
    return digits;
}

// Why a transfer failed, in a reader's words, with what to do.
std::u16string FailureText(const HttpResponse& response) {
    if (response.failedAt == HttpStage::Address)
        return u"The address has no usable scheme or host: the image URL pattern must begin with http:// or "
               u"https:// and name a server.";
    if (response.hr == INET_E_RESOURCE_NOT_FOUND)
        return u"The server's name could not be found: check the host name in the image URL pattern.";
    if (response.hr == INET_E_CANNOT_CONNECT)
        return u"The server refused the connection: check the host and port in the image URL pattern, or try "
               u"again later.";
    if (response.hr == INET_E_CONNECTION_TIMEOUT) return u"The server did not answer in time: try again later.";
    switch (response.failedAt) {
    case HttpStage::Setup: return u"The request could not be prepared (the transfer helper zandelle-net did not start, or memory is short): try again.";
    case HttpStage::Connect:
        return u"No connection could be made (a secure connection failed, or the request could not be sent): "
               u"check the address, or try again later.";
    case HttpStage::Headers:
        return u"The server's answer could not be used (no answer, or a redirect that may not be followed: to "
               u"another scheme, from https to http, or more than 10): open the address in a browser to see where "
               u"it leads.";
    case HttpStage::Body:
        return u"The picture did not arrive whole (the transfer broke off, or it is larger than 64 MB): try again "
               u"later.";
    default: return u"The request failed: try again later.";
    }
}

// Whether what came is a picture the strip window could show: a whole
// answer with status 200, some bytes, and no type that says otherwise.
bool LooksLikePicture(const HttpResponse& response, unsigned long long bytes) {
    if (response.hr < 0 || response.status != 200 || bytes == 0) return false;
    return response.contentType.empty() || response.contentType.rfind("image/", 0) == 0;
}

// The lines of one day: its strip's picture address, then the answer.
// Returns whether a picture came.
bool CheckDay(const _COMIC_DATA& strip, const char16_t* szDay, const std::atomic<bool>* pbStop,
              std::u16string* szReport) {
    *szReport += std::u16string(szDay) + u" (" + std::u16string(WideView(strip.szComicTitle)) + u"): " +
                 std::u16string(WideView(strip.szImageURL)) + u"\n";

    HttpRequest request = ImageRequest(strip.szImageURL, pbStop);
    unsigned long long bytes = 0;
    request.sink = [&bytes](const char*, std::size_t size) {
        bytes += size;
        return true;
    };
    const HttpResponse response = HttpGet(request);
    if (response.hr < 0) {
        *szReport += FailureText(response) + u"\n";
        return false;
    }
    *szReport += u"HTTP " + Wide(std::to_string(response.status));
    const std::u16string reason = ReasonPhrase(response.status);
    if (response.status == 200) {
        *szReport += u", " + GroupedNumber(bytes) + (bytes == 1 ? u" byte" : u" bytes");
        std::string type = response.contentType.substr(0, response.contentType.find(';'));
        while (!type.empty() && type.back() == ' ') type.pop_back();
        if (!type.empty()) *szReport += u" (" + Wide(type) + u")";
        if (bytes == 0) *szReport += u": an empty answer, no picture";
        else if (!LooksLikePicture(response, bytes)) *szReport += u": no picture";
    } else if (!reason.empty()) {
        *szReport += u" " + reason;
    }
    *szReport += u"\n";

    // The strip window saves the picture under this name first: a name
    // that cannot be a file leaves it without the picture.
    if (!IsValidDownloadFileName(WideView(strip.szImageFileName))) {
        *szReport += u"The file name \"" + std::u16string(WideView(strip.szImageFileName)) +
                     u"\" cannot be used (it is empty or holds one of / \\ < > : \" | ? * or a control "
                     u"character), so the docklet would not save the picture: change the file name pattern.\n";
        return false;
    }
    return LooksLikePicture(response, bytes);
}

}  // namespace

std::u16string CheckDatedProfile(const _GOCOMICS_PROFILE_DATA* lpDated, const std::atomic<bool>* pbStop) {
    if (lpDated == nullptr) return u"";
    const std::int64_t now = GetCurrentTime64();
    std::u16string report;
    bool bEveryPicture = true;
    const char16_t* kDays[] = {u"Today", u"Yesterday"};
    for (int k = 0; k < 2; ++k) {
        if (pbStop != nullptr && *pbStop) return report;
        _COMIC_DATA strip{};
        if (!DatedStripOfDay(lpDated, now, k, &strip)) {
            report += std::u16string(kDays[k]) + u": the date could not be had from the system clock.\n";
            bEveryPicture = false;
            continue;
        }
        bEveryPicture = CheckDay(strip, kDays[k], pbStop, &report) && bEveryPicture;
    }

    const int n = DatedStripCount(lpDated);
    if (n == 0)
        report += u"The docklet would show no strip: set Days to retrieve to 1 or more.";
    else if (n == 1)
        report += u"The docklet would show 1 strip, today's.";
    else
        report += u"The docklet would show " + Wide(std::to_string(n)) + u" strips, today's first.";
    if (!bEveryPicture)
        report += u"\nA strip whose picture cannot be had shows the not-found picture: compare the image URL "
                  u"pattern with the address of a strip that opens in a browser.";
    return report;
}

}  // namespace zandelle
