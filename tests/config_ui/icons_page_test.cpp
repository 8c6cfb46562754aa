// The "Icons & Images" page, driven as a person would through the layer's
// dialog seam, over a copy of the images folder the test may add to.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config_ui/settings_sheet.h"
#include "abi/dock_abi.h"
#include "core/entry_points.h"
#include "core/profiles.h"
#include "core/settings_store.h"
#include "platform/dialog_automation.h"
#include "presentation/strip_composition.h"
#include "resources/docklet_resources.h"
#include "tests/support/scoped_overrides.h"
#include "tests/support/test_instance.h"

using namespace zandelle;
namespace fs = std::filesystem;

// The dock's image loader, image chooser and docklet folder, as the page
// sees them.
namespace {
std::optional<std::string> gBrowseAnswer;  // nullopt: the person cancels
// Every call of the chooser adds one entry, a cancelled one too, so a test can tell whether the
// chooser was asked at all and in which folder it was told to start.
std::vector<std::string> gBrowseRoots;
std::string gRelativeFolder;  // the docklet's folder as the dock names it
}  // namespace

// C linkage keeps the plain function name and default visibility lets it be exported, as for the
// other dock functions below. An empty gRelativeFolder hands back an empty string, which is the
// case most tests here run with.
extern "C" __attribute__((visibility("default"))) void DockletGetRelativeFolder(platform::HWND, char* szFolder) {
    platform::StringCchCopyA(szFolder, DOCK_FOLDER_BUFFER, gRelativeFolder.c_str());
}

extern "C" __attribute__((visibility("default"))) platform::GpImage* DockletLoadGDIPlusImage(const char* szImage) {
    // Starts as null, so a load that sets no image is reported to the caller as null. A null name
    // is turned into an empty path first, because a null pointer cannot become a string.
    platform::GpImage* image = nullptr;
    platform::GdipLoadImageFromFile(platform::Utf8ToUtf16(szImage ? szImage : "").c_str(), &image);
    return image;
}
extern "C" __attribute__((visibility("default"))) platform::BOOL DockletBrowseForImage(platform::HWND, char* szImage,
                                                                                      const char* szRoot) {
    gBrowseRoots.push_back(szRoot ? szRoot : "");
    // A cancel returns before szImage is written, so the caller's buffer keeps whatever it held.
    // The root has been recorded by then.
    if (!gBrowseAnswer) return FALSE;
    platform::StringCchCopyA(szImage, 270, gBrowseAnswer->c_str());
    return TRUE;
}

