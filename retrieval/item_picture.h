// Where an item's strip picture is when the profile's image expression
// finds none in its description: the places feeds put pictures, in order,
// and a file name for an address found there.
#pragma once

#include <atomic>
#include <string>

#include "core/platform_api.h"
#include "retrieval/feed_kinds.h"
#include "retrieval/image_link.h"

namespace zandelle {

struct ITEM_PICTURE {
    std::u16string szImageURL;  // absolute, http or https
    std::u16string szFileName;  // a name the download folder accepts
    std::u16string szHoverText; // the <img>'s title, else its alt
    std::u16string szFoundIn;   // for the feed test: "media:content", "an <img> of the description", ...
};

// What one item offers for the search.
struct PICTURE_SEARCH {
    XmlElement* lpItem;
    const std::u16string* pDescription;  // the description's value, when one was read
    std::u16string szDescriptionName;    // the description's element, as the feed test names it
    std::u16string szLink;               // the item's link as written (may be relative)
    std::u16string szFeedAddress;        // where the feed came from
    const IMAGE_LINK_EXPRESSIONS* lpExpressions;
    const std::atomic<bool>* pbStop;
};

// The picture, looked for in order: the first <img> of content:encoded; a
// media:content that is an image (by medium or type), then a
// media:thumbnail; an enclosure of an image type; the first <img> of the
// item's HTML fields (the description, Atom's content, then its summary).
// Relative addresses are resolved against the xml:base in effect, else the
// item's link, else the feed's address; only http and https addresses that
// fit the strip record count. False when the item has none.
bool FindItemPicture(const PICTURE_SEARCH& search, ITEM_PICTURE* lpPicture);

// The hover text of the <img> in the description whose address is the one
// the image expression found there; empty when there is none.
std::u16string HoverTextFor(const PICTURE_SEARCH& search, std::u16string_view szImageURL);

// A file name for a picture found outside the profile's expression: the
// profile's file-name expression when it gives a name the download folder
// accepts, else the address's last path segment (decoded), else "strip-"
// and a hash of the address with the extension its type suggests.
std::u16string PictureFileName(std::u16string_view szImageURL, const IMAGE_LINK_EXPRESSIONS& expressions,
                               std::u16string_view szType, const std::atomic<bool>* pbStop);

}  // namespace zandelle
