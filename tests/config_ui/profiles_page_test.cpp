// The Profiles page and the two profile editors, driven through the sheet as
// a person would.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "config_ui/profile_editors.h"
#include "config_ui/settings_sheet.h"
#include "core/entry_points.h"
#include "core/profile_health.h"
#include "core/profiles.h"
#include "core/settings_store.h"
#include "platform/dialog_automation.h"
#include "core/update_cycle.h"
#include "resources/docklet_resources.h"
#include "tests/support/http_server.h"
#include "tests/support/pump.h"
#include "tests/support/scoped_overrides.h"
#include "tests/support/test_instance.h"

using namespace zandelle;

// The dock's image functions as the editors use them: loading from a path,
// and a chooser that answers what the test queued.
namespace {
// Held wherever gBrowseAnswer is set or read, so the chooser may be called from another thread
// than the test's.
std::mutex gHostMutex;
std::string gBrowseAnswer;  // empty: the chooser is cancelled
}  // namespace

extern "C" __attribute__((visibility("default"))) platform::GpImage* DockletLoadGDIPlusImage(const char* szImage) {
    // Stays null when the load sets no image, and the editors then get null for that path.
    platform::GpImage* image = nullptr;
    platform::GdipLoadImageFromFile(platform::Utf8ToUtf16(szImage ? szImage : "").c_str(), &image);
    return image;
}
extern "C" __attribute__((visibility("default"))) platform::BOOL DockletBrowseForImage(platform::HWND, char* szImage,
                                                                                      const char*) {
    std::lock_guard<std::mutex> lock(gHostMutex);
    // A cancel leaves szImage as the caller filled it. Otherwise at most 259 characters and the
    // terminator are copied.
    if (gBrowseAnswer.empty()) return FALSE;
    platform::lstrcpynA(szImage, gBrowseAnswer.c_str(), 260);
    return TRUE;
}
// An update of the live instance may show a strip or a label on the dock. These two accept the
// call and drop it, as no test here looks at the dock.
extern "C" __attribute__((visibility("default"))) void DockletSetImageFile(platform::HWND, const char*) {}
extern "C" __attribute__((visibility("default"))) void DockletSetLabel(platform::HWND, const char*) {}