namespace {

// A made-up handle, not a loaded module. The resources are registered under it and the instance's
// hInstance gets the same value, so the two have to stay equal.
HINSTANCE TestModule() { return reinterpret_cast<HINSTANCE>(0x5000); }

constexpr int kIconsTab = 1;

// Each test gets its own temporary copy of the icons and a live instance pointed at it. A test
// sets fields of lpData_, opens the sheet through Configure, acts on it by control id, and after
// the sheet has ended compares lpData_ with what OK or Cancel should have left there.
class IconsPage : public ::testing::Test {
protected:
    void SetUp() override {
        // The globals outlive a test, so the folder one test sets must not reach the next.
        gRelativeFolder.clear();
        RegisterDockletResources(TestModule());
        // mkdtemp writes the unique name over the X's in place, so this has to be a writable array
        // and not a pointer to a literal.
        char szTemplate[] = "/tmp/icons-page-XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        root_ = szTemplate;
        images_ = (root_ / "icons").string();
        fs::copy(ZANDELLE_SOURCE_ICONS, images_, fs::copy_options::recursive);
        // A folder and a file with one name in two letter cases: only the
        // folder is a skin.
        fs::create_directory(fs::path(images_) / "Night");
        // Needs a file system that tells letter cases apart; otherwise this name would mean the
        // folder just made.
        std::ofstream(fs::path(images_) / "night") << "not a skin";

        lpData_->hInstance = TestModule();
        LoadSettings(lpData_, nullptr, nullptr);
        // Without a dock's relative folder, an absolute images folder is
        // used as it stands.
        StringCchCopyW(lpData_->szImagesFolder, 270, Utf8ToUtf16(images_).c_str());
        StringCchCopyW(lpData_->szSkinFolder, 270, u"default");
        // The settings were loaded before the images folder was changed, so the icon paths of the
        // instance and of each profile are resolved again, now to files in the temporary copy.
        ResolveImagePath(lpData_->szBackgroundImage, 270, u"background.png", lpData_->szImagesFolder, nullptr);
        ResolveImagePath(lpData_->szIconMenu, 270, u"menu.png", lpData_->szImagesFolder, nullptr);
        for (unsigned i = 0; i < lpData_->profiles.Count(); ++i) {
            _PROFILE_DATA* lpProfile = lpData_->profiles.Item(i);
            ResolveImagePath(lpProfile->szBackgroundImage, 270, u"background.png", lpData_->szImagesFolder, nullptr);
            ResolveImagePath(lpProfile->szIconMenu, 270, u"menu.png", lpData_->szImagesFolder, nullptr);
        }
        // Comes after both the images folder and the skin name have their test values.
        ResetSkinPaths(lpData_);
        gBrowseAnswer.reset();
        gBrowseRoots.clear();
    }
    void TearDown() override {
        instance_.Destroy();  // before its images' folder goes
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Opens the sheet on the Icons page; `drive` acts on the page and must
    // end the sheet.
    void Configure(const std::function<void(HWND sheet)>& drive) {
        // Counts the dialogs that came. OnConfigure returns after the sheet has ended, so the
        // count can be checked right behind it; 0 would mean that `drive` and its checks never
        // ran.
        int shown = 0;
        testsupport::ScopedDialogResponder respond([&](HWND sheet) {
            ++shown;
            ASSERT_EQ(UserSelectTab(sheet, kIconsTab), UserAction::Done);
            drive(sheet);
        });
        OnConfigure(lpData_);
        EXPECT_EQ(shown, 1);
    }

    // The controls belong to the page on show and not to the sheet, so the id is looked up in the
    // page afresh on each call, also after a change of tab.
    static HWND Item(HWND sheet, int id) { return GetDlgItem(ActionTarget(sheet), id); }
    static std::string Text(HWND sheet, int id) {
        for (const ControlState& c : DescribeControls(ActionTarget(sheet)))
            if (c.id == id) return Utf16ToUtf8(c.text);
        // A missing control gives a text of its own, so it cannot pass for a control that is
        // empty.
        return "<no control>";
    }
    static std::vector<std::string> Entries(HWND sheet, int id) {
        std::vector<std::string> entries;
        const LRESULT n = SendMessageW(Item(sheet, id), CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            WCHAR sz[270] = {};
            SendMessageW(Item(sheet, id), CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(sz));
            entries.push_back(Utf16ToUtf8(sz));
        }
        return entries;
    }
    // The size of the bitmap a picture shows; 0 x 0 without one.
    static std::pair<int, int> PictureSize(HWND sheet, int id) {
        // STM_GETIMAGE only lends the bitmap: the picture goes on using it, so it is measured and
        // not deleted here.
        auto hbmp = reinterpret_cast<HBITMAP>(SendMessageW(Item(sheet, id), STM_GETIMAGE, IMAGE_BITMAP, 0));
        SIZE size{0, 0};
        if (hbmp != nullptr) GetBitmapSize(hbmp, &size);
        return {static_cast<int>(size.cx), static_cast<int>(size.cy)};
    }
    std::string Image(const std::string& relative) const { return images_ + "/" + relative; }

    fs::path root_;
    std::string images_;
    testsupport::TestInstance instance_;
    // Has to be declared after instance_, because members are initialised in the order of their
    // declaration and this one is taken from it.
    _DOCKLET_STATE* const lpData_ = instance_;
};

TEST_F(IconsPage, AnotherSkinShowsTheSameFrameImageOfTheNewSkinAtOnce) {
    Configure([&](HWND sheet) {
        ASSERT_EQ(UserSelectText(Item(sheet, 1082), u"Top border"), UserAction::Done);
        EXPECT_EQ(Text(sheet, 1009), Image("default/tborder.png"));
        EXPECT_EQ(PictureSize(sheet, 1030), std::make_pair(4, 35)) << "4 x 35 stays 4 x 35";

        ASSERT_EQ(UserSelectText(Item(sheet, 1084), u"thin"), UserAction::Done);
        EXPECT_EQ(Text(sheet, 1082), "Top border");
        EXPECT_EQ(Text(sheet, 1009), Image("thin/tborder.png"));
        // The height goes from 15 to 35, so the width becomes 4 * 35 / 15 = 9.33, cut to 9.
        EXPECT_EQ(PictureSize(sheet, 1030), std::make_pair(9, 35)) << "4 x 15 enlarged to 35 high";
        UserPressCancel(sheet);
    });
}

TEST_F(IconsPage, ComingBackToThePageShowsTheLeftTopCornerAgain) {
    Configure([&](HWND sheet) {
        EXPECT_EQ(Entries(sheet, 1082),
                  (std::vector<std::string>{"Left-top corner", "Right-top corner", "Left-bottom corner",
                                            "Right-bottom corner", "Top border", "Bottom border", "Left border",
                                            "Right border"}));
        // The last of the eight entries, so a selection that survived the change of tab could not
        // be mistaken for the first entry.
        ASSERT_EQ(UserSelectText(Item(sheet, 1082), u"Right border"), UserAction::Done);
        EXPECT_EQ(Text(sheet, 1009), Image("default/rborder.png"));
        UserSelectTab(sheet, 0);
        UserSelectTab(sheet, kIconsTab);
        EXPECT_EQ(Entries(sheet, 1082).size(), 8u) << "filled afresh, not appended to";
        EXPECT_EQ(Text(sheet, 1082), "Left-top corner");
        EXPECT_EQ(Text(sheet, 1009), Image("default/ltcorner.png"));
        EXPECT_EQ(PictureSize(sheet, 1030), std::make_pair(35, 35));
        UserPressCancel(sheet);
    });
}

TEST_F(IconsPage, ListsOnlyFoldersAndSelectsTheSkinInAnyLetterCase) {
    StringCchCopyW(lpData_->szSkinFolder, 270, u"nIGHT");
    Configure([&](HWND sheet) {
        std::vector<std::string> entries = Entries(sheet, 1084);
        // The order in which a folder lists its entries is not fixed. Sorted by character value,
        // the capital N comes before the small letters.
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::string>{"Night", "default", "thin"}))
            << "no icon file, no \".\" or \"..\", not the file \"night\"";
        EXPECT_EQ(Text(sheet, 1084), "Night");
        UserPressCancel(sheet);
    });
}

