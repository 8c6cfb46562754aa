// The About box and the settings sheet with its General page, driven as a
// person would through the layer's dialog seam.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "config_ui/settings_sheet.h"
#include "core/entry_points.h"
#include "core/profiles.h"
#include "core/settings_store.h"
#include "platform/dialog_automation.h"
#include "platform/qt_bridge.h"
#include "presentation/docklet_display.h"
#include "resources/docklet_resources.h"
#include "tests/support/scoped_overrides.h"
#include "tests/support/test_instance.h"

using namespace zandelle;

// The host functions the apply step is seen through.
namespace {
// Guards gImageFiles and gLabels, which the exported functions below write and the tests read. It
// is not recursive, so a test must release it before it runs anything that may call those
// functions.
std::mutex gHostMutex;
std::vector<std::string> gImageFiles;
int gLabels = 0;
}  // namespace

// C linkage and default visibility keep the plain name visible outside the test program. A null
// path is recorded as an empty string, since a std::string cannot be built from null, so such a
// call still counts as one entry.
extern "C" __attribute__((visibility("default"))) void DockletSetImageFile(platform::HWND, const char* szImage) {
    std::lock_guard<std::mutex> lock(gHostMutex);
    gImageFiles.push_back(szImage ? szImage : "");
}
// Counts the calls and drops the text: the tests ask whether a label was drawn, not what it said.
extern "C" __attribute__((visibility("default"))) void DockletSetLabel(platform::HWND, const char*) {
    std::lock_guard<std::mutex> lock(gHostMutex);
    ++gLabels;
}
// The pointer starts as null, so a load that writes nothing hands null to the caller instead of an
// uninitialised pointer.
extern "C" __attribute__((visibility("default"))) platform::GpImage* DockletLoadGDIPlusImage(const char* szImage) {
    platform::GpImage* image = nullptr;
    platform::GdipLoadImageFromFile(platform::Utf8ToUtf16(szImage ? szImage : "").c_str(), &image);
    return image;
}

namespace {

// A made-up handle that serves as a key. The same value has to go to RegisterDockletResources and
// into hInstance, or the dialogs would look for their templates under another module.
HINSTANCE TestModule() { return reinterpret_cast<HINSTANCE>(0x5000); }

class SettingsSheet : public ::testing::Test {
protected:
    // The recorders are globals and outlive each test's fixture, so they are emptied here. That
    // happens after Prepare, which runs without the lock and whose own host calls, if it makes
    // some, are thereby dropped.
    void SetUp() override {
        RegisterDockletResources(TestModule());
        Prepare(lpData_);
        std::lock_guard<std::mutex> lock(gHostMutex);
        gImageFiles.clear();
        gLabels = 0;
    }
    // The built-in settings and their default profile, their image paths
    // resolved as a start resolves them; no update runs.
    static void Prepare(_DOCKLET_STATE* lpData) {
        lpData->hInstance = TestModule();
        // Null for both the file and the section, so no stored settings are read and tests start
        // from the same values.
        LoadSettings(lpData, nullptr, nullptr);
        ResolveImagePath(lpData->szBackgroundImage, 270, u"background.png", lpData->szImagesFolder, nullptr);
        ResolveImagePath(lpData->szIconMenu, 270, u"menu.png", lpData->szImagesFolder, nullptr);
        // Profiles carry image paths of their own. The apply step takes them from the current
        // profile when there is one and from the instance otherwise, so both sets need resolving.
        for (unsigned i = 0; i < lpData->profiles.Count(); ++i) {
            _PROFILE_DATA* lpProfile = lpData->profiles.Item(i);
            ResolveImagePath(lpProfile->szBackgroundImage, 270, u"background.png", lpData->szImagesFolder, nullptr);
            ResolveImagePath(lpProfile->szIconMenu, 270, u"menu.png", lpData->szImagesFolder, nullptr);
        }
    }

    // Opens the sheet of an instance; `drive` acts on it as a person and
    // must end it. Returns how often a sheet was shown.
    int Configure(_DOCKLET_STATE* lpData, const std::function<void(HWND sheet)>& drive) {
        int shown = 0;
        // Stays installed until this function returns, which covers the whole of OnConfigure. The
        // lambda may therefore hold `shown` and `drive` by reference.
        testsupport::ScopedDialogResponder respond([&](HWND dialog) {
            // A failed ASSERT returns from the lambda alone: the dialog is then neither counted
            // nor driven, and the test goes on after OnConfigure.
            ASSERT_TRUE(IsPropertySheet(dialog)) << "only the sheet is shown, never its placeholder";
            ++shown;
            drive(dialog);
        });
        OnConfigure(lpData);
        return shown;
    }
    int Configure(const std::function<void(HWND sheet)>& drive) { return Configure(lpData_, drive); }