namespace {

// A made-up handle. The dialog resources are registered under it and lpData_->hInstance is set to
// it, so both have to be the same value.
HINSTANCE TestModule() { return reinterpret_cast<HINSTANCE>(0x5100); }

// The list and the buttons of the page itself. The controls of the two editors are addressed by
// their numbers in the tests.
constexpr int kList = 1010, kAddRss = 1015, kAddGoComics = 1021, kEdit = 1017, kDelete = 1019, kRestore = 1026;

// What a person does in one modal: the sheet, an editor or a message box.
using Step = std::function<void(HWND)>;

// A test fills the live profile list with AddRecord and then calls OnProfilesPage with one step
// for the page and one for each modal the page should open. A click that opens a modal returns
// only after that modal's step has run, so the page step can check the list on its next line. Once
// the sheet has ended, the test compares lpData_ with what OK or Cancel should have left.
class ProfilesPage : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterDockletResources(TestModule());
        ASSERT_TRUE(dir_.isValid());
        lpData_->hInstance = TestModule();
        LoadSettings(lpData_, nullptr, nullptr);
        // Start with no profile at all; each test adds what it needs.
        FreeProfiles(lpData_);
        // -1 stands for no current profile, which has to go with an empty list.
        lpData_->iCurrentProfile = -1;
        std::lock_guard<std::mutex> lock(gHostMutex);
        gBrowseAnswer.clear();
    }
    // The record goes into the live list, which frees it from then on; the pointer returned is
    // only for looking at it. The type decides which structure lpProfileData points to, and
    // readers cast by the type, so the two must agree. The current profile is not touched: a test
    // that needs one sets iCurrentProfile itself.
    _PROFILE_DATA* AddRecord(const char16_t* title, int type = PROFILE_TYPE_RSS) {
        auto* p = new _PROFILE_DATA{};
        p->iProfileType = type;
        StringCchCopyW(p->szProfileTitle, 500, title);
        if (type == PROFILE_TYPE_RSS) {
            p->lpProfileData = new _RSS_PROFILE_DATA{};
        } else {
            auto* dated = new _GOCOMICS_PROFILE_DATA{};
            dated->iDays = 3;
            p->lpProfileData = dated;
        }
        lpData_->profiles.Append(p);
        // The count is kept beside the list, so it has to follow every append.
        lpData_->iProfiles = static_cast<int>(lpData_->profiles.Count());
        return p;
    }

    // Opens the sheet on the Profiles page; `onPage` acts there and ends
    // with OK or Cancel. `nested` answers the modals it opens, in order.
    void OnProfilesPage(const Step& onPage, std::vector<Step> nested = {}) {
        // One counter for editors and message boxes alike, so `nested` fixes their order across
        // both kinds.
        std::size_t next = 0;
        testsupport::ScopedDialogResponder respond([&](HWND dialog) {
            if (IsPropertySheet(dialog)) {
                ASSERT_EQ(UserSelectTabText(dialog, u"RSS Feed Profiles"), UserAction::Done);
                onPage(dialog);
                return;
            }
            ASSERT_LT(next, nested.size()) << "an editor nobody expected";
            // The counter moves on before the step runs, so a modal opened from within the step
            // would get the step after it.
            nested[next++](dialog);
        });
        // A test may come here several times. The responder left by the call before answers every
        // box with OK, so it goes before the strict one below is set up.
        afterSheet_.reset();
        {
            testsupport::ScopedMessageBoxResponder ask([&](std::u16string_view caption, std::u16string_view, UINT) {
                // The update OK starts when the current profile changed
                // tells its own failure: no question of the page's.
                if (caption == u"Zandelle Docklet") return IDOK;
                EXPECT_LT(next, nested.size()) << "a question nobody expected";
                // A box hands no window to its step, so the step gets null, and the comma
                // expression then yields answer_. A box beyond the last step has already failed
                // the test and is answered No, so that nothing is deleted or restored because of
                // it.
                return next < nested.size() ? (nested[next++](nullptr), answer_) : IDNO;
            });
            OnConfigure(lpData_);
            // Catches the opposite of the checks above: a click that should have opened an editor
            // or a question and did not.
            EXPECT_EQ(next, nested.size()) << "every expected modal came";
        }
        // The work the sheet started may ask on its own afterwards.
        afterSheet_.emplace([](std::u16string_view, std::u16string_view, UINT) { return IDOK; });
    }
    static HWND Page(HWND sheet) { return ActionTarget(sheet); }
    static HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }
    // A snapshot, not a live view: take a new one after each change. Looking up an id the dialog
    // does not have adds an empty ControlState, so a wrong id reads as an empty text and an
    // unchecked, disabled control.
    static std::map<int, ControlState> Controls(HWND dialog) {
        std::map<int, ControlState> byId;
        for (const ControlState& c : DescribeControls(dialog)) byId[c.id] = c;
        return byId;
    }
    static std::vector<std::string> ListEntries(HWND sheet) {
        std::vector<std::string> entries;
        HWND list = Item(Page(sheet), kList);
        const int n = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            // Longer than the 500 characters a profile title can take, so LB_GETTEXT, which is not
            // told the size of the buffer, cannot run past it.
            WCHAR text[600];
            SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            entries.push_back(Utf16ToUtf8(text));
        }
        return entries;
    }
    // Gives -1, the value of LB_ERR, while nothing is selected.
    static int ListSelection(HWND sheet) {
        return static_cast<int>(SendMessageW(Item(Page(sheet), kList), LB_GETCURSEL, 0, 0));
    }
    // Returns the full path. The file lives in dir_, whose destructor removes it with the folder.
    std::string WriteImage(const char* name, int w, int h) {
        const QString path = dir_.filePath(QString::fromLatin1(name));
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(Qt::red);
        image.save(path, "PNG");
        return path.toStdString();
    }

    QTemporaryDir dir_;
    // Declared before the instance: it still answers while the instance ends.
    std::optional<testsupport::ScopedMessageBoxResponder> afterSheet_;
    testsupport::TestInstance instance_;
    _DOCKLET_STATE* const lpData_ = instance_;
    // What the person answers to each of the page's questions. Yes unless the test sets it
    // otherwise before opening the sheet.
    int answer_ = IDYES;
};

