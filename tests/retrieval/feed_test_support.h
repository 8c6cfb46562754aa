// What the feed tests share: a strip record to compare, the strips of an
// instance, and a small RSS 2.0 document to build feeds from.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/docklet_state.h"

namespace feedtest {

inline std::string N(const zandelle::WCHAR* s) { return zandelle::Utf16ToUtf8(zandelle::WideView(s)); }

struct Strip {
    std::string title, url, link, name;
    bool operator==(const Strip&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Strip& s) {
    return os << "{" << s.title << " | " << s.url << " | " << s.link << " | " << s.name << "}";
}

// The instance's strips, in order; the list is emptied for the next case.
inline std::vector<Strip> TakeStrips(zandelle::_DOCKLET_STATE* lpData) {
    std::vector<Strip> out;
    for (unsigned i = 0; i < lpData->strips.Count(); ++i) {
        const zandelle::_COMIC_DATA* s = lpData->strips.Item(i);
        out.push_back({N(s->szComicTitle), N(s->szImageURL), N(s->szComicLink), N(s->szImageFileName)});
    }
    zandelle::FreeStrips(lpData);
    return out;
}

inline std::string Rss(const std::string& items) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>Strips</title>" + items +
           "</channel></rss>";
}

inline std::string Item(const std::string& title, const std::string& link, const std::string& description) {
    return "<item><title>" + title + "</title><link>" + link + "</link><description>" + description +
           "</description></item>";
}

}  // namespace feedtest