    // A snapshot: later clicks do not change the returned map, so call this again after acting.
    // Looking up an id that is not there with [] adds a default ControlState instead of failing.
    static std::map<int, ControlState> Controls(HWND sheet) {
        std::map<int, ControlState> byId;
        for (const ControlState& c : DescribeControls(ActionTarget(sheet))) byId[c.id] = c;
        return byId;
    }
    // Ids are looked up in the window ActionTarget gives for the sheet, not in the sheet itself,
    // so select the right tab before asking for a control of another page.
    static HWND Item(HWND sheet, int id) { return GetDlgItem(ActionTarget(sheet), id); }

    // Must stay declared ahead of lpData_, which is initialised from it; members are initialised
    // in order of declaration.
    testsupport::TestInstance instance_;
    _DOCKLET_STATE* const lpData_ = instance_;
};

TEST_F(SettingsSheet, OpensOnGeneralWithFiveTabsAndTheInstanceValues) {
    StringCchCopyW(lpData_->szTitle, 500, u"My comics");
    lpData_->iDockletData = DISPLAY_STRIP_TITLE;
    // Two flags at once: the profile title picks the button, and DISPLAY_NOTHING disables the
    // label group without losing that choice. The checks on 1091 and 1088 below look for both.
    lpData_->iLabelData = DISPLAY_PROFILE_TITLE | DISPLAY_NOTHING;
    lpData_->iStripData = DISPLAY_STRIP_LINK;
    lpData_->bSavePos = TRUE;
    EXPECT_EQ(Configure([&](HWND sheet) {
                  EXPECT_EQ(Utf16ToUtf8(DialogCaption(sheet)), "Configure Zandelle Docklet");
                  EXPECT_EQ(Utf16ToUtf8(CurrentTabText(sheet)), "General");
                  auto c = Controls(sheet);
                  EXPECT_EQ(Utf16ToUtf8(c[1003].text), "My comics");
                  EXPECT_TRUE(c[1076].checked);
                  EXPECT_FALSE(c[1075].checked);
                  EXPECT_TRUE(c[1091].checked);
                  EXPECT_TRUE(c[1088].checked);
                  // Disabled by the label mask alone. The docklet and strip masks lack the
                  // "nothing" flag, so their controls in the next line stay enabled.
                  for (int id : {1081, 1091, 1083, 1085}) EXPECT_FALSE(c[id].enabled) << id;
                  for (int id : {1075, 1093, 1076, 1077, 1078, 1086}) EXPECT_TRUE(c[id].enabled) << id;
                  EXPECT_TRUE(c[1086].checked);
                  EXPECT_TRUE(c[1090].checked);
                  EXPECT_EQ(UserSelectTabText(sheet, u"Icons & Images"), UserAction::Done)
                      << "the tab shows one ampersand";
                  for (const char16_t* title : {u"Docklet Font", u"Strip Font", u"RSS Feed Profiles"})
                      EXPECT_EQ(UserSelectTabText(sheet, title), UserAction::Done);
                  EXPECT_EQ(UserPressCancel(sheet), UserAction::Done);
              }),
              1);
}

// Each row: what a person does on the General page, then the masks stored.
TEST_F(SettingsSheet, GeneralPageStoresTheMasksAsLeft) {
    struct Case {
        const char* what;
        int iDockletIn, iLabelIn, iStripIn;
        // The order matters, because checking a "show nothing" box disables the buttons of its
        // group. A row that wants both has to pick the button first.
        std::vector<std::pair<int, bool>> checks;  // control, wanted state, in order
        int iDockletOut, iLabelOut, iStripOut;
    };
    // Docklet and label masks hold one button's value plus flag 1, while strip values add up. Row
    // two: button 4, then flag 1, gives 5. Row three: 6 is 2 and 4, of which 2 comes first; 24 is
    // 16 and 8, of which 16 comes first. Row six: 3 loses flag 1 and becomes 2, and 13 becomes 12,
    // which is 4 and 8 together.
    const Case cases[] = {
        {"nothing changed", 2, 4, 12, {}, 2, 4, 12},
        {"strip title and 'no docklet info' make 4 xor 1", 2, 2, 0, {{1076, true}, {1087, true}}, 5, 2, 0},
        {"several flags read from the file keep the first in 2, 16, 4, 8 order", 6, 24, 0, {}, 2, 16, 0},
        {"no radio button checked stores 0", 0, 0, 0, {}, 0, 0, 0},
        {"hide label keeps the chosen button next to flag 1", 2, 8, 0, {{1088, true}}, 2, 9, 0},
        {"unchecking 'show nothing' clears flag 1", 3, 3, 13, {{1087, false}, {1088, false}, {1089, false}}, 2, 2, 12},
        {"strip checks add up", 0, 0, 0, {{1078, true}, {1086, true}}, 0, 0, 12},
    };
    for (const Case& c : cases) {
        // All three masks are set anew for each row, so what the row before stored on the same
        // instance has no influence.
        lpData_->iDockletData = c.iDockletIn;
        lpData_->iLabelData = c.iLabelIn;
        lpData_->iStripData = c.iStripIn;
        Configure([&](HWND sheet) {
            for (auto [id, on] : c.checks) EXPECT_EQ(UserSetCheck(Item(sheet, id), on), UserAction::Done) << c.what;
            EXPECT_EQ(UserPressOk(sheet), UserAction::Done);
        });
        EXPECT_EQ(lpData_->iDockletData, c.iDockletOut) << c.what;
        EXPECT_EQ(lpData_->iLabelData, c.iLabelOut) << c.what;
        EXPECT_EQ(lpData_->iStripData, c.iStripOut) << c.what;
    }
}

TEST_F(SettingsSheet, StoredFiveShowsTheTitleButtonCheckedAndDisabled) {
    lpData_->iDockletData = 2;
    Configure([&](HWND sheet) {
        // Has to come before the click on 1087, which disables this button. The value goes from 2
        // to 4, and flag 1 then makes it 5.
        UserClick(Item(sheet, 1076));
        UserClick(Item(sheet, 1087));
        UserPressOk(sheet);
    });
    // Stops here on another value, since the second sheet is meant to show how a stored 5 is read
    // back.
    ASSERT_EQ(lpData_->iDockletData, 5);
    Configure([&](HWND sheet) {
        auto c = Controls(sheet);
        EXPECT_TRUE(c[1087].checked);
        EXPECT_TRUE(c[1076].checked);
        EXPECT_FALSE(c[1076].enabled);
        EXPECT_FALSE(c[1075].checked) << "the click on 1076 unchecked the group's other button";
        UserPressCancel(sheet);
    });
}

TEST_F(SettingsSheet, ShowNothingDisablesItsButtonsWhichKeepTheirChecks) {
    // 16 stands for button 1093, and the strip value 4 in the next line for check box 1078; both
    // are looked for again once they are disabled.
    lpData_->iDockletData = 16;
    lpData_->iStripData = 4;
    Configure([&](HWND sheet) {
        UserClick(Item(sheet, 1087));
        UserClick(Item(sheet, 1089));
        auto c = Controls(sheet);
        for (int id : {1075, 1093, 1076, 1077, 1078, 1086}) EXPECT_FALSE(c[id].enabled) << id;
        EXPECT_TRUE(c[1093].checked);
        EXPECT_TRUE(c[1078].checked);
        EXPECT_EQ(UserClick(Item(sheet, 1075)), UserAction::Disabled) << "a person cannot click it now";
        for (int id : {1081, 1091, 1083, 1085}) EXPECT_TRUE(c[id].enabled) << "the label group is its own";
        UserClick(Item(sheet, 1087));
        // Asks the window itself, because `c` was taken before this click and still says disabled.
        EXPECT_TRUE(IsWindowEnabled(Item(sheet, 1093)));
        UserPressOk(sheet);
    });
    EXPECT_EQ(lpData_->iDockletData, 16);
    // The 4 from before plus flag 1: box 1089 was checked above and not cleared again, unlike
    // 1087.
    EXPECT_EQ(lpData_->iStripData, 5);
}

TEST_F(SettingsSheet, CancelEscapeAndTheCloseBoxLeaveTheInstanceUntouched) {
    // Held as std::function so that one loop can run the same edits against each way out.
    const std::function<UserAction(HWND)> ways[] = {UserPressCancel, UserPressEscape, UserPressCloseBox};
    StringCchCopyW(lpData_->szTitle, 500, u"Before");
    lpData_->iDockletData = 2;
    lpData_->bSavePos = FALSE;
    lpData_->bNotifyNewStrips = TRUE;
    for (const auto& leave : ways) {
        Configure([&](HWND sheet) {
            // Each of the four edits differs from the value set above, so a field that leaked
            // through to the instance would show in the checks after the sheet closes.
            UserType(Item(sheet, 1003), u"After");
            UserClick(Item(sheet, 1077));
            UserSetCheck(Item(sheet, 1090), true);
            UserSetCheck(Item(sheet, 1201), false);
            // Leaving the page stores into the working copy only.
            UserSelectTab(sheet, 1);
            EXPECT_EQ(leave(sheet), UserAction::Done);
            EXPECT_FALSE(IsModalOpen(sheet));
        });
        EXPECT_EQ(Utf16ToUtf8(lpData_->szTitle), "Before");
        EXPECT_EQ(lpData_->iDockletData, 2);
        EXPECT_EQ(lpData_->bSavePos, FALSE);
        EXPECT_EQ(lpData_->bNotifyNewStrips, TRUE);
        // Taken after the sheet has closed and released at the end of the round, before the next
        // one opens. The list is not cleared between rounds, so a call in an earlier round would
        // show up here as well.
        std::lock_guard<std::mutex> lock(gHostMutex);
        EXPECT_TRUE(gImageFiles.empty()) << "nothing is applied";
    }
}

TEST_F(SettingsSheet, OkOnGeneralStoresItAndCopiesTheRestBackUnchanged) {
    // A copy of the settings taken before the sheet opens, to compare the untouched fields with
    // afterwards.
    _DOCKLET_STATE before{};
    CopyConfigFields(&before, lpData_);
    // The address is kept, not the contents, so the check below can tell the same record from an
    // equal copy.
    _PROFILE_DATA* const lpFirst = lpData_->profiles.Item(0);
    Configure([&](HWND sheet) {
        UserType(Item(sheet, 1003), u"");
        UserSetCheck(Item(sheet, 1090), true);
        UserPressOk(sheet);
    });
    EXPECT_EQ(Utf16ToUtf8(lpData_->szTitle), "") << "an empty label is stored as empty";
    EXPECT_EQ(lpData_->bSavePos, 1);
    EXPECT_EQ(lpData_->profiles.Count(), before.profiles.Count());
    EXPECT_EQ(lpData_->profiles.Item(0), lpFirst) << "the same records, not copies";
    EXPECT_EQ(lpData_->iCurrentProfile, before.iCurrentProfile);
    EXPECT_EQ(std::u16string(lpData_->szSkinFolder), std::u16string(before.szSkinFolder));
    EXPECT_EQ(std::u16string(lpData_->szRegExImageURL), std::u16string(before.szRegExImageURL));
    EXPECT_EQ(std::memcmp(&lpData_->stripStyle, &before.stripStyle, sizeof(_TEXT_STYLE)), 0);
    EXPECT_EQ(lpData_->iLabelData, before.iLabelData);
}

// The check box shows the instance's setting; OK carries a change to the
// live instance, and from there to the saved file, both ways.
TEST_F(SettingsSheet, NotifyNewStripsGoesFromTheCheckBoxToTheSavedFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string ini = dir.filePath(QStringLiteral("dock.ini")).toStdString();
    ASSERT_EQ(lpData_->bNotifyNewStrips, TRUE) << "a new docklet tells of new strips";
    // The setting starts as TRUE, so unchecking comes first and both rounds make a real change;
    // `!on` is thus the state the sheet must open with.
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "checked again" : "unchecked");
        Configure([&](HWND sheet) {
            EXPECT_EQ(Controls(sheet)[1201].checked, !on) << "as the instance has it";
            EXPECT_EQ(UserSetCheck(Item(sheet, 1201), on), UserAction::Done);
            UserPressOk(sheet);
        });
        EXPECT_EQ(lpData_->bNotifyNewStrips, on ? TRUE : FALSE);
        SaveSettings(lpData_, ini.c_str(), "Docklet1");
        // The default of -1 tells a missing key from a saved 0, which a default of 0 would hide.
        EXPECT_EQ(ReadIntSetting(u"Docklet1", u"NotifyNewStrips", u"-1", Utf8ToUtf16(ini).c_str()), on ? 1 : 0);
    }
}