TEST_F(ProfilesPage, ANewRssProfileOpensWithItsDefaultsAndTheFirstBecomesCurrent) {
    OnProfilesPage(
        [&](HWND sheet) {
            UserClick(Item(Page(sheet), kAddRss));
            // The editor has already been answered with OK by the first nested step when the click
            // returns, so the entry is there.
            EXPECT_EQ(ListEntries(sheet), (std::vector<std::string>{"New RSS Feed Profile"}));
            EXPECT_EQ(ListSelection(sheet), 0) << "the new profile is selected";
            UserClick(Item(Page(sheet), kAddGoComics));
            EXPECT_EQ(ListSelection(sheet), 1);
            UserPressOk(sheet);
        },
        {[&](HWND editor) {
             EXPECT_EQ(Utf16ToUtf8(DialogCaption(editor)), "RSS Feed Profile Settings");
             auto c = Controls(editor);
             EXPECT_EQ(Utf16ToUtf8(c[1011].text), "New RSS Feed Profile");
             EXPECT_EQ(Utf16ToUtf8(c[1005].text), "");
             EXPECT_EQ(Utf16ToUtf8(c[1058].text), "item");
             EXPECT_EQ(Utf16ToUtf8(c[1056].text), "title");
             EXPECT_EQ(Utf16ToUtf8(c[1007].text), "link");
             EXPECT_EQ(Utf16ToUtf8(c[1008].text), "description");
             for (int id : {1025, 1036, 1041}) EXPECT_EQ(Utf16ToUtf8(c[id].text), "1") << id;
             for (int id : {1092, 1095, 1099}) EXPECT_FALSE(c[id].checked) << id;
             // The attribute names can be typed only while their boxes are checked, and all three
             // boxes start unchecked.
             for (int id : {1094, 1097, 1101}) EXPECT_FALSE(c[id].enabled) << id;
             UserType(Item(editor, 1005), u"http://127.0.0.1/feed");
             UserPressOk(editor);
         },
         [&](HWND editor) {
             EXPECT_EQ(Utf16ToUtf8(DialogCaption(editor)), "GoComics Profile Settings");
             EXPECT_EQ(Utf16ToUtf8(Controls(editor)[1098].text), "15");
             UserPressOk(editor);
         }});
    ASSERT_EQ(lpData_->profiles.Count(), 2u);
    EXPECT_EQ(lpData_->iProfiles, 2);
    EXPECT_EQ(lpData_->iCurrentProfile, 0) << "the first profile added became current, the second did not change it";
    const auto* rss = static_cast<const _RSS_PROFILE_DATA*>(lpData_->profiles.Item(0)->lpProfileData);
    EXPECT_EQ(Utf16ToUtf8(rss->szRssFeed), "http://127.0.0.1/feed");
    // The test typed only the feed's address, so this expression can only have come from the new
    // profile's defaults.
    EXPECT_EQ(Utf16ToUtf8(rss->szRegExImageURL), Utf16ToUtf8(DEFAULT_REGEX_IMAGE_URL));
    const auto* dated = static_cast<const _GOCOMICS_PROFILE_DATA*>(lpData_->profiles.Item(1)->lpProfileData);
    EXPECT_EQ(Utf16ToUtf8(dated->szFileNamePattern), "<comic_strip>$[yy]$[mm]$[dd].gif");
}

TEST_F(ProfilesPage, CancellingTheEditorOrTheSheetAddsNothing) {
    AddRecord(u"Kept");
    OnProfilesPage(
        [&](HWND sheet) {
            UserClick(Item(Page(sheet), kAddRss));
            EXPECT_EQ(ListEntries(sheet), (std::vector<std::string>{"Kept"}));
            // The first editor was cancelled and left one entry. This one ends with OK, so the
            // sheet's list grows to two while the live list still holds only "Kept".
            UserClick(Item(Page(sheet), kAddGoComics));
            EXPECT_EQ(ListEntries(sheet).size(), 2u);
            UserPressCancel(sheet);  // the sheet lets the added record go
        },
        {[](HWND editor) { UserPressCancel(editor); }, [](HWND editor) { UserPressOk(editor); }});
    ASSERT_EQ(lpData_->profiles.Count(), 1u);
    EXPECT_EQ(Utf16ToUtf8(lpData_->profiles.Item(0)->szProfileTitle), "Kept");
}

