// One strip of the current profile's list.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/platform_api.h"

namespace zandelle {

// A text field of a strip: it holds what it holds (a list keeps hundreds of
// strips whose fields are mostly short), cut to the capacity N of the field
// it stands for (N characters with the terminator), and reads as the
// terminated text it would be in a fixed buffer of N.
template <std::size_t N>
class STRIP_TEXT {
public:
    operator LPCWSTR() const { return text_.c_str(); }
    operator std::u16string_view() const { return text_; }
    LPCWSTR c_str() const { return text_.c_str(); }
    std::u16string_view view() const { return text_; }
    bool empty() const { return text_.empty(); }
    std::size_t size() const { return text_.size(); }
    // The terminator past the end, as the fixed buffer had.
    char16_t operator[](std::size_t i) const { return i < text_.size() ? text_[i] : u'\0'; }
    // As lstrcpynW into the fixed buffer: up to the source's terminator, at
    // most N - 1 units, cut on a whole character.
    void Assign(LPCWSTR src, std::size_t cchMax = N) {
        const std::size_t room = (cchMax < N ? cchMax : N) - 1;
        std::size_t n = 0;
        if (src != nullptr)
            while (n <= room && src[n] != 0) ++n;
        if (n <= room) {
            text_.assign(src != nullptr ? src : u"", n);
        } else {
            // Longer than the field: the layer's cut, on a whole character.
            std::u16string cut(room + 1, u'\0');
            lstrcpynW(cut.data(), src, static_cast<int>(room + 1));
            cut.resize(std::u16string_view(cut.c_str()).size());
            text_ = std::move(cut);
        }
        if (text_.capacity() - text_.size() > 16) text_.shrink_to_fit();
    }
    void Clear() { text_.clear(); }

private:
    std::u16string text_;
};

// lstrcpynW into a strip's field, so a record is filled as its fixed-size
// fields were; the layer's own for every other buffer.
using platform::lstrcpynW;
template <std::size_t N>
void lstrcpynW(STRIP_TEXT<N>& dest, LPCWSTR src, int cchMax) {
    if (cchMax > 0) dest.Assign(src, static_cast<std::size_t>(cchMax));
}

struct _COMIC_DATA {
    STRIP_TEXT<501> szComicTitle;     // what menus and captions show
    STRIP_TEXT<2049> szImageURL;      // where the image is downloaded from
    STRIP_TEXT<2049> szComicLink;     // the web page a click on the strip opens
    STRIP_TEXT<261> szImageFileName;  // the name of the download file
    STRIP_TEXT<1025> szHoverText;     // the picture's own title (an <img>'s title, else its alt); may be empty
};

// What names a strip across updates and restarts: its page, else its
// picture's address ("A<i>-LastStrip" in the settings).
inline LPCWSTR StripKey(const _COMIC_DATA& strip) {
    return strip.szComicLink[0] != 0 ? strip.szComicLink.c_str() : strip.szImageURL.c_str();
}

}  // namespace zandelle