TEST_F(SettingsSheet, OkAppliesIconMenuBitmapSkinAndLabelButStartsNoUpdate) {
    auto* strip = new _COMIC_DATA{};
    // 501 counts the terminating null, so at most 500 characters are copied.
    lstrcpynW(strip->szComicTitle, u"Yesterday's strip", 501);
    AppendStrip(lpData_, strip);
    // Both indexes must name existing entries: the strip just appended, and the first of the
    // default profiles, whose images the checks below expect.
    lpData_->iCurrentStrip = 0;
    lpData_->iCurrentProfile = 0;
    // Null beforehand, so that a value found after OK proves that the apply step loaded the skin.
    ASSERT_EQ(lpData_->pLeftTopCorner, nullptr);
    Configure([&](HWND sheet) { UserPressOk(sheet); });
    {
        std::lock_guard<std::mutex> lock(gHostMutex);
        // Exactly one call, and an ASSERT because the next lines read element 0.
        ASSERT_EQ(gImageFiles.size(), 1u);
        const std::string expected = Utf16ToUtf8(lpData_->profiles.Item(0)->szBackgroundImage);
        EXPECT_EQ(gImageFiles[0], expected) << "the current profile's background";
        EXPECT_GT(gLabels, 0) << "the label was redrawn";
    }
    EXPECT_NE(lpData_->hbmpIconMenu, nullptr) << "the profile's menu icon";
    EXPECT_NE(lpData_->pLeftTopCorner, nullptr) << "the skin was loaded again";
    EXPECT_EQ(lpData_->hUpdateThread, nullptr);
    EXPECT_EQ(lpData_->strips.Count(), 1u) << "the strips stay until the next update";
}