// Each row: profiles A, B, C (or fewer), the current one, the one deleted,
// then the titles left and the current index.
TEST_F(ProfilesPage, DeleteKeepsTheCurrentProfileWhereItCan) {
    struct Case {
        const char* what;
        int count, current, deleted;
        std::vector<std::string> left;
        int currentAfter;
    };
    // In the third row C is current at index 2. Deleting A moves C to index 1, so the index has to
    // drop by one to stay on the same profile. In the second row B itself goes, and the index
    // falls back to 0, which is A. With no profile left it becomes -1.
    const Case cases[] = {
        {"the only profile", 1, 0, 0, {}, -1},
        {"the current profile: the first becomes current", 3, 1, 1, {"A", "C"}, 0},
        {"one before the current: the same profile stays current", 3, 2, 0, {"B", "C"}, 1},
        {"one behind the current", 3, 0, 2, {"A", "B"}, 0},
    };
    for (const Case& c : cases) {
        // The rows share one instance, so the profiles the row before left behind go first.
        FreeProfiles(lpData_);
        const char16_t* names[] = {u"A", u"B", u"C"};
        for (int i = 0; i < c.count; ++i) AddRecord(names[i]);
        lpData_->iCurrentProfile = c.current;
        OnProfilesPage(
            [&](HWND sheet) {
                UserSelect(Item(Page(sheet), kList), c.deleted);
                UserClick(Item(Page(sheet), kDelete));
                // The page selects no neighbour after a delete, so a second click on Delete would
                // have nothing to act on.
                EXPECT_EQ(ListSelection(sheet), -1) << c.what;
                UserPressOk(sheet);
            },
            {[](HWND) {}});
        std::vector<std::string> left;
        for (unsigned i = 0; i < lpData_->profiles.Count(); ++i)
            left.push_back(Utf16ToUtf8(lpData_->profiles.Item(i)->szProfileTitle));
        EXPECT_EQ(left, c.left) << c.what;
        EXPECT_EQ(lpData_->iProfiles, c.count - 1) << c.what;
        EXPECT_EQ(lpData_->iCurrentProfile, c.currentAfter) << c.what;
        // A new current profile is updated on OK: that update ends before
        // the next case changes the lists under it.
        ASSERT_TRUE(PumpUntil([&] { return !AnyThreadRunning(lpData_); })) << c.what;
    }
}

TEST_F(ProfilesPage, WithoutASelectionOrWithNoEditAndDeleteDoNothing) {
    AddRecord(u"A");
    lpData_->iCurrentProfile = 0;
    // The address is kept to show after OK that the record in the list is still the same object
    // and not an equal copy.
    _PROFILE_DATA* const lpBefore = lpData_->profiles.Item(0);
    answer_ = IDNO;
    OnProfilesPage(
        [&](HWND sheet) {
            UserClick(Item(Page(sheet), kEdit));    // nothing selected: no editor
            UserClick(Item(Page(sheet), kDelete));  // nor a question
            UserSelect(Item(Page(sheet), kList), 0);
            UserClick(Item(Page(sheet), kDelete));  // answered No
            EXPECT_EQ(ListEntries(sheet), (std::vector<std::string>{"A"}));
            UserPressOk(sheet);
        },
        {[](HWND) {}});
    ASSERT_EQ(lpData_->profiles.Count(), 1u);
    EXPECT_EQ(lpData_->profiles.Item(0), lpBefore);
}

TEST_F(ProfilesPage, CancellingTheSheetAfterADeleteKeepsTheRecordWhole) {
    _PROFILE_DATA* lpRecord = AddRecord(u"Still here");
    lpData_->iCurrentProfile = 0;
    OnProfilesPage(
        [&](HWND sheet) {
            UserSelect(Item(Page(sheet), kList), 0);
            // Yes takes the entry out of the sheet's working list only. The record is shared with
            // the live list, so it may not be freed before OK has settled that it goes.
            UserClick(Item(Page(sheet), kDelete));
            EXPECT_TRUE(ListEntries(sheet).empty());
            UserPressCancel(sheet);
        },
        {[](HWND) {}});
    ASSERT_EQ(lpData_->profiles.Count(), 1u);
    EXPECT_EQ(lpData_->profiles.Item(0), lpRecord);
    EXPECT_EQ(Utf16ToUtf8(lpRecord->szProfileTitle), "Still here") << "not freed under the live list";
}

