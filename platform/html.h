// Reading the HTML that feeds carry inside their items (an escaped or CDATA
// description, content:encoded, an Atom content or summary) with libxml2's
// HTML parser: never a regular expression, never anything loaded from the
// network or the disk.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wintypes.h"

namespace platform {

// One <img> element as written: its attributes' values with character
// references decoded (numeric ones 128-159, and C1 codes written as such, as
// the Windows-1252 characters HTML reads them as), white space at their ends
// removed; an attribute the element lacks is empty. A numeric reference to
// no character (&#0;, a surrogate) ends its value there, as libxml2 reads it.
struct HtmlImage {
    std::u16string src;
    std::u16string title;
    std::u16string alt;
};

// The <img> elements of an HTML fragment or document, in document order, at
// most maxImages of them (the parse stops reading once it has them). Tag and
// attribute names in any case, quoted or unquoted values, broken markup as
// libxml2's HTML parser recovers it; a <meta charset> is ignored (the text is
// already decoded). An image without a src (or with an empty one) is left
// out; a data: address is returned as written. Text that is no HTML at all
// gives none. Any thread may call.
ZP_EXPORT std::vector<HtmlImage> HtmlImages(std::u16string_view html, std::size_t maxImages = 16);

// Decodes the character references left in a text: decimal and hexadecimal
// ones (&#8217; &#x2019;) and HTML's named entities (&amp; &hellip; &eacute;,
// HTML 4's table), each only when it ends with ';'. A reference to 0, to a
// surrogate or beyond U+10FFFF gives U+FFFD; an unknown name stays as it is.
// Numeric references 128-159 are read as HTML reads them: as the
// Windows-1252 character of that byte (&#146; is U+2019).
ZP_EXPORT std::u16string HtmlDecodeEntities(std::u16string_view text);

}  // namespace platform