TEST_F(SettingsSheet, WithoutACurrentProfileOkUsesTheInstanceIcons) {
    // Means that no profile is current, so the apply step falls back on the instance's own image
    // paths.
    lpData_->iCurrentProfile = -1;
    HBITMAP hbmpBefore = LoadMenuIconBitmap(lpData_->szIconMenu);
    ASSERT_NE(hbmpBefore, nullptr);
    // The instance now holds a bitmap that matches its icon path. As OK changes nothing, the very
    // same handle must remain.
    lpData_->hbmpIconMenu = hbmpBefore;
    Configure([&](HWND sheet) { UserPressOk(sheet); });
    {
        std::lock_guard<std::mutex> lock(gHostMutex);
        ASSERT_EQ(gImageFiles.size(), 1u);
        EXPECT_EQ(gImageFiles[0], Utf16ToUtf8(lpData_->szBackgroundImage));
    }
    EXPECT_EQ(lpData_->hbmpIconMenu, hbmpBefore) << "an unchanged menu icon keeps its bitmap";

    // Another menu icon chosen on the Icons and Images page (Reset to the
    // images folder's "menu.png") makes a new bitmap.
    StringCchCopyW(lpData_->szIconMenu, 270, lpData_->szBackgroundImage);
    // Freed before the handle is overwritten, or the bitmap would be lost. The icon path now names
    // the background picture, so the Reset below really changes it; hbmpBefore must not be used
    // from here on.
    DeleteObject(lpData_->hbmpIconMenu);
    lpData_->hbmpIconMenu = LoadMenuIconBitmap(lpData_->szIconMenu);
    Configure([&](HWND sheet) {
        UserSelectTabText(sheet, u"Icons & Images");
        EXPECT_EQ(UserClick(Item(sheet, 1039)), UserAction::Done);
        UserPressOk(sheet);
    });
    ASSERT_NE(lpData_->hbmpIconMenu, nullptr);
    // Compared by picture: a freed handle's address may come back.
    HBITMAP hbmpExpected = LoadMenuIconBitmap(lpData_->szIconMenu);
    ASSERT_NE(hbmpExpected, nullptr);
    HBITMAP hbmpOther = LoadMenuIconBitmap(lpData_->szBackgroundImage);
    // Without this the comparison below would prove nothing: if both pictures were equal, a menu
    // icon that was not replaced would pass too.
    ASSERT_NE(*PixelsOfBitmapHandle(hbmpExpected), *PixelsOfBitmapHandle(hbmpOther)) << "the two icons differ";
    DeleteObject(hbmpOther);
    EXPECT_EQ(*PixelsOfBitmapHandle(lpData_->hbmpIconMenu), *PixelsOfBitmapHandle(hbmpExpected));
    DeleteObject(hbmpExpected);
}