TEST_F(IconsPage, ADockFolderStartingWithDotIsTakenFromTheDockProgramsFolder) {
    // The dock names its docklets' folders relative to its own program, which
    // is not where the process happens to be working.
    WCHAR szProgram[261] = {};
    GetModuleFileNameW(nullptr, szProgram, 260);
    const fs::path program = fs::path(Utf16ToUtf8(szProgram)).parent_path();
    // For a program in /build/tests this gives "./../../tmp/icons-page-abc/" with the temporary
    // folder's own name in it. The images folder is then only "icons", so the page has to join the
    // program's folder, this path and that name to find the skins.
    gRelativeFolder = "./" + fs::relative(root_, program).string() + "/";
    StringCchCopyW(lpData_->szImagesFolder, 270, u"icons");
    const fs::path working = fs::current_path();
    // Moves the process away from where it was, so that the working folder and the program's
    // folder are not the same base.
    fs::current_path(root_ / "icons");
    Configure([&](HWND sheet) {
        std::vector<std::string> entries = Entries(sheet, 1084);
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::string>{"Night", "default", "thin"})) << gRelativeFolder;
        EXPECT_EQ(Text(sheet, 1084), "default");
        UserPressCancel(sheet);
    });
    // The working folder belongs to the whole process, so it is put back before TearDown removes
    // the folder the process stands in and before other tests run.
    fs::current_path(working);
}

