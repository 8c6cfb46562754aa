// Inside the layer only: the two readers HtmlImages (html.h) chooses between
// when it is asked for the first <img> alone. Exported from the shared
// library for the layer's tests and fuzz targets, not for the docklet or the
// dock.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/html.h"
#include "platform/wintypes.h"

namespace platform::detail {

// The first <img> of a description read without libxml2, for the plain
// shapes feeds write: before the image only text and the start and end tags
// of ordinary elements (p, a, div, span, br, table cells, headings, ...)
// with well-formed attributes; the image's own tag complete, its src given.
// Where it answers, the answer is what libxml2's parser gives (HtmlImages of
// the parser module with maxImages 1): the image, or none when the whole
// text is such plain markup without an <img>. Anything else (comments,
// scripts, odd tag names, a '<' or a control character inside a tag, a
// repeated attribute, a src that is missing or empty, a named reference it
// does not know, a lone surrogate, ...) gives nullopt: libxml2 must read it.
ZP_EXPORT std::optional<std::vector<HtmlImage>> QuickFirstHtmlImage(std::u16string_view html);

// What libxml2's HTML parser in the parser module gives, whatever maxImages
// is (parser_module.cpp): HtmlImages without the quick reading.
ZP_EXPORT std::vector<HtmlImage> ParsedHtmlImages(std::u16string_view html, std::size_t maxImages);

}  // namespace platform::detail