TEST_F(ProfilesPage, EditStoresOnlyOnOkAndCancelAfterBrowseChangesNothing) {
    _PROFILE_DATA* lpRecord = AddRecord(u"Old title");
    lpData_->iCurrentProfile = 0;
    // A path that is neither the default nor the chosen file, so either of them being stored would
    // show in the check at the end.
    StringCchCopyW(lpRecord->szIconMenu, 270, u"/somewhere/menu.png");
    const std::string chosen = WriteImage("chosen.png", 32, 32);
    {
        std::lock_guard<std::mutex> lock(gHostMutex);
        gBrowseAnswer = chosen;
    }
    OnProfilesPage(
        [&](HWND sheet) {
            UserSelect(Item(Page(sheet), kList), 0);
            UserClick(Item(Page(sheet), kEdit));
            // The same entry is edited twice without a new selection: the first editor is
            // cancelled after a Browse, the second ends with OK. This also needs the entry to stay
            // selected after a cancelled editor.
            UserClick(Item(Page(sheet), kEdit));
            EXPECT_EQ(ListEntries(sheet), (std::vector<std::string>{"New title"}));
            EXPECT_EQ(ListSelection(sheet), 0) << "the edited entry stays selected";
            UserPressCancel(sheet);
        },
        {[&](HWND editor) {
             UserType(Item(editor, 1011), u"Cancelled title");
             UserClick(Item(editor, 1033));  // Browse for the menu icon
             // Browse fills the path field of the open editor at once. The record gets the path
             // only when the editor ends with OK.
             EXPECT_EQ(Utf16ToUtf8(Controls(editor)[1006].text), chosen);
             UserPressCancel(editor);
         },
         [&](HWND editor) {
             UserType(Item(editor, 1011), u"New title");
             // Link in attribute: the name is kept while the box is off.
             UserClick(Item(editor, 1095));
             EXPECT_TRUE(IsWindowEnabled(Item(editor, 1097)));
             UserType(Item(editor, 1097), u"href");
             // Unchecking the box disables the name field but does not clear it, so OK stores
             // "href" together with a 0 for the box.
             UserClick(Item(editor, 1095));
             EXPECT_FALSE(IsWindowEnabled(Item(editor, 1097)));
             UserType(Item(editor, 1025), u"0");
             UserPressOk(editor);
         }});
    EXPECT_EQ(Utf16ToUtf8(lpRecord->szProfileTitle), "New title") << "an editor's OK reaches the record at once";
    EXPECT_EQ(Utf16ToUtf8(lpRecord->szIconMenu), "/somewhere/menu.png") << "the cancelled Browse left it";
    const auto* rss = static_cast<const _RSS_PROFILE_DATA*>(lpRecord->lpProfileData);
    EXPECT_EQ(rss->bLinkInAttribute, 0);
    EXPECT_EQ(Utf16ToUtf8(rss->szLinkAttribute), "href");
    EXPECT_EQ(rss->iTitleTagNum, 0) << "a typed 0 is stored as it is";
}

TEST_F(ProfilesPage, ADoubleClickOnAProfileEditsItAsEditDoes) {
    AddRecord(u"Feed");
    // The second entry is of the other type than the current profile, so the caption alone tells
    // whose editor opened.
    _PROFILE_DATA* lpDated = AddRecord(u"Dated", PROFILE_TYPE_GOCOMICS);
    lpData_->iCurrentProfile = 0;
    OnProfilesPage(
        [&](HWND sheet) {
            EXPECT_EQ(UserDoubleClick(Item(Page(sheet), kList), 1), UserAction::Done);
            EXPECT_EQ(ListEntries(sheet), (std::vector<std::string>{"Feed", "Renamed"}));
            EXPECT_EQ(ListSelection(sheet), 1) << "the edited entry stays selected";
            UserPressOk(sheet);
        },
        {[&](HWND editor) {
             // The double-clicked entry's editor, not the current profile's.
             EXPECT_EQ(Utf16ToUtf8(DialogCaption(editor)), "GoComics Profile Settings");
             EXPECT_EQ(Utf16ToUtf8(Controls(editor)[1011].text), "Dated");
             UserType(Item(editor, 1011), u"Renamed");
             UserPressOk(editor);
         }});
    EXPECT_EQ(Utf16ToUtf8(lpDated->szProfileTitle), "Renamed");
}