// Each row: what a person does to one of the two icons, and what OK stores.
TEST_F(IconsPage, BrowseAndResetStoreTheIconAfterOk) {
    struct Case {
        const char* what;
        int iButton;
        std::optional<std::string> answer;  // of the image chooser
        // A pointer to member, so that one loop can check either icon's field: lpData_->*c.szField
        // reads the one the row names.
        WCHAR (_DOCKLET_STATE::*szField)[270];
        std::string expected;  // relative to the images folder; empty: unchanged
    };
    const std::string chosen = Image("thin/ltcorner.png");
    const Case cases[] = {
        {"Browse for the background", 1031, chosen, &_DOCKLET_STATE::szBackgroundImage, "thin/ltcorner.png"},
        {"Browse answered with the default name finds it in the images folder", 1033, "menu.png",
         &_DOCKLET_STATE::szIconMenu, "menu.png"},
        {"Browse cancelled changes nothing", 1031, std::nullopt, &_DOCKLET_STATE::szBackgroundImage, ""},
        {"Reset the background", 1034, std::nullopt, &_DOCKLET_STATE::szBackgroundImage, "background.png"},
        {"Reset the menu icon", 1039, std::nullopt, &_DOCKLET_STATE::szIconMenu, "menu.png"},
    };
    // Neither a default icon nor the chosen one, so each row that should store something has to
    // change the field, and the cancelled Browse has to leave exactly this path. Both fields are
    // set back to it for every row, because OK in the row before stored a new one.
    const std::u16string before = Utf8ToUtf16(Image("thin/rbcorner.png"));
    for (const Case& c : cases) {
        StringCchCopyW(lpData_->szBackgroundImage, 270, before.c_str());
        StringCchCopyW(lpData_->szIconMenu, 270, before.c_str());
        gBrowseAnswer = c.answer;
        gBrowseRoots.clear();
        Configure([&](HWND sheet) {
            EXPECT_EQ(UserClick(Item(sheet, c.iButton)), UserAction::Done) << c.what;
            UserPressOk(sheet);
        });
        const std::string expected = c.expected.empty() ? Utf16ToUtf8(before) : Image(c.expected);
        EXPECT_EQ(Utf16ToUtf8(lpData_->*c.szField), expected) << c.what;
        if (c.iButton == 1031 || c.iButton == 1033)
            EXPECT_EQ(gBrowseRoots, std::vector<std::string>{images_ + "/"}) << c.what << ": starts in the images folder";
        else
            EXPECT_TRUE(gBrowseRoots.empty()) << c.what;
    }
}

TEST_F(IconsPage, CancelKeepsTheSkinAndOkStoresItsEightPaths) {
    _DOCKLET_STATE before{};
    CopyConfigFields(&before, lpData_);
    // Copies the texts, so they are compared by content and not by address. The order has to match
    // the indexes of SkinElementFileName, from 0 for the left-top corner to 7 for the right
    // border, for the comparison after OK to hold.
    const auto paths = [](const _DOCKLET_STATE* p) {
        return std::vector<std::u16string>{p->szLeftTopCorner,     p->szRightTopCorner, p->szLeftBottomCorner,
                                           p->szRightBottomCorner, p->szTopBorder,      p->szBottomBorder,
                                           p->szLeftBorder,        p->szRightBorder};
    };
    Configure([&](HWND sheet) {
        ASSERT_EQ(UserSelectText(Item(sheet, 1084), u"thin"), UserAction::Done);
        // Leaves the Icons page before the cancel, so the test also covers that a change of tab
        // does not carry the chosen skin into the live instance.
        UserSelectTab(sheet, 0);
        UserPressCancel(sheet);
    });
    EXPECT_EQ(Utf16ToUtf8(lpData_->szSkinFolder), "default");
    EXPECT_EQ(paths(lpData_), paths(&before));

    Configure([&](HWND sheet) {
        ASSERT_EQ(UserSelectText(Item(sheet, 1084), u"thin"), UserAction::Done);
        UserPressOk(sheet);
    });
    EXPECT_EQ(Utf16ToUtf8(lpData_->szSkinFolder), "thin");
    std::vector<std::u16string> expected;
    for (int i = 0; i < 8; ++i) expected.push_back(Utf8ToUtf16(Image("thin/" + Utf16ToUtf8(SkinElementFileName(i)))));
    EXPECT_EQ(paths(lpData_), expected);
    EXPECT_NE(lpData_->pTopBorder, nullptr) << "the new skin was loaded";
}

TEST_F(IconsPage, AbsoluteDimensionsIsStoredAsLeft) {
    // Any value but 0 shows as checked, but OK stores the state of the box and not the old number:
    // 7 left checked becomes 1.
    const struct {
        BOOL bIn;
        bool bCheck;
        BOOL bOut;
    } cases[] = {{0, true, 1}, {7, false, 0}, {7, true, 1}};
    for (const auto& c : cases) {
        lpData_->bAbsoluteDimensions = c.bIn;
        Configure([&](HWND sheet) {
            EXPECT_EQ(SendMessageW(Item(sheet, 1079), BM_GETCHECK, 0, 0) == BST_CHECKED, c.bIn != 0);
            UserSetCheck(Item(sheet, 1079), c.bCheck);
            UserPressOk(sheet);
        });
        EXPECT_EQ(lpData_->bAbsoluteDimensions, c.bOut) << "from " << c.bIn;
    }
}

}  // namespace
