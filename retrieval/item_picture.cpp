#include "retrieval/item_picture.h"

#include <cinttypes>
#include <cstdio>

#include "retrieval/strip_download.h"

namespace zandelle {

namespace {

constexpr char16_t XHTML_NAMESPACE[] = u"http://www.w3.org/1999/xhtml";

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// The needle in lower case. Each description is scanned for a few of them,
// so the scan looks for the first character before comparing the rest.
bool ContainsNoCase(std::u16string_view text, std::u16string_view needle) {
    if (needle.empty()) return true;
    if (text.size() < needle.size()) return false;
    const char16_t first = needle.front();
    const char16_t firstUpper = first >= u'a' && first <= u'z' ? static_cast<char16_t>(first - u'a' + u'A') : first;
    const std::u16string_view rest = needle.substr(1);
    for (std::size_t i = 0, last = text.size() - needle.size(); i <= last; ++i) {
        const char16_t c = text[i];
        if ((c == first || c == firstUpper) && StartsWithNoCase(text.substr(i + 1), rest)) return true;
    }
    return false;
}

std::u16string Attribute(XmlElement* lpElement, std::u16string_view name) {
    return XmlGetAttributeNS(lpElement, u"", name).value_or(std::u16string());
}

// The address things in the item are relative to: the xml:base in effect
// at the element (itself relative to what is below), else the item's link,
// else the feed's address.
std::u16string BaseAddress(const PICTURE_SEARCH& search, XmlElement* lpAt) {
    std::u16string outer = search.szFeedAddress;
    if (!search.szLink.empty()) {
        std::u16string link = ResolveUrl(search.szFeedAddress, search.szLink);
        if (!link.empty()) outer = std::move(link);
    }
    const std::u16string xmlBase = XmlBase(lpAt);
    if (!xmlBase.empty()) {
        std::u16string base = ResolveUrl(outer, xmlBase);
        if (!base.empty()) return base;
    }
    return outer;
}

// The address, resolved, when it is one a strip can be downloaded from.
bool UsableAddress(const PICTURE_SEARCH& search, XmlElement* lpAt, std::u16string_view written,
                   std::u16string* address) {
    if (written.empty()) return false;
    std::u16string resolved = ResolveUrl(BaseAddress(search, lpAt), written);
    if (!StartsWithNoCase(resolved, u"http://") && !StartsWithNoCase(resolved, u"https://")) return false;
    if (resolved.size() >= static_cast<std::size_t>(IMAGE_URL_CAPACITY)) return false;
    *address = std::move(resolved);
    return true;
}

bool Found(const PICTURE_SEARCH& search, std::u16string address, std::u16string hover, std::u16string_view type,
           std::u16string_view szFoundIn, ITEM_PICTURE* lpPicture) {
    lpPicture->szFileName = PictureFileName(address, *search.lpExpressions, type, search.pbStop);
    lpPicture->szImageURL = std::move(address);
    lpPicture->szHoverText = std::move(hover);
    lpPicture->szFoundIn = szFoundIn;
    return true;
}

std::u16string HoverOf(const HtmlImage& image) { return !image.title.empty() ? image.title : image.alt; }

// The first usable <img> of an HTML text.
bool FirstImageOfHtml(const PICTURE_SEARCH& search, XmlElement* lpAt, std::u16string_view html,
                      std::u16string_view szFoundIn, ITEM_PICTURE* lpPicture) {
    if (!ContainsNoCase(html, u"<img")) return false;
    for (const HtmlImage& image : HtmlImages(html)) {
        std::u16string address;
        if (UsableAddress(search, lpAt, image.src, &address))
            return Found(search, std::move(address), HoverOf(image), u"", szFoundIn, lpPicture);
    }
    return false;
}

// The first usable <img> of an Atom text construct: escaped HTML, or XHTML
// written into the feed as elements.
bool FirstImageOfAtomText(const PICTURE_SEARCH& search, XmlElement* lpText, std::u16string_view szFoundIn,
                          ITEM_PICTURE* lpPicture) {
    if (Attribute(lpText, u"type") == u"xhtml") {
        for (XmlElement* lpImage : XmlElementsByNamespace(lpText, XHTML_NAMESPACE, u"img")) {
            std::u16string address;
            if (!UsableAddress(search, lpImage, Attribute(lpImage, u"src"), &address)) continue;
            std::u16string hover = Attribute(lpImage, u"title");
            if (hover.empty()) hover = Attribute(lpImage, u"alt");
            return Found(search, std::move(address), std::move(hover), u"", szFoundIn, lpPicture);
        }
        return false;
    }
    return FirstImageOfHtml(search, lpText, XmlText(lpText), szFoundIn, lpPicture);
}

std::vector<XmlElement*> MediaElements(XmlElement* lpItem, std::u16string_view name) {
    std::vector<XmlElement*> found = XmlElementsByNamespace(lpItem, MEDIA_NAMESPACE, name);
    if (found.empty()) found = XmlElementsByNamespace(lpItem, MEDIA_NAMESPACE_NO_SLASH, name);
    return found;
}

bool IsImageType(std::u16string_view type) { return StartsWithNoCase(type, u"image/"); }

std::u16string ExtensionForType(std::u16string_view type) {
    static constexpr struct {
        const char16_t* type;
        const char16_t* extension;
    } kTypes[] = {{u"image/png", u".png"},   {u"image/jpeg", u".jpg"}, {u"image/jpg", u".jpg"},
                  {u"image/pjpeg", u".jpg"}, {u"image/gif", u".gif"},  {u"image/webp", u".webp"},
                  {u"image/avif", u".avif"}, {u"image/bmp", u".bmp"},  {u"image/tiff", u".tif"},
                  {u"image/svg+xml", u".svg"}};
    for (const auto& entry : kTypes)
        if (StartsWithNoCase(type, entry.type) && type.size() == std::u16string_view(entry.type).size())
            return entry.extension;
    return u"";
}

std::u16string DecodedName(std::u16string_view text) {
    std::u16string source(text);
    std::u16string name(source.size() + 1, u'\0');
    DecodeUrlText(source.c_str(), name.data(), static_cast<int>(name.size()));
    name.resize(std::char_traits<char16_t>::length(name.c_str()));
    return name;
}

}  // namespace

std::u16string PictureFileName(std::u16string_view szImageURL, const IMAGE_LINK_EXPRESSIONS& expressions,
                               std::u16string_view szType, const std::atomic<bool>* pbStop) {
    if (expressions.pFileName != nullptr) {
        const std::string address = Utf16ToUtf8(szImageURL);
        std::size_t at = 0, length = 0;
        RegexLimits limits;
        limits.cancel = pbStop;
        if (RegexSearch(expressions.pFileName, address, &at, &length, limits) == RegexResult::Match) {
            std::u16string name = DecodedName(Utf8ToUtf16(address.substr(at, length)));
            if (IsValidDownloadFileName(name)) return name;
        }
    }

    // The path's last segment: after the authority, before a query or a
    // fragment.
    std::u16string_view path = szImageURL;
    if (std::size_t scheme = path.find(u"://"); scheme != std::u16string_view::npos) {
        path.remove_prefix(scheme + 3);
        std::size_t slash = path.find(u'/');
        path = slash == std::u16string_view::npos ? std::u16string_view() : path.substr(slash);
    }
    path = path.substr(0, std::min(path.find(u'?'), path.find(u'#')));
    if (std::size_t slash = path.rfind(u'/'); slash != std::u16string_view::npos) {
        std::u16string name = DecodedName(path.substr(slash + 1));
        if (IsValidDownloadFileName(name)) return name;
    }

    // FNV-1a over the address's UTF-8: the same address gives the same name.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016" PRIx64, Fnv1a64(Utf16ToUtf8(szImageURL)));
    return u"strip-" + Utf8ToUtf16(hex) + ExtensionForType(szType);
}

std::u16string HoverTextFor(const PICTURE_SEARCH& search, std::u16string_view szImageURL) {
    if (search.pDescription == nullptr || !ContainsNoCase(*search.pDescription, u"<img")) return {};
    // Without a title or alt attribute anywhere no <img> has a hover text:
    // the description need not be read as HTML.
    if (!ContainsNoCase(*search.pDescription, u"title") && !ContainsNoCase(*search.pDescription, u"alt")) return {};
    // The expression's address may stop before the src's query or fragment
    // ("a.png" of "a.png?w=900").
    auto same = [szImageURL](std::u16string_view src) {
        if (!src.starts_with(szImageURL)) return false;
        return src.size() == szImageURL.size() || src[szImageURL.size()] == u'?' || src[szImageURL.size()] == u'#';
    };
    auto matches = [&](const HtmlImage& image) {
        std::u16string address;
        return same(image.src) || (UsableAddress(search, search.lpItem, image.src, &address) && same(address));
    };
    // Most descriptions hold one picture, the one the expression found: the
    // parse that stops at the first <img> answers them without reading the
    // rest. The first image of that parse is the first of the full one.
    const std::vector<HtmlImage> first = HtmlImages(*search.pDescription, 1);
    if (first.empty()) return {};
    if (matches(first.front())) return HoverOf(first.front());
    const std::vector<HtmlImage> images = HtmlImages(*search.pDescription);
    for (std::size_t i = 1; i < images.size(); ++i)
        if (matches(images[i])) return HoverOf(images[i]);
    return {};
}

bool FindItemPicture(const PICTURE_SEARCH& search, ITEM_PICTURE* lpPicture) {
    XmlElement* lpItem = search.lpItem;
    std::u16string address;

    for (XmlElement* lpEncoded : XmlElementsByNamespace(lpItem, CONTENT_NAMESPACE, u"encoded")) {
        if (FirstImageOfHtml(search, lpEncoded, XmlText(lpEncoded), u"an <img> of content:encoded", lpPicture)) return true;
        break;  // the first one is the item's content
    }

    for (XmlElement* lpMedia : MediaElements(lpItem, u"content")) {
        const std::u16string type = Attribute(lpMedia, u"type");
        if (Attribute(lpMedia, u"medium") != u"image" && !IsImageType(type)) continue;
        if (UsableAddress(search, lpMedia, Attribute(lpMedia, u"url"), &address))
            return Found(search, std::move(address), u"", type, u"media:content", lpPicture);
    }
    for (XmlElement* lpThumbnail : MediaElements(lpItem, u"thumbnail")) {
        if (UsableAddress(search, lpThumbnail, Attribute(lpThumbnail, u"url"), &address))
            return Found(search, std::move(address), u"", u"", u"media:thumbnail", lpPicture);
    }

    for (XmlElement* lpEnclosure : XmlElementsByNamespace(lpItem, u"", u"enclosure")) {
        const std::u16string type = Attribute(lpEnclosure, u"type");
        if (!IsImageType(type)) continue;
        if (UsableAddress(search, lpEnclosure, Attribute(lpEnclosure, u"url"), &address))
            return Found(search, std::move(address), u"", type, u"the enclosure", lpPicture);
    }

    if (search.pDescription != nullptr &&
        FirstImageOfHtml(search, lpItem, *search.pDescription, u"an <img> of " + search.szDescriptionName, lpPicture))
        return true;
    const std::u16string ns = XmlNamespaceUri(lpItem);
    if (ns == ATOM_NAMESPACE || ns == ATOM03_NAMESPACE) {
        for (LPCWSTR szField : {u"content", u"summary"}) {
            for (XmlElement* lpText : XmlChildElements(lpItem, ns, szField))
                if (FirstImageOfAtomText(search, lpText, u"an <img> of the " + std::u16string(szField), lpPicture))
                    return true;
        }
    }
    return false;
}

}  // namespace zandelle