TEST_F(SettingsSheet, TwoInstancesKeepTheirOwnSheets) {
    testsupport::TestInstance lpOther;
    // SetUp prepares the fixture's own instance alone, so the second one needs the same settings
    // and paths.
    Prepare(lpOther);
    StringCchCopyW(lpData_->szTitle, 500, u"first");
    StringCchCopyW(lpOther->szTitle, 500, u"second");
    std::vector<std::string> seen;
    // Installed directly instead of through Configure, because one responder has to answer both
    // sheets and is entered again while its first call is still running. The title tells which
    // sheet it has.
    testsupport::ScopedDialogResponder respond([&](HWND sheet) {
        const std::string title = Utf16ToUtf8(Controls(sheet)[1003].text);
        seen.push_back(title);
        if (title == "first") {
            UserType(Item(sheet, 1003), u"first, edited");
            // The second instance's sheet opens while the first is still up.
            OnConfigure(lpOther);
            // Read afresh from the window: the edit must have survived the other sheet's opening,
            // OK and closing.
            EXPECT_EQ(Utf16ToUtf8(Controls(sheet)[1003].text), "first, edited");
            // OK is pressed from another page in both sheets, so the title has to reach its own
            // instance by way of the page that was left.
            UserSelectTab(sheet, 2);
            UserPressOk(sheet);
        } else {
            UserType(Item(sheet, 1003), u"second, edited");
            UserSelectTab(sheet, 1);
            UserPressOk(sheet);
        }
    });
    OnConfigure(lpData_);
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(Utf16ToUtf8(lpData_->szTitle), "first, edited");
    EXPECT_EQ(Utf16ToUtf8(lpOther->szTitle), "second, edited");
}

