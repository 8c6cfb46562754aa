// The right-click menu: what it lists and what its commands change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_ui/context_menu.h"
#include "core/entry_points.h"
#include "core/profiles.h"
#include "platform/automation.h"
#include "tests/support/pump.h"
#include "tests/support/scoped_overrides.h"
#include "tests/support/test_instance.h"

using namespace zandelle;

namespace {

// One row as the popup responder was shown it. It is copied out, with the text turned into UTF-8,
// because the menu itself is destroyed before a test looks at the rows.
struct Entry {
    UINT id;
    UINT flags;
    std::string text;
    bool bitmap;
};

class ContextMenu : public ::testing::Test {
protected:
    // Builds the menu from the state as it stands, "shows" it to the responder and returns the
    // rows in menu order. The responder answers 0, nothing picked, so calling this changes no
    // state and a test may call it at any point.
    std::vector<Entry> Menu() {
        std::vector<Entry> entries;
        testsupport::ScopedPopupMenuResponder record([&](const std::vector<PopupMenuEntry>& shown) -> UINT {
            for (const auto& e : shown) entries.push_back({e.id, e.flags, Utf16ToUtf8(e.text), e.hasBitmap});
            return 0;
        });
        HMENU menu = BuildContextMenu(lpData_);
        TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr);
        DestroyMenu(menu);
        return entries;
    }
    void AddStrips(int n) {
        for (int i = 0; i < n; ++i) {
            // AppendStrip is handed the raw pointer and nothing here deletes it afterwards. Titles
            // count from 0, so the entry with id 100 is "Strip 0".
            auto* s = new _COMIC_DATA{};
            lstrcpynW(s->szComicTitle, (u"Strip " + Utf8ToUtf16(std::to_string(i))).c_str(), 501);
            AppendStrip(lpData_, s);
        }
        lpData_->iCurrentStrip = 0;
    }
    void AddProfiles(int n) {
        for (int i = 0; i < n; ++i) {
            _PROFILE_DATA* p = CreateDefaultProfile();
            StringCchPrintfW(p->szProfileTitle, 500, u"Profile %d", i);
            lpData_->profiles.Append(p);
        }
        // The count is kept beside the list, so it has to be refreshed after appending.
        // iCurrentProfile is left to the test.
        lpData_->iProfiles = static_cast<int>(lpData_->profiles.Count());
    }
    // Declared first, so it still answers while the instance ends.
    testsupport::ScopedMessageBoxResponder answers_{
        [](std::u16string_view, std::u16string_view, UINT) { return IDOK; }};
    testsupport::TestInstance instance_;
    // Initialised from instance_, so it must stay declared after it.
    _DOCKLET_STATE* const lpData_ = instance_;
};

std::vector<UINT> Ids(const std::vector<Entry>& entries) {
    std::vector<UINT> ids;
    for (const auto& e : entries) ids.push_back(e.id);
    return ids;
}

}  // namespace

TEST_F(ContextMenu, WithoutProfilesOrStrips) {
    EXPECT_EQ(Ids(Menu()), (std::vector<UINT>{1, 2, 5, 6}));
}

TEST_F(ContextMenu, ProfilesThenStripsInListOrder) {
    AddProfiles(2);
    lpData_->iCurrentProfile = 1;
    AddStrips(3);
    GpBitmap* b = nullptr;
    GdipCreateBitmapFromScan0(16, 16, 0, PixelFormat32bppARGB, nullptr, &b);
    // The menu handle is a bitmap of its own, so the GDI+ source can be disposed right after.
    GdipCreateHBITMAPFromBitmap(b, &lpData_->hbmpIconMenu, 0xFFFFFFFF);
    GdipDisposeImage(AsImage(b));
    auto menu = Menu();
    // Profile ids start at 1000 and strip ids at 100. That puts the two profiles at rows 3 and 4,
    // the three strips at rows 6 to 8 and the last entry at row 10, the indices used below.
    EXPECT_EQ(Ids(menu), (std::vector<UINT>{1, 2, 3, 1000, 1001, 4, 100, 101, 102, 5, 6}));
    EXPECT_EQ(menu[0].text, "Zandelle Docklet Settings...");
    EXPECT_EQ(menu[3].flags & MF_CHECKED, 0u);
    EXPECT_EQ(menu[4].flags & MF_CHECKED, MF_CHECKED) << "the current profile";
    EXPECT_EQ(menu[4].text, "Profile 1");
    for (int i = 6; i <= 8; ++i) {
        EXPECT_EQ(menu[i].flags & MF_CHECKED, MF_CHECKED) << "every strip entry is checked";
        EXPECT_TRUE(menu[i].bitmap) << "and shows the menu icon";
    }
    EXPECT_EQ(menu[10].text, "About Zandelle Docklet");
}