TEST_F(ProfilesPage, UpDownsWrapWithinTheirRanges) {
    AddRecord(u"Feed");
    AddRecord(u"Dated", PROFILE_TYPE_GOCOMICS);
    lpData_->iCurrentProfile = 0;
    // Types a start value, presses the arrows as many steps as given, down for a negative number,
    // and returns what the edit field then shows.
    auto spin = [](HWND editor, int edit, int updown, const char16_t* start, int steps) {
        UserType(Item(editor, edit), start);
        UserSpin(Item(editor, updown), steps);
        return Utf16ToUtf8(Controls(editor)[edit].text);
    };
    OnProfilesPage(
        [&](HWND sheet) {
            UserSelect(Item(Page(sheet), kList), 0);
            UserClick(Item(Page(sheet), kEdit));
            UserSelect(Item(Page(sheet), kList), 1);
            UserClick(Item(Page(sheet), kEdit));
            UserPressOk(sheet);
        },
        {[&](HWND editor) {
             // The tag numbers run from 1 to 99: one step up from 99 gives 1, and one down from 1
             // gives 99. Away from the ends the steps just add up, 41 + 2 = 43. The days in the
             // other editor run from 1 to 30.
             EXPECT_EQ(spin(editor, 1025, 1029, u"99", 1), "1");
             EXPECT_EQ(spin(editor, 1036, 1038, u"1", -1), "99");
             EXPECT_EQ(spin(editor, 1041, 1043, u"41", 2), "43");
             UserPressOk(editor);
         },
         [&](HWND editor) {
             EXPECT_EQ(spin(editor, 1098, 1100, u"30", 1), "1");
             // Typing is not held to the range of the arrows, so the field can be left empty even
             // though the arrows never go below 1.
             UserType(Item(editor, 1098), u"");
             UserPressOk(editor);
         }});
    const auto* rss = static_cast<const _RSS_PROFILE_DATA*>(lpData_->profiles.Item(0)->lpProfileData);
    EXPECT_EQ(rss->iTitleTagNum, 1);
    EXPECT_EQ(rss->iLinkTagNum, 99);
    EXPECT_EQ(rss->iDescriptionTagNum, 43);
    const auto* dated = static_cast<const _GOCOMICS_PROFILE_DATA*>(lpData_->profiles.Item(1)->lpProfileData);
    EXPECT_EQ(dated->iDays, 0) << "an empty days box stores 0";
}

TEST_F(ProfilesPage, PreviewsScaleTheLongerSideAndResetRestoresTheDefault) {
    _PROFILE_DATA* lpRecord = AddRecord(u"Icons");
    lpData_->iCurrentProfile = 0;
    const std::string wide = WriteImage("wide.png", 1000, 300);
    const std::string small = WriteImage("small.png", 100, 50);
    StringCchCopyW(lpRecord->szBackgroundImage, 270, Utf8ToUtf16(wide).c_str());
    StringCchCopyW(lpRecord->szIconMenu, 270, Utf8ToUtf16(small).c_str());
    // Measures the bitmap the picture control holds. Without one the size stays 0 x 0, if
    // GetBitmapSize leaves it alone, and the comparison fails.
    auto shown = [](HWND editor, int picture) {
        SIZE size{0, 0};
        GetBitmapSize(reinterpret_cast<HBITMAP>(SendDlgItemMessageW(editor, picture, STM_GETIMAGE, IMAGE_BITMAP, 0)),
                      &size);
        return std::make_pair(static_cast<int>(size.cx), static_cast<int>(size.cy));
    };
    std::string resetPath;
    OnProfilesPage(
        [&](HWND sheet) {
            UserSelect(Item(Page(sheet), kList), 0);
            UserClick(Item(Page(sheet), kEdit));
            UserPressOk(sheet);
        },
        {[&](HWND editor) {
             // The longer side becomes 96, so the height is 300 * 96 / 1000 = 28.8, cut to 28. For
             // the menu icon the width of 100 becomes 20 and the height 50 * 20 / 100 = 10.
             EXPECT_EQ(shown(editor, 1022), std::make_pair(96, 28)) << "1000 x 300 at 96";
             EXPECT_EQ(shown(editor, 1027), std::make_pair(20, 10)) << "100 x 50 at 20";
             UserClick(Item(editor, 1034));  // Reset the background icon
             // Read while the editor is open, because its controls are gone once it has ended; it
             // is compared after the sheet has closed.
             resetPath = Utf16ToUtf8(Controls(editor)[1004].text);
             UserPressOk(editor);
         }});
    WCHAR expected[270];
    StringCchCopyW(expected, 270, u"background.png");
    // Resolved with the live instance's images folder, so the expected path holds wherever the
    // icons are installed.
    ResolveImagePath(expected, 270, u"background.png", lpData_->szImagesFolder, nullptr);
    EXPECT_EQ(resetPath, Utf16ToUtf8(expected));
    EXPECT_EQ(Utf16ToUtf8(lpRecord->szBackgroundImage), Utf16ToUtf8(expected));
}

