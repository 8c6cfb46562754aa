// What the feed tests share: a strip record to compare, the strips of an
// instance, a small RSS 2.0 document to build feeds from, and the fixture
// that runs a retrieval and collects what it shows.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/docklet_state.h"
#include "core/profiles.h"
#include "tests/support/scoped_overrides.h"
#include "tests/support/test_instance.h"

namespace feedtest {

inline std::string N(const zandelle::WCHAR* s) { return zandelle::Utf16ToUtf8(zandelle::WideView(s)); }

struct Strip {
    std::string title, url, link, name;
    std::string hover = {};
    bool operator==(const Strip&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Strip& s) {
    os << "{" << s.title << " | " << s.url << " | " << s.link << " | " << s.name;
    if (!s.hover.empty()) os << " | hover: " << s.hover;
    return os << "}";
}

// The instance's strips, in order; the list is emptied for the next case.
inline std::vector<Strip> TakeStrips(zandelle::_DOCKLET_STATE* lpData) {
    std::vector<Strip> out;
    for (unsigned i = 0; i < lpData->strips.Count(); ++i) {
        const zandelle::_COMIC_DATA* s = lpData->strips.Item(i);
        out.push_back({N(s->szComicTitle), N(s->szImageURL), N(s->szComicLink), N(s->szImageFileName),
                       N(s->szHoverText)});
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

struct Outcome {
    bool failed;
    std::vector<std::string> messages;
    std::vector<Strip> strips;
};

// An instance without profiles and one profile of the new-docklet kind
// beside it: a retrieval reads only the profile it is handed.
class FeedFixture : public ::testing::Test {
public:  // for the table rows' lambdas too
    void SetUp() override {
        lpProfile_ = zandelle::CreateDefaultProfile();
        rss_ = static_cast<zandelle::_RSS_PROFILE_DATA*>(lpProfile_->lpProfileData);
    }
    void TearDown() override { zandelle::DeleteProfile(lpProfile_); }
    // Runs a retrieval; what it failed, showed and left in the list.
    Outcome Run(const std::function<zandelle::BOOL()>& retrieval) {
        messages_.clear();
        Outcome out;
        out.failed = retrieval() != zandelle::FALSE;
        out.messages = messages_;
        out.strips = TakeStrips(lpData_);
        return out;
    }

    testsupport::TestInstance lpData_;
    // Every message the retrieval shows, answered as a person would.
    testsupport::ScopedMessageBoxResponder messageBoxes_{
        [this](std::u16string_view, std::u16string_view text, zandelle::UINT) {
            messages_.push_back(zandelle::Utf16ToUtf8(text));
            return zandelle::IDOK;
        }};
    zandelle::_PROFILE_DATA* lpProfile_ = nullptr;
    zandelle::_RSS_PROFILE_DATA* rss_ = nullptr;
    std::vector<std::string> messages_;
};

}  // namespace feedtest