TEST(SettingsSheetCallback, RemovesTheHelpStyleFromBothTemplateForms) {
    const DWORD style = DS_MODALFRAME | DS_CONTEXTHELP | WS_POPUP | WS_CAPTION;
    // The extended form begins with version 1 and the signature 0xFFFF. Help id and extended style
    // take the next eight bytes, which puts the style at offset 12; the plain form has it at
    // offset 0.
    alignas(4) unsigned char extended[32] = {1, 0, 0xFF, 0xFF};
    std::memcpy(extended + 12, &style, 4);
    alignas(4) unsigned char plain[32] = {};
    std::memcpy(plain, &style, 4);
    // The template is passed by address and changed in place, so the results are read from the
    // same buffers. The sheet handle is null because no window exists at this stage.
    ConfigSheetCallback(nullptr, PSCB_PRECREATE, reinterpret_cast<LPARAM>(extended));
    ConfigSheetCallback(nullptr, PSCB_PRECREATE, reinterpret_cast<LPARAM>(plain));
    DWORD out = 0;
    std::memcpy(&out, extended + 12, 4);
    // Comparing the whole value also shows that the other style bits stay.
    EXPECT_EQ(out, style & ~DS_CONTEXTHELP);
    std::memcpy(&out, plain, 4);
    EXPECT_EQ(out, style & ~DS_CONTEXTHELP);
    EXPECT_EQ(extended[2], 0xFF) << "nothing else is touched";
}

TEST(AboutBox, EndsOnlyOnOk) {
    // This test has no fixture, so it registers the resources itself, under the handle given to
    // `data`.
    RegisterDockletResources(TestModule());
    _DOCKLET_STATE data{};
    data.hInstance = TestModule();
    int shown = 0;
    testsupport::ScopedDialogResponder respond([&](HWND box) {
        ++shown;
        EXPECT_EQ(Utf16ToUtf8(DialogCaption(box)), "About Zandelle Docklet v0.1a");
        // The box is a plain dialog without pages, so it is described directly, without
        // ActionTarget.
        std::map<int, ControlState> c;
        for (const ControlState& s : DescribeControls(box)) c[s.id] = s;
        EXPECT_EQ(c[1].kind, "defbutton");
        EXPECT_EQ(Utf16ToUtf8(c[1001].text), "Zandelle Docklet for Objectdock");
        EXPECT_EQ(c[1002].kind, "picture");
        // Escape and the close box are tried first, since OK ends the box and leaves nothing more
        // to try.
        UserPressEscape(box);
        EXPECT_TRUE(IsModalOpen(box)) << "Escape does not end it";
        UserPressCloseBox(box);
        EXPECT_TRUE(IsModalOpen(box)) << "nor does the close box";
        UserPressOk(box);
        EXPECT_FALSE(IsModalOpen(box));
    });
    OnAbout(&data);
    // Counted outside the responder, whose checks would not run at all if no box came up.
    EXPECT_EQ(shown, 1);
}

}  // namespace