// Under the list, the selected profile's health, after a person picks an
// entry and after every change of the list; nothing while no entry is
// selected. Compared with what the health says of that profile, asked as
// the page asks it, of the sheet's working copy.
TEST_F(ProfilesPage, TheHealthFollowsTheSelection) {
    AddRecord(u"Feed");
    AddRecord(u"Dated", PROFILE_TYPE_GOCOMICS);
    lpData_->iCurrentProfile = 1;
    const std::string backup = dir_.filePath(QStringLiteral("backup.ini")).toStdString();
    // Saved before the sheet opens, with two profiles and index 1 current. That is why Restore
    // later brings back two entries and selects the second.
    SaveSettings(lpData_, backup.c_str(), "ZandelleDocklet");
    testsupport::ScopedFileDialogResponder choose(
        [&](const FileDialogRequest&) -> std::optional<std::u16string> { return Utf8ToUtf16(backup); });
    auto shown = [](HWND sheet) { return Utf16ToUtf8(Controls(Page(sheet))[1202].text); };
    auto healthOf = [](HWND sheet, unsigned index) {
        // Takes the working copy from the page and not lpData_, because a profile just added is in
        // the copy only: index 2 does not exist in the live list. An empty text fails here, so two
        // empty texts cannot pass as equal.
        _DOCKLET_STATE* lpCopy = PageConfigAction(Page(sheet))->lpDocklet;
        const std::string text = Utf16ToUtf8(ProfileHealthText(lpCopy, *lpCopy->profiles.Item(index)));
        EXPECT_FALSE(text.empty()) << "a selected profile always has something to say";
        return text;
    };
    OnProfilesPage(
        [&](HWND sheet) {
            EXPECT_EQ(shown(sheet), "") << "the page opens with nothing selected";
            UserSelect(Item(Page(sheet), kList), 1);
            EXPECT_EQ(shown(sheet), healthOf(sheet, 1));
            UserSelect(Item(Page(sheet), kList), 0);
            EXPECT_EQ(shown(sheet), healthOf(sheet, 0));
            UserClick(Item(Page(sheet), kEdit));  // the entry stays selected
            EXPECT_EQ(shown(sheet), healthOf(sheet, 0));
            UserClick(Item(Page(sheet), kAddGoComics));  // the new entry is selected
            ASSERT_EQ(ListSelection(sheet), 2);
            EXPECT_EQ(shown(sheet), healthOf(sheet, 2));
            UserClick(Item(Page(sheet), kDelete));  // and no entry after it went
            EXPECT_EQ(shown(sheet), "");
            UserSelect(Item(Page(sheet), kList), 0);
            UserClick(Item(Page(sheet), kRestore));  // the restored current profile
            ASSERT_EQ(ListSelection(sheet), 1);
            EXPECT_EQ(shown(sheet), healthOf(sheet, 1));
            // Coming back to the page starts it over, with nothing selected.
            UserSelectTabText(sheet, u"General");
            UserSelectTabText(sheet, u"RSS Feed Profiles");
            EXPECT_EQ(shown(sheet), "");
            // The nested steps follow the clicks: the editor of Edit, the editor of the new
            // profile, the question of Delete and the question of Restore, the last two answered
            // Yes.
            UserPressCancel(sheet);
        },
        {[](HWND editor) { UserPressOk(editor); }, [](HWND editor) { UserPressOk(editor); }, [](HWND) {},
         [](HWND) {}});
}

TEST_F(ProfilesPage, RestoreReachesTheLiveInstanceOnlyAfterOk) {
    _PROFILE_DATA* lpOld = AddRecord(u"Before the restore", PROFILE_TYPE_GOCOMICS);
    lpData_->iCurrentProfile = 0;
    // A backup file holding two dated profiles, the second current.
    const std::string file = dir_.filePath(QStringLiteral("backup.ini")).toStdString();
    {
        // A separate instance writes the file, so the live one never holds these profiles before
        // Restore reads them. It ends with this block, before the sheet opens.
        testsupport::TestInstance source;
        LoadSettings(source, nullptr, nullptr);
        FreeProfiles(source);
        for (const char16_t* title : {u"Restored one", u"Restored two"}) {
            auto* p = new _PROFILE_DATA{};
            p->iProfileType = PROFILE_TYPE_GOCOMICS;
            StringCchCopyW(p->szProfileTitle, 500, title);
            auto* dated = new _GOCOMICS_PROFILE_DATA{};
            dated->iDays = 2;
            p->lpProfileData = dated;
            source->profiles.Append(p);
        }
        source->iProfiles = 2;
        source->iCurrentProfile = 1;
        SaveSettings(source, file.c_str(), "ZandelleDocklet");
    }
    // The cancelled round has to come first: it must find and leave the old record, which the
    // round with OK then replaces.
    for (bool ok : {false, true}) {
        testsupport::ScopedFileDialogResponder choose(
            [&](const FileDialogRequest&) -> std::optional<std::u16string> { return Utf8ToUtf16(file); });
        OnProfilesPage(
            [&](HWND sheet) {
                UserClick(Item(Page(sheet), kRestore));
                EXPECT_EQ(ListEntries(sheet), (std::vector<std::string>{"Restored one", "Restored two"}));
                EXPECT_EQ(ListSelection(sheet), 1) << "the restored current profile";
                // The live instance has no update thread yet, so a restore that touched it too
                // early would show here.
                EXPECT_EQ(lpData_->hUpdateThread, nullptr) << "nothing starts before OK";
                ok ? UserPressOk(sheet) : UserPressCancel(sheet);
            },
            {[](HWND) {}});
        if (!ok) {
            ASSERT_EQ(lpData_->profiles.Count(), 1u);
            EXPECT_EQ(lpData_->profiles.Item(0), lpOld);
            EXPECT_EQ(Utf16ToUtf8(lpOld->szProfileTitle), "Before the restore");
        }
    }
    ASSERT_EQ(lpData_->profiles.Count(), 2u);
    EXPECT_EQ(lpData_->iCurrentProfile, 1);
    EXPECT_NE(lpData_->hUpdateThread, nullptr) << "the live instance updates for its new profile";
    // The strips are counted only after all threads have ended. The wait pumps messages meanwhile,
    // since the update may need this thread to finish its work.
    ASSERT_TRUE(PumpingWait([&] { return !AnyThreadRunning(lpData_); }, 10000));
    // The restored profiles have iDays set to 2, one strip for each day. The old profile had 3, so
    // the count also tells which profile was used.
    EXPECT_EQ(lpData_->strips.Count(), 2u) << "two days of the restored current profile";
}

}  // namespace

