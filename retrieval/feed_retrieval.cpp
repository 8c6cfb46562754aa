#include "retrieval/feed_retrieval.h"

#include <cstdarg>
#include <memory>

#include "retrieval/image_link.h"

namespace zandelle {

namespace {

constexpr int TITLE_CAPACITY = 500;
constexpr int LINK_CAPACITY = 2048;

// The three fields of an item, each with the messages of its checks.
struct FIELD_RULE {
    LPCWSTR szElement;
    int iTagNum;
    BOOL bInAttribute;
    LPCWSTR szAttribute;
    LPCWSTR szCountMessage;
    LPCWSTR szNullMessage;
};

enum class Selection { Value, Rejected, Abort };

// Picks the k-th element named N below the item, then its text or one of its
// attributes. Rejected: the item is skipped (after its message). Abort: the
// whole retrieval fails with the type-mismatch code.
Selection SelectField(_DOCKLET_STATE* lpData, XmlElement* lpItem, const FIELD_RULE& rule, std::u16string* value) {
    std::vector<XmlElement*> nodes = XmlElementsByTagName(lpItem, WideView(rule.szElement));
    const int iLength = static_cast<int>(std::min<std::size_t>(nodes.size(), 0x7FFFFFFF));
    if (iLength < rule.iTagNum) {
        ShowRetrievalMessage(lpData, rule.szCountMessage, iLength, rule.iTagNum);
        return Selection::Rejected;
    }
    if (rule.iTagNum < 1) {
        ShowRetrievalMessage(lpData, rule.szNullMessage);
        return Selection::Rejected;
    }
    XmlElement* lpSelected = nodes[static_cast<std::size_t>(rule.iTagNum - 1)];
    if (rule.bInAttribute) {
        std::optional<std::u16string> attribute = XmlGetAttribute(lpSelected, WideView(rule.szAttribute));
        if (!attribute) return Selection::Abort;
        *value = std::move(*attribute);
    } else {
        *value = XmlText(lpSelected);
    }
    return Selection::Value;
}

struct DocumentDeleter {
    void operator()(XmlDocument* doc) const { XmlFree(doc); }
};

// The orderly way out of every failure after the request: the code, an empty
// list, failure.
BOOL AbortRetrieval(_DOCKLET_STATE* lpData, HRESULT hr) {
    ShowRetrievalMessage(lpData, u"Invalid Exception (%d)", static_cast<int>(hr));
    FreeStrips(lpData);
    return TRUE;
}

}  // namespace

void ShowRetrievalMessage(_DOCKLET_STATE* lpData, LPCWSTR szFormat, ...) {
    if (lpData->bStopRequested) return;
    WCHAR szMessage[2048];
    va_list args;
    va_start(args, szFormat);
    StringCchVPrintfW(szMessage, 2048, szFormat, args);
    va_end(args);
    // A stopping instance no longer has anyone to tell. The stop is raised
    // on the UI thread, so asking there, when the box would be shown, leaves
    // no gap between the question and the box.
    RunOnUiThread([&] {
        if (!lpData->bStopRequested) MessageBoxW(nullptr, szMessage, u"Zandelle Docklet", MB_OK);
    });
}

BOOL RetrieveFeedStrips(_DOCKLET_STATE* lpData, const _PROFILE_DATA* lpProfile) {
    if (lpProfile == nullptr || lpProfile->iProfileType != PROFILE_TYPE_RSS || lpProfile->lpProfileData == nullptr)
        return TRUE;
    const _RSS_PROFILE_DATA* lpRss = static_cast<const _RSS_PROFILE_DATA*>(lpProfile->lpProfileData);
    std::u16string text;
    if (FetchFeedText(lpData, lpRss, &text)) return TRUE;
    return ParseFeedStrips(lpData, lpRss, std::move(text));
}

BOOL FetchFeedText(_DOCKLET_STATE* lpData, const _RSS_PROFILE_DATA* lpRss, std::u16string* text) {
    FeedResponse response = HttpGetFeed(std::u16string(WideView(lpRss->szRssFeed)), &lpData->bStopRequested);
    if (response.hr < 0) return AbortRetrieval(lpData, response.hr);
    if (response.status != 200) {
        ShowRetrievalMessage(lpData, u"Invalid status (%d)", static_cast<int>(response.status));
        return TRUE;
    }
    *text = std::move(response.text);
    return FALSE;
}

BOOL ParseFeedStrips(_DOCKLET_STATE* lpData, const _RSS_PROFILE_DATA* lpRss, std::u16string text) {
    auto abort = [lpData](HRESULT hr) { return AbortRetrieval(lpData, hr); };

    // The document holds its own copy: a large feed is not kept twice while
    // its items are read.
    std::unique_ptr<XmlDocument, DocumentDeleter> doc(XmlLoad(text));
    text.clear();
    text.shrink_to_fit();
    if (!doc) {
        ShowRetrievalMessage(lpData, u"pXMLDocPtr->loadXML failed (%d)", 0);
        return abort(0);
    }

    const std::vector<XmlElement*> items = XmlElementsByTagName(doc.get(), WideView(lpRss->szItemElement));

    const FIELD_RULE title{lpRss->szTitleElement, lpRss->iTitleTagNum, lpRss->bTitleInAttribute,
                           lpRss->szTitleAttribute, u"invalid number of title elements (%d) selected(%d)",
                           u"invalid title element (null)"};
    const FIELD_RULE description{lpRss->szDescriptionElement, lpRss->iDescriptionTagNum,
                                 lpRss->bDescriptionInAttribute, lpRss->szDescriptionAttribute,
                                 u"invalid number of description elements (%d) selected(%d)",
                                 u"invalid description element (null)"};
    const FIELD_RULE link{lpRss->szLinkElement, lpRss->iLinkTagNum, lpRss->bLinkInAttribute, lpRss->szLinkAttribute,
                          u"invalid number of link elements (%d) selected(%d)", u"invalid link element (null)"};

    // Compiled once for the whole feed: the result is the same as compiling
    // them for every item.
    IMAGE_LINK_EXPRESSIONS expressions =
        CompileImageLinkExpressions(lpRss->szRegExImageURL, lpRss->szRegExImageFileName);
    struct ExpressionsGuard {
        IMAGE_LINK_EXPRESSIONS& e;
        ~ExpressionsGuard() { FreeImageLinkExpressions(e); }
    } expressionsGuard{expressions};

    WCHAR szTitle[TITLE_CAPACITY];
    WCHAR szImageURL[IMAGE_URL_CAPACITY];
    WCHAR szLink[LINK_CAPACITY];
    WCHAR szFileName[IMAGE_FILE_NAME_CAPACITY];
    std::u16string value;

    int iStrips = 0;
    for (XmlElement* lpItem : items) {
        if (lpData->bStopRequested) return abort(E_ABORT);
        szTitle[0] = szImageURL[0] = szLink[0] = szFileName[0] = 0;
        bool bValid = true;

        // Title, description, link: always all three, so an item can raise a
        // message for each.
        switch (SelectField(lpData, lpItem, title, &value)) {
        case Selection::Abort: return abort(DISP_E_TYPEMISMATCH);
        case Selection::Rejected: bValid = false; break;
        case Selection::Value: lstrcpynW(szTitle, value.c_str(), TITLE_CAPACITY); break;
        }
        switch (SelectField(lpData, lpItem, description, &value)) {
        case Selection::Abort: return abort(DISP_E_TYPEMISMATCH);
        case Selection::Rejected: bValid = false; break;
        case Selection::Value:
            if (!ExtractImageLink(value.c_str(), expressions, szImageURL, szFileName, &lpData->bStopRequested))
                bValid = false;
            break;
        }
        switch (SelectField(lpData, lpItem, link, &value)) {
        case Selection::Abort: return abort(DISP_E_TYPEMISMATCH);
        case Selection::Rejected: bValid = false; break;
        case Selection::Value: lstrcpynW(szLink, value.c_str(), LINK_CAPACITY); break;
        }
        if (!bValid) continue;

        auto* lpStrip = new (std::nothrow) _COMIC_DATA{};
        if (lpStrip == nullptr) return abort(E_OUTOFMEMORY);
        lstrcpynW(lpStrip->szComicTitle, szTitle, 500);
        lstrcpynW(lpStrip->szComicLink, szLink, 2048);
        lstrcpynW(lpStrip->szImageURL, szImageURL, 2048);
        lstrcpynW(lpStrip->szImageFileName, szFileName, 260);
        if (!AppendStrip(lpData, lpStrip)) return abort(E_OUTOFMEMORY);
        // The menu offers no more; the items after these would only cost
        // memory (a feed of tiny items holds hundreds of thousands).
        if (++iStrips == MAX_STRIPS) break;
    }
    return FALSE;
}

}  // namespace zandelle
