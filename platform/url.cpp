// Reference resolution as RFC 3986 section 5.2 writes it out, on the UTF-16
// text itself: the parts are views into the two inputs, and the only string
// built is the result.
#include "platform/url.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace platform {

namespace {

// A reference split by the grammar of RFC 3986 appendix B:
//   ^(([^:/?#]+):)?(//([^/?#]*))?([^?#]*)(\?([^#]*))?(#(.*))?
// A part that was not written is absent, which is not the same as empty
// ("x?" has an empty query, "x" none).
struct UrlParts {
    std::u16string_view scheme, authority, path, query, fragment;
    bool hasScheme = false, hasAuthority = false, hasQuery = false, hasFragment = false;
};

// Section 3.1: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ). Appendix B's
// expression takes anything before the first ':' as a scheme; a resolver
// that did would give "a b:c" or ";x:y" a scheme of their own, where
// browsers read them as relative paths.
bool IsScheme(std::u16string_view s) {
    auto alpha = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (s.empty() || !alpha(s.front())) return false;
    return std::all_of(s.begin(), s.end(), [&](char16_t c) {
        return alpha(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
    });
}

UrlParts Split(std::u16string_view s) {
    UrlParts parts;
    const std::size_t schemeEnd = s.find_first_of(u":/?#");
    if (schemeEnd != std::u16string_view::npos && s[schemeEnd] == u':' && IsScheme(s.substr(0, schemeEnd))) {
        parts.hasScheme = true;
        parts.scheme = s.substr(0, schemeEnd);
        s.remove_prefix(schemeEnd + 1);
    }
    if (s.starts_with(u"//")) {
        s.remove_prefix(2);
        const std::size_t end = std::min(s.find_first_of(u"/?#"), s.size());
        parts.hasAuthority = true;
        parts.authority = s.substr(0, end);
        s.remove_prefix(end);
    }
    const std::size_t hash = s.find(u'#');
    if (hash != std::u16string_view::npos) {
        parts.hasFragment = true;
        parts.fragment = s.substr(hash + 1);
        s = s.substr(0, hash);
    }
    const std::size_t question = s.find(u'?');
    if (question != std::u16string_view::npos) {
        parts.hasQuery = true;
        parts.query = s.substr(question + 1);
        s = s.substr(0, question);
    }
    parts.path = s;
    return parts;
}

// Section 5.2.4, appending to out. The input is read as a view and the
// output only ever loses its last segment, so no step copies the buffer.
void AppendWithoutDotSegments(std::u16string_view in, std::u16string& out) {
    const std::size_t floor = out.size();  // what out held before: never removed
    auto dropLastSegment = [&out, floor] {
        const std::size_t slash = out.rfind(u'/');
        out.resize(slash == std::u16string::npos || slash < floor ? floor : slash);
    };
    while (!in.empty()) {
        if (in.starts_with(u"../")) {  // A
            in.remove_prefix(3);
        } else if (in.starts_with(u"./")) {
            in.remove_prefix(2);
        } else if (in.starts_with(u"/./")) {  // B
            in.remove_prefix(2);
        } else if (in == u"/.") {
            in = u"/";
        } else if (in.starts_with(u"/../")) {  // C
            in.remove_prefix(3);
            dropLastSegment();
        } else if (in == u"/..") {
            in = u"/";
            dropLastSegment();
        } else if (in == u"." || in == u"..") {  // D
            in = {};
        } else {  // E: the first segment, its leading '/' included
            const std::size_t end = std::min(in.find(u'/', 1), in.size());
            out.append(in.substr(0, end));
            in.remove_prefix(end);
        }
    }
}

bool IsBlank(char16_t c) { return c <= u' '; }

std::u16string_view Trim(std::u16string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::u16string ResolveUrl(std::u16string_view base, std::u16string_view reference) {
    const UrlParts r = Split(Trim(reference));
    UrlParts b;
    if (!r.hasScheme) {
        b = Split(Trim(base));
        if (!b.hasScheme) return {};
    }
    // Section 5.2.2 (a strict parser: "http:g" keeps its own scheme), with
    // section 5.3's recomposition done on the way.
    const UrlParts& authoritySource = r.hasScheme || r.hasAuthority ? r : b;
    std::u16string target;
    target.reserve(base.size() + reference.size() + 1);
    target.append(r.hasScheme ? r.scheme : b.scheme).push_back(u':');
    if (authoritySource.hasAuthority) target.append(u"//").append(authoritySource.authority);

    const UrlParts* querySource = &r;
    if (&authoritySource == &r) {
        AppendWithoutDotSegments(r.path, target);
    } else if (r.path.empty()) {
        target.append(b.path);
        if (!r.hasQuery) querySource = &b;
    } else if (r.path.front() == u'/') {
        AppendWithoutDotSegments(r.path, target);
    } else {
        // Section 5.2.3's merge, then the dot segments of the merged path.
        std::u16string merged;
        if (b.hasAuthority && b.path.empty()) {
            merged.reserve(1 + r.path.size());
            merged.push_back(u'/');
        } else {
            const std::size_t slash = b.path.rfind(u'/');
            const std::size_t keep = slash == std::u16string_view::npos ? 0 : slash + 1;
            merged.reserve(keep + r.path.size());
            merged.append(b.path.substr(0, keep));
        }
        merged.append(r.path);
        AppendWithoutDotSegments(merged, target);
    }
    if (querySource->hasQuery) target.append(u"?").append(querySource->query);
    if (r.hasFragment) target.append(u"#").append(r.fragment);
    return target;
}

}  // namespace platform
