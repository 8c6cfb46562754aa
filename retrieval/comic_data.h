// One strip of the current profile's list.
#pragma once

#include "core/platform_api.h"

namespace zandelle {

struct _COMIC_DATA {
    WCHAR szComicTitle[501];     // what menus and captions show
    WCHAR szImageURL[2049];      // where the image is downloaded from
    WCHAR szComicLink[2049];     // the web page a click on the strip opens
    WCHAR szImageFileName[261];  // the name of the download file
    WCHAR szHoverText[1025];     // the picture's own title (an <img>'s title, else its alt); may be empty
};

// What names a strip across updates and restarts: its page, else its
// picture's address ("A<i>-LastStrip" in the settings).
inline LPCWSTR StripKey(const _COMIC_DATA& strip) {
    return strip.szComicLink[0] != 0 ? strip.szComicLink : strip.szImageURL;
}

}  // namespace zandelle