// OK updates the list when what the update reads of the current profile
// changed, and only then; the editor's own OK reaches the record at once,
// but the list is the sheet's to renew.
TEST_F(ProfilesPage, OkUpdatesOnlyWhenTheCurrentProfilesRetrievalChanged) {
    testsupport::HttpTestServer server;
    // One item with one image, so each retrieval of the feed leaves exactly one strip, and the
    // strips can be counted against the hits. The description holds escaped HTML, as feeds
    // commonly carry it.
    const std::string feed = "<rss><channel><item><title>T</title><link>http://w.example/t</link><description>"
                             "&lt;img src=\"http://i.example/t.png\"&gt;</description></item></channel></rss>";
    server.On("/old", testsupport::Reply().Header("Content-Type", "application/rss+xml").Body(feed));
    server.On("/new", testsupport::Reply().Header("Content-Type", "application/rss+xml").Body(feed));
    const struct Row {
        const char* what;
        int control;
        std::u16string text;
        // How often each address is asked for after OK. A new title changes nothing the update
        // reads, so nothing is fetched; a new address is fetched in place of the old one; a new
        // image expression fetches the old address again.
        int oldHits, newHits;
    } rows[] = {
        {"the title only", 1011, u"Renamed", 0, 0},
        {"the feed's address", 1005, Utf8ToUtf16(server.Url("/new")), 0, 1},
        {"the image expression", 1013, u"http://[^\"]*\\.png", 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FreeProfiles(lpData_);
        _PROFILE_DATA* p = CreateDefaultProfile();
        lstrcpynW(static_cast<_RSS_PROFILE_DATA*>(p->lpProfileData)->szRssFeed, Utf8ToUtf16(server.Url("/old")).c_str(),
                  2049);
        lpData_->profiles.Append(p);
        lpData_->iProfiles = 1;
        lpData_->iCurrentProfile = 0;
        // The server counts over all rows, so each row looks only at what was added since this
        // point.
        const int oldBefore = server.Hits("/old"), newBefore = server.Hits("/new");
        OnProfilesPage(
            [&](HWND sheet) {
                UserSelect(Item(Page(sheet), kList), 0);
                UserClick(Item(Page(sheet), kEdit));
                UserPressOk(sheet);
            },
            {[&](HWND editor) {
                UserType(Item(editor, row.control), row.text);
                // The new value is in the live record as soon as the editor ends. The sheet's OK
                // therefore has to compare with what the record held when the sheet opened, or it
                // would see no change.
                UserPressOk(editor);
            }});
        // The hits and strips are final only once the update has ended; in the title row there is
        // none to wait for.
        ASSERT_TRUE(PumpingWait([&] { return !UpdateRunning(lpData_); }, 10000));
        EXPECT_EQ(server.Hits("/old") - oldBefore, row.oldHits);
        EXPECT_EQ(server.Hits("/new") - newBefore, row.newHits);
        EXPECT_EQ(lpData_->strips.Count(), static_cast<unsigned>(row.oldHits + row.newHits));
        // The next row counts its strips from zero, and its first check expects none from this
        // one.
        FreeStrips(lpData_);
    }
}