TEST_F(ContextMenu, BusyDisablesAllButAbout) {
    AddProfiles(1);
    AddStrips(1);
    // The flag alone makes the docklet busy; no thread runs here.
    lpData_->bRetrievingStrip = TRUE;
    for (const Entry& e : Menu()) {
        if (e.flags & MF_SEPARATOR) continue;
        EXPECT_EQ((e.flags & MF_DISABLED) != 0, e.id != 6) << e.id;
    }
}

// Strip ids run from 100 to 999, which is 900 of them; a 901st would get 1000, the first profile's
// id.
TEST_F(ContextMenu, NoMoreThan900Strips) {
    AddStrips(950);
    auto ids = Ids(Menu());
    UINT highest = 0;
    int strips = 0;
    for (UINT id : ids)
        if (id >= 100 && id < 1000) {
            ++strips;
            highest = std::max(highest, id);
        }
    EXPECT_EQ(strips, 900);
    EXPECT_EQ(highest, 999u);
}

TEST_F(ContextMenu, PickingAStripDropsItsPicturesPickingTheCurrentChangesNothing) {
    AddStrips(3);
    // Any non-null picture will do: the test only watches whether the pointer survives a command.
    GdipCreateBitmapFromScan0(4, 4, 0, PixelFormat32bppARGB, nullptr, &lpData_->pStripImage);
    DispatchMenuCommand(lpData_, 100);  // the current one
    EXPECT_NE(lpData_->pStripImage, nullptr);
    DispatchMenuCommand(lpData_, 102);
    EXPECT_EQ(lpData_->iCurrentStrip, 2);
    EXPECT_EQ(lpData_->pStripImage, nullptr) << "the next click prepares the new strip";
}

TEST_F(ContextMenu, SwitchingProfileKeepsTheOldStripsUntilTheUpdate) {
    AddProfiles(2);
    lpData_->iCurrentProfile = 0;
    AddStrips(3);
    DispatchMenuCommand(lpData_, 1000);  // the current profile: nothing
    EXPECT_EQ(lpData_->iCurrentStrip, 0);
    EXPECT_EQ(lpData_->hUpdateThread, nullptr);

    // A dated profile, so the update it starts needs no network.
    _PROFILE_DATA* dated = lpData_->profiles.Item(1);
    // The part must match iProfileType, so the default one is deleted through its concrete type
    // and replaced before the type is switched.
    delete static_cast<_RSS_PROFILE_DATA*>(dated->lpProfileData);
    auto* part = new _GOCOMICS_PROFILE_DATA{};
    part->iDays = 5;
    dated->lpProfileData = part;
    dated->iProfileType = PROFILE_TYPE_GOCOMICS;
    DispatchMenuCommand(lpData_, 1001);
    EXPECT_EQ(lpData_->iCurrentProfile, 1);
    EXPECT_NE(lpData_->hUpdateThread, nullptr) << "an update for the new profile";
    // The strips are read only once the update thread has ended; messages are pumped meanwhile,
    // for at most ten seconds.
    ASSERT_TRUE(PumpingWait([&] { return !AnyThreadRunning(lpData_); }, 10000));
    // Five days give five strips. They replace the three old ones; adding to them would give
    // eight.
    EXPECT_EQ(lpData_->strips.Count(), 5u);
    EXPECT_EQ(lpData_->iCurrentStrip, 0);
}
