// The feed's parse from text with a fuzzed profile: element names, tag
// numbers, attributes and the two expressions, over any document.
//
// Input: "field=value" lines setting the profile (item, title, link,
// description, title_tag, link_tag, description_tag, title_attr, link_attr,
// description_attr, image_url, file_name), an empty line, then the
// document (UTF-8). Unset fields keep the new-docklet profile's values.
#include <cstdlib>
#include <string>

#include "core/profile_data.h"
#include "core/profiles.h"
#include "fuzz/fuzz_support.h"
#include "retrieval/feed_retrieval.h"
#include "tests/support/test_instance.h"

using namespace zandelle;

namespace {

template <size_t N>
void Set(WCHAR (&field)[N], std::string_view value) {
    lstrcpynW(field, Utf8ToUtf16(value).c_str(), N);
}

void SetAttribute(BOOL* inAttribute, WCHAR (&field)[101], std::string_view value) {
    *inAttribute = TRUE;
    Set(field, value);
}

void Apply(_RSS_PROFILE_DATA* r, std::string_view name, std::string_view value) {
    const int number = std::atoi(std::string(value).c_str());
    if (name == "item") Set(r->szItemElement, value);
    else if (name == "title") Set(r->szTitleElement, value);
    else if (name == "link") Set(r->szLinkElement, value);
    else if (name == "description") Set(r->szDescriptionElement, value);
    else if (name == "title_tag") r->iTitleTagNum = number;
    else if (name == "link_tag") r->iLinkTagNum = number;
    else if (name == "description_tag") r->iDescriptionTagNum = number;
    else if (name == "title_attr") SetAttribute(&r->bTitleInAttribute, r->szTitleAttribute, value);
    else if (name == "link_attr") SetAttribute(&r->bLinkInAttribute, r->szLinkAttribute, value);
    else if (name == "description_attr") SetAttribute(&r->bDescriptionInAttribute, r->szDescriptionAttribute, value);
    else if (name == "image_url") Set(r->szRegExImageURL, value);
    else if (name == "file_name") Set(r->szRegExImageFileName, value);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Items the profile cannot read raise messages.
    fuzzsupport::AnswerMessageBoxesSilently();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256 * 1024) return 0;
    _PROFILE_DATA* lpProfile = CreateDefaultProfile();
    auto* rss = static_cast<_RSS_PROFILE_DATA*>(lpProfile->lpProfileData);
    fuzzsupport::Lines lines(data, size);
    for (std::string_view line = lines.Next(); !line.empty(); line = lines.Next()) {
        const size_t eq = line.find('=');
        if (eq != std::string_view::npos) Apply(rss, line.substr(0, eq), line.substr(eq + 1));
    }
    testsupport::TestInstance instance;
    const BOOL failed = ParseFeedStrips(instance, rss, Utf8ToUtf16(lines.rest));
    if (failed && instance->strips.Count() != 0) std::abort();  // a failed parse leaves the list empty
    DeleteProfile(lpProfile);
    return 0;
}
