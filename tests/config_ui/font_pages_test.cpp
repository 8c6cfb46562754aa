// The "Docklet Font" and "Strip Font" pages of the settings sheet, driven
// as a person would over a working copy of our own.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config_ui/settings_sheet.h"
#include "core/settings_store.h"
#include "platform/automation.h"
#include "platform/dialog_automation.h"
#include "platform/qt_bridge.h"
#include "resources/docklet_resources.h"
#include "tests/support/scoped_overrides.h"
#include "tests/support/test_instance.h"

using namespace zandelle;

namespace {

// A made-up handle. The resources are registered under it and the sheet is run with it, so both
// must use this same value.
HINSTANCE TestModule() { return reinterpret_cast<HINSTANCE>(0x5000); }

// The two pages' controls, in the same roles.
struct FontPageIds {
    // Compared with the text of the selected tab, so a wrong tab index fails before any control is
    // touched.
    const char* name;
    int tab;
    // A pointer to member, so one test body can reach either style of a state as copy_->*p.style.
    _TEXT_STYLE _DOCKLET_STATE::*style;
    int face, size, spin, fontColor, fontAlpha, fontLabel, backColor, backAlpha, backLabel, frame, rounded, sample;
};
// The ids are filled in by position, in the order the struct declares them. Two swapped numbers
// would still compile and drive the wrong control.
const FontPageIds kPages[] = {
    {"Docklet Font", 2, &_DOCKLET_STATE::dockletStyle, 1020, 1024, 1028, 1018, 1042, 1045, 1004, 1044, 1046, 1057,
     1060, 1032},
    {"Strip Font", 3, &_DOCKLET_STATE::stripStyle, 1062, 1063, 1064, 1066, 1067, 1068, 1069, 1070, 1071, 1072, 1074,
     1065},
};

// A COLORREF holds red in its lowest byte: Rgb(200, 100, 50) is 0x3264C8. Pixels read from a
// QImage have red at the top instead, so the two are not compared directly.
constexpr COLORREF Rgb(int r, int g, int b) { return static_cast<COLORREF>(r | (g << 8) | (b << 16)); }

// The face name stays empty, as do any fields not set here, because the style starts zeroed.
_TEXT_STYLE StyleOf(int size, COLORREF text, BYTE textAlpha, COLORREF back, BYTE backAlpha, BOOL frame, BOOL rounded) {
    _TEXT_STYLE s{};
    s.iFontSize = size;
    s.crFontColor = text;
    s.byFontAlpha = textAlpha;
    s.crBackgroundColor = back;
    s.byBackgroundAlpha = backAlpha;
    s.bBackgroundFrame = frame;
    s.bRoundedCorners = rounded;
    return s;
}

// Compares field by field. The name is compared as a string, so characters left behind its
// terminator do not count, and neither does padding between the fields.
bool SameStyle(const _TEXT_STYLE& a, const _TEXT_STYLE& b) {
    return std::u16string(a.szFontName) == std::u16string(b.szFontName) && a.iFontSize == b.iFontSize &&
           a.crFontColor == b.crFontColor && a.byFontAlpha == b.byFontAlpha &&
           a.crBackgroundColor == b.crBackgroundColor && a.byBackgroundAlpha == b.byBackgroundAlpha &&
           a.bBackgroundFrame == b.bBackgroundFrame && a.bRoundedCorners == b.bRoundedCorners;
}

// A test writes a style into copy_, runs the sheet over it through OnPage, and reads copy_ again
// once the sheet has closed. Inside the drive callback it can see only what the page shows; edits
// are checked in copy_ afterwards, because a page stores them when it is left.
class FontPages : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterDockletResources(TestModule());
        Prepare(copy_);
    }
    // Static and given its target, so that a second instance can be prepared the same way as
    // copy_.
    static void Prepare(_DOCKLET_STATE* lpCopy) {
        lpCopy->hInstance = TestModule();
        lpCopy->dockletStyle = StyleOf(11, Rgb(255, 255, 255), 255, Rgb(0, 0, 0), 128, 1, 1);
        lpCopy->stripStyle = StyleOf(9, Rgb(0, 0, 0), 255, Rgb(255, 255, 255), 200, 0, 0);
    }

    // Runs the sheet over a working copy with the page's tab selected;
    // `drive` acts on the page and may end the sheet. Whatever it leaves
    // open is left for the General tab (storing the page) and cancelled.
    void OnPage(const FontPageIds& p, const std::function<void(HWND sheet)>& drive) {
        _CONFIG_ACTION action{CONFIG_RUNNING, copy_};
        // Must be installed before RunConfigSheet, which does not return until the sheet has
        // ended; the responder is what drives and closes it.
        testsupport::ScopedDialogResponder respond([&](HWND sheet) {
            // A failed ASSERT returns from this lambda only, so drive is not run on the wrong page
            // but the test itself goes on.
            ASSERT_EQ(UserSelectTab(sheet, p.tab), UserAction::Done);
            ASSERT_EQ(Utf16ToUtf8(CurrentTabText(sheet)), p.name);
            drive(sheet);
            if (IsModalOpen(sheet)) {
                // Changing tab comes first because that is what stores the page; the cancel then
                // only closes the sheet, and the stored edits stay in copy_.
                UserSelectTab(sheet, 0);
                UserPressCancel(sheet);
            }
        });
        RunConfigSheet(TestModule(), nullptr, &action);
    }

    // Looks the control up anew on each call, so no window handle is held across a change of tab.
    static HWND Item(HWND sheet, int id) { return GetDlgItem(ActionTarget(sheet), id); }
    // Gives a control's text as UTF-8; for a track bar that is its position as a number. An id
    // that is not found yields a marker naming it, which makes the failing comparison explain
    // itself.
    static std::string Text(HWND sheet, int id) {
        for (const ControlState& c : DescribeControls(ActionTarget(sheet)))
            if (c.id == id) return Utf16ToUtf8(c.text);
        return "<no control " + std::to_string(id) + ">";
    }
    static bool Checked(HWND sheet, int id) {
        return SendMessageW(Item(sheet, id), BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED);
    }
    // The handle of the bitmap the sample control shows at this moment. Tests take it before and
    // after an edit and treat a different handle as proof of a redraw.
    static HBITMAP Sample(HWND sheet, const FontPageIds& p) {
        return reinterpret_cast<HBITMAP>(SendMessageW(Item(sheet, p.sample), STM_GETIMAGE, IMAGE_BITMAP, 0));
    }
    static std::vector<std::u16string> FaceEntries(HWND sheet, const FontPageIds& p) {
        std::vector<std::u16string> entries;
        const HWND face = Item(sheet, p.face);
        const auto count = SendMessageW(face, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            // CB_GETLBTEXTLEN does not count the terminator, but CB_GETLBTEXT writes it, hence one
            // character more here.
            std::u16string text(static_cast<std::size_t>(SendMessageW(face, CB_GETLBTEXTLEN, i, 0)) + 1, u'\0');
            SendMessageW(face, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
            // Drops the terminator again; a string that kept it would equal no family name.
            text.resize(text.size() - 1);
            entries.push_back(text);
        }
        return entries;
    }

    testsupport::TestInstance copy_;
};

// What the colour dialog was offered, and the answers it gives in turn.
struct ColourScript {
    // One request for each opening, in order; its length also tells which answer is due.
    std::vector<ColorDialogRequest> seen;
    std::vector<std::optional<COLORREF>> answers;
    // Answers the colour dialogs while the returned guard is in scope.
    [[nodiscard]] testsupport::ScopedColorDialogResponder Install() {
        // The responder holds a pointer to this script, so the script must outlive the guard and
        // stay where it is.
        return testsupport::ScopedColorDialogResponder(
            [this](const ColorDialogRequest& r) -> std::optional<COLORREF> {
                // Recorded before answering, so the third opening finds a size of 3 and takes
                // answers[2].
                seen.push_back(r);
                // An opening beyond the script fails the test and is answered as a cancel, instead
                // of reading past the answers.
                if (seen.size() > answers.size()) {
                    ADD_FAILURE() << "one colour dialog too many";
                    return std::nullopt;
                }
                return answers[seen.size() - 1];
            });
    }
};

TEST_F(FontPages, OpeningShowsTheStyleWithOpacitiesInWholePercent) {
    struct Case {
        BYTE textAlpha;
        const char* textLabel;
        BYTE backAlpha;
        const char* backLabel;
        int size;
        BOOL frame, rounded;
    };
    // Percentages are cut off, not rounded: 160 * 100 / 255 is 62.7 and shows as 62%, 254 gives
    // 99.6 and shows as 99%. The sizes 0 and 72 are the two ends of the up-down's range.
    const Case cases[] = {
        {160, "62%", 255, "100%", 9, 1, 0},
        {0, "0%", 1, "0%", 72, 0, 1},  // 1 of 255 is below one percent
        {254, "99%", 128, "50%", 0, 1, 1},
    };
    for (const FontPageIds& p : kPages)
        for (const Case& c : cases) {
            copy_->*p.style = StyleOf(c.size, 0, c.textAlpha, 0, c.backAlpha, c.frame, c.rounded);
            OnPage(p, [&](HWND sheet) {
                SCOPED_TRACE(std::string(p.name) + " at " + std::to_string(c.textAlpha));
                EXPECT_EQ(Text(sheet, p.fontAlpha), std::to_string(c.textAlpha));
                EXPECT_EQ(Text(sheet, p.fontLabel), c.textLabel);
                EXPECT_EQ(Text(sheet, p.backAlpha), std::to_string(c.backAlpha));
                EXPECT_EQ(Text(sheet, p.backLabel), c.backLabel);
                // Both track bars run over the raw byte, up to 255, and not over the percentage
                // their labels show.
                for (int track : {p.fontAlpha, p.backAlpha}) {
                    EXPECT_EQ(SendMessageW(Item(sheet, track), TBM_GETRANGEMAX, 0, 0), 255);
                    EXPECT_EQ(SendMessageW(Item(sheet, track), TBM_GETPAGESIZE, 0, 0), 15);
                }
                EXPECT_EQ(Text(sheet, p.size), std::to_string(c.size));
                EXPECT_EQ(Checked(sheet, p.frame), c.frame != 0);
                EXPECT_EQ(Checked(sheet, p.rounded), c.rounded != 0);
                SIZE size{};
                ASSERT_TRUE(GetBitmapSize(Sample(sheet, p), &size)) << "the sample is drawn at once";
                EXPECT_EQ(size.cx, 150);
                EXPECT_EQ(size.cy, 60);
            });
        }
}

TEST_F(FontPages, DraggingATrackBarRewritesItsLabelAndIsStoredOnLeaving) {
    for (const FontPageIds& p : kPages)
        for (bool text : {true, false}) {
            // Both opacities start at 255, so the bar that is not dragged must still read 100% and
            // still store 255.
            copy_->*p.style = StyleOf(11, 0, 255, 0, 255, 0, 0);
            const int track = text ? p.fontAlpha : p.backAlpha;
            const int label = text ? p.fontLabel : p.backLabel;
            const int otherLabel = text ? p.backLabel : p.fontLabel;
            OnPage(p, [&](HWND sheet) {
                SCOPED_TRACE(std::string(p.name) + (text ? ", text" : ", background"));
                const HBITMAP before = Sample(sheet, p);
                // The drag ends with TB_ENDTRACK, which carries no position.
                EXPECT_EQ(UserSelect(Item(sheet, track), 200), UserAction::Done);
                // 200 * 100 / 255 is 78.4, cut to 78.
                EXPECT_EQ(Text(sheet, label), "78%");
                EXPECT_EQ(Text(sheet, otherLabel), "100%");
                EXPECT_NE(Sample(sheet, p), before) << "the sample was redrawn";
            });
            // Read only after OnPage has returned, since leaving the page is what writes the style
            // back.
            const _TEXT_STYLE& s = copy_->*p.style;
            EXPECT_EQ(s.byFontAlpha, text ? 200 : 255) << p.name;
            EXPECT_EQ(s.byBackgroundAlpha, text ? 255 : 200) << p.name;
        }
}

TEST_F(FontPages, TheSizeBoxStoresItsNumberOrElevenWhenEmpty) {
    struct Case {
        const char* what;
        int start;
        // No value means the box is not typed in at all, which differs from typing an empty text.
        std::optional<std::u16string> typed;
        int spin;
        int stored;
    };
    // The cleared box starts at 30, so storing 11 shows that the default was used and the old
    // number not kept. The last two rows start at an end of the range and step outwards.
    const Case cases[] = {
        {"a cleared box stores the default", 30, u"", 0, 11},
        {"a typed size", 11, u"40", 0, 40},
        {"the up-down steps the box", 11, std::nullopt, 1, 12},
        {"the up-down stops at 72", 72, std::nullopt, 1, 72},
        {"the up-down stops at 0", 0, std::nullopt, -1, 0},
    };
    for (const FontPageIds& p : kPages)
        for (const Case& c : cases) {
            (copy_->*p.style).iFontSize = c.start;
            OnPage(p, [&](HWND sheet) {
                SCOPED_TRACE(std::string(p.name) + ": " + c.what);
                const HBITMAP before = Sample(sheet, p);
                if (c.typed) {
                    EXPECT_EQ(UserType(Item(sheet, p.size), *c.typed), UserAction::Done);
                }
                if (c.spin != 0) UserSpin(Item(sheet, p.spin), c.spin);
                // Where the number stays the same, as at the two stops, no redraw is demanded.
                if (c.stored != c.start) {
                    EXPECT_NE(Sample(sheet, p), before) << "the sample was redrawn";
                }
            });
            EXPECT_EQ((copy_->*p.style).iFontSize, c.stored) << p.name << ": " << c.what;
        }
}

TEST_F(FontPages, TheStoredFaceSelectsTheFirstEntryBeginningWithIt) {
    const FontPageIds& p = kPages[0];
    std::vector<std::u16string> entries;
    // A first run only collects the names, because the fonts differ from machine to machine and
    // the cases below are built from what is there.
    OnPage(p, [&](HWND sheet) { entries = FaceEntries(sheet, p); });
    if (entries.empty()) GTEST_SKIP() << "this machine has no scalable fonts";

    // A prefix of a real entry, in another case, so one row always runs.
    const std::u16string some = entries[entries.size() / 2];
    // Three characters in lower case may well fit several entries; the page has to settle on the
    // first of them.
    const std::u16string prefix = QString::fromStdU16String(some.substr(0, 3)).toLower().toStdU16String();
    struct Case {
        const char* what;
        std::u16string face;
    };
    const Case cases[] = {
        {"Tahoma, where this machine has it", u"Tahoma"},
        {"a lower-case prefix of an entry", prefix},
        {"a face the list does not have", u"\u00FFno such face"},
        // Kept, and drawn: the graphics layer still knows the tagged name.
        {"a family with the foundry tag an earlier list offered", u"Nimbus Sans [urw]"},
    };
    for (const Case& c : cases) {
        // Copies at most 31 characters and the terminator.
        lstrcpynW(copy_->dockletStyle.szFontName, c.face.c_str(), 32);
        std::u16string chosen;
        OnPage(p, [&](HWND sheet) {
            const HWND face = Item(sheet, p.face);
            // The list is asked for the expected row, so the test holds whatever fonts are
            // installed. CB_FINDSTRING matches beginnings without regard to case, and starting at
            // -1 searches from the top.
            const LRESULT found =
                SendMessageW(face, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(c.face.c_str()));
            if (found != CB_ERR) chosen = FaceEntries(sheet, p)[static_cast<std::size_t>(found)];
            // With no match found is CB_ERR, which is also what CB_GETCURSEL returns when nothing
            // is selected, so one comparison covers both outcomes.
            EXPECT_EQ(SendMessageW(face, CB_GETCURSEL, 0, 0), found) << c.what;
        });
        // Leaving stores the entry's own name, or keeps a face the list lacks.
        EXPECT_EQ(Utf16ToUtf8(copy_->dockletStyle.szFontName), Utf16ToUtf8(chosen.empty() ? c.face : chosen))
            << c.what;
    }

    // A person's choice is the edited face: redrawn at once, stored on leaving.
    copy_->dockletStyle.szFontName[0] = 0;
    // The name was emptied first, so the one found afterwards can only come from the choice made
    // here.
    OnPage(p, [&](HWND sheet) {
        const HBITMAP before = Sample(sheet, p);
        EXPECT_EQ(UserSelectText(Item(sheet, p.face), some), UserAction::Done);
        EXPECT_NE(Sample(sheet, p), before);
    });
    EXPECT_EQ(Utf16ToUtf8(copy_->dockletStyle.szFontName), Utf16ToUtf8(some));
}

// The list offers the families by their own names, and the built-in face
// under its Windows name, so a new docklet's face is the one selected.
TEST_F(FontPages, ANewDockletsFaceIsSelectedAndNoEntryCarriesAFoundryTag) {
    // Created only to learn whether the name resolves on this machine, then deleted at once.
    GpFontFamily* tahoma = nullptr;
    if (GdipCreateFontFamilyFromName(u"Tahoma", nullptr, &tahoma) != Ok)
        GTEST_SKIP() << "Tahoma is neither installed here nor given a stand-in by fontconfig";
    GdipDeleteFontFamily(tahoma);
    auto defaults = std::make_unique<_DOCKLET_STATE>();
    SetBuiltInDefaults(defaults.get());
    // Only the two styles are taken over; the rest of copy_, such as the module handle set by
    // Prepare, has to stay.
    copy_->dockletStyle = defaults->dockletStyle;
    copy_->stripStyle = defaults->stripStyle;
    for (const FontPageIds& p : kPages)
        OnPage(p, [&](HWND sheet) {
            SCOPED_TRACE(p.name);
            const std::vector<std::u16string> entries = FaceEntries(sheet, p);
            for (const std::u16string& e : entries) {
                const QString entry = QString::fromStdU16String(e);
                // A tagged name looks like "Nimbus Sans [urw]": it ends in a bracket and has " ["
                // before it. Both are required, so a bracket elsewhere in a name does not count.
                EXPECT_FALSE(entry.endsWith(u']') && entry.contains(QStringLiteral(" ["))) << entry.toStdString();
            }
            const LRESULT selected = SendMessageW(Item(sheet, p.face), CB_GETCURSEL, 0, 0);
            // Has to stop here on failure, as CB_ERR is -1 and would be used as an index below.
            ASSERT_GE(selected, 0) << "no face selected";
            EXPECT_EQ(Utf16ToUtf8(entries[static_cast<std::size_t>(selected)]), "Tahoma");
        });
}

// A family is left out only when an entry beginning with its name is there
// already; the families come in case-insensitive order, so what that
// leaves out are the same names in another case, and names that agree in
// the 31 characters a face name holds.
TEST_F(FontPages, TheFaceListNamesEachFamilyOnce) {
    std::vector<QString> families;
    // Cut to 31 characters first and case-folded after; the entries are folded the same way below,
    // so that the two sides can be compared.
    for (const std::u16string& family : EnumScalableFontFamilies())
        families.push_back(QString::fromStdU16String(family.substr(0, 31)).toCaseFolded());
    for (const FontPageIds& p : kPages) {
        std::vector<std::u16string> entries, again;
        OnPage(p, [&](HWND sheet) {
            entries = FaceEntries(sheet, p);
            UserSelectTab(sheet, 0);
            UserSelectTab(sheet, p.tab);
            again = FaceEntries(sheet, p);
        });
        EXPECT_EQ(again, entries) << p.name << ": shown again, the list is made anew, not added to";
        std::vector<QString> folded;
        for (const auto& e : entries) folded.push_back(QString::fromStdU16String(e).toCaseFolded());
        for (std::size_t i = 0; i < folded.size(); ++i) {
            // Checks one direction, that each entry is a family. The last loop checks the other,
            // that each family is covered by an entry.
            EXPECT_NE(std::find(families.begin(), families.end(), folded[i]), families.end())
                << p.name << ": \"" << Utf16ToUtf8(entries[i]) << "\" is no family";
            // Starting behind i compares each pair once and never an entry with itself.
            for (std::size_t j = i + 1; j < folded.size(); ++j)
                EXPECT_NE(folded[i], folded[j]) << p.name << ": \"" << Utf16ToUtf8(entries[i]) << "\" twice";
        }
        // "DejaVu Sans Mono" after "DejaVu Sans" is a family of its own.
        for (const QString& f : families) {
            bool listed = false;
            // The entry must begin with the family, not the reverse: "DejaVu Sans" counts as
            // covered by "DejaVu Sans Mono", but "DejaVu Sans Mono" needs an entry at least that
            // long.
            for (const QString& e : folded) listed = listed || e.startsWith(f);
            EXPECT_TRUE(listed) << p.name << ": " << f.toStdString();
        }
    }
}

TEST_F(FontPages, TheColourDialogOffersBlackCustomColoursEachTimeAndCancelKeepsTheColour) {
    for (const FontPageIds& p : kPages)
        for (bool text : {true, false}) {
            const COLORREF original = Rgb(10, 20, 30), chosen = Rgb(200, 100, 50);
            // Text and background start with different colours, so a button wired to the wrong one
            // would show up in the dialog's initial colour or in the stored style.
            copy_->*p.style = StyleOf(11, Rgb(1, 1, 1), 255, Rgb(2, 2, 2), 255, 0, 0);
            (text ? (copy_->*p.style).crFontColor : (copy_->*p.style).crBackgroundColor) = original;
            // A copy taken after the original colour is set, not a reference, since the sheet is
            // about to change the style.
            const _TEXT_STYLE before = copy_->*p.style;
            ColourScript script;
            // Cancel, choose, cancel: the first must leave the colour alone, and the third opening
            // reveals which colour the page holds after the choice.
            script.answers = {std::nullopt, chosen, std::nullopt};
            const auto colours = script.Install();
            OnPage(p, [&](HWND sheet) {
                SCOPED_TRACE(std::string(p.name) + (text ? ", text" : ", background"));
                const HWND button = Item(sheet, text ? p.fontColor : p.backColor);
                HBITMAP sample = Sample(sheet, p);
                UserClick(button);
                EXPECT_EQ(Sample(sheet, p), sample) << "a cancelled dialog draws nothing";
                UserClick(button);
                EXPECT_NE(Sample(sheet, p), sample);
                UserClick(button);
            });
            // Must stop on failure, because the loop below indexes three requests.
            ASSERT_EQ(script.seen.size(), 3u) << p.name;
            // The first cancel leaves the original to be offered again; after the choice the
            // chosen colour is offered.
            const COLORREF offered[] = {original, original, chosen};
            for (std::size_t i = 0; i < 3; ++i) {
                EXPECT_TRUE(script.seen[i].hasInitial) << p.name << " opening " << i;
                EXPECT_EQ(script.seen[i].initial, offered[i]) << p.name << " opening " << i;
                // Still sixteen black entries on the third opening, so a chosen colour is not
                // carried into the custom ones.
                EXPECT_EQ(script.seen[i].customColors, std::vector<COLORREF>(16, 0)) << p.name << " opening " << i;
            }
            // Only the one colour may differ. The second cancel must not undo it, and no other
            // field may move.
            _TEXT_STYLE expected = before;
            (text ? expected.crFontColor : expected.crBackgroundColor) = chosen;
            EXPECT_TRUE(SameStyle(copy_->*p.style, expected)) << p.name << (text ? ", text" : ", background");
        }
}

// The sample is drawn from what the page shows, before anything is stored.
TEST_F(FontPages, TheSampleShowsTheEditedBackground) {
    for (const FontPageIds& p : kPages) {
        copy_->*p.style = StyleOf(11, 0, 255, Rgb(0, 128, 0), 255, 0, 0);
        ColourScript script;
        script.answers = {Rgb(255, 0, 0)};
        const auto colours = script.Install();
        OnPage(p, [&](HWND sheet) {
            SCOPED_TRACE(p.name);
            // Fetches the sample's handle on each call, as a redraw replaces the bitmap. The mask
            // removes the alpha byte, and a missing image gives 0xDEAD, which is neither the green
            // nor the red expected below.
            auto pixel = [&](int x, int y) {
                const QImage* image = PixelsOfBitmapHandle(Sample(sheet, p));
                return image != nullptr ? image->pixel(x, y) & 0xFFFFFFu : 0xDEADu;
            };
            const COLORREF menu = GetSysColor(COLOR_MENU);
            // Takes the system colour apart from its lowest byte, red, upwards and puts it
            // together in the pixel order.
            const QRgb menuRgb = qRgb(menu & 0xFF, (menu >> 8) & 0xFF, (menu >> 16) & 0xFF) & 0xFFFFFFu;
            // Outside the box the page's colour; inside, near its corner
            // and away from the text, the box's.
            EXPECT_EQ(pixel(1, 1), menuRgb);
            EXPECT_EQ(pixel(9, 9), 0x008000u);
            UserClick(Item(sheet, p.backColor));
            EXPECT_EQ(pixel(9, 9), 0xFF0000u);
            // With opacity 0 the red just chosen must no longer show, although it is still the
            // background colour.
            UserSelect(Item(sheet, p.backAlpha), 0);
            EXPECT_EQ(pixel(9, 9), menuRgb) << "a transparent box shows the page";
        });
    }
}

TEST_F(FontPages, EachPageAndEachSheetKeepsItsOwnEdits) {
    // Everything edited on the Docklet Font page leaves the Strip Font page's
    // style alone, though both are shown in turn.
    const _TEXT_STYLE strip = copy_->stripStyle;
    ColourScript script;
    // Used up in the order of the clicks below: the first goes to the text, the second to the
    // background.
    script.answers = {Rgb(9, 9, 9), Rgb(8, 8, 8)};
    const auto colours = script.Install();
    const FontPageIds& d = kPages[0];
    const FontPageIds& s = kPages[1];
    std::u16string lastFace;
    OnPage(d, [&](HWND sheet) {
        UserClick(Item(sheet, d.fontColor));
        UserClick(Item(sheet, d.backColor));
        UserSelect(Item(sheet, d.fontAlpha), 10);
        UserSelect(Item(sheet, d.backAlpha), 20);
        UserType(Item(sheet, d.size), u"33");
        UserSetCheck(Item(sheet, d.frame), false);
        const auto entries = FaceEntries(sheet, d);
        // On a machine without scalable fonts nothing is chosen; lastFace stays empty and matches
        // the empty name the style started with.
        if (!entries.empty()) {
            lastFace = entries.back();
            UserSelect(Item(sheet, d.face), static_cast<int>(entries.size()) - 1);
        }
        // Leaving stores the page and coming back fills it again from the copy, so the edits must
        // survive a full round trip as well as the visit to the other page.
        UserSelectTab(sheet, s.tab);
        UserSelectTab(sheet, d.tab);
        UserSelectTab(sheet, s.tab);
    });
    EXPECT_TRUE(SameStyle(copy_->stripStyle, strip));
    EXPECT_EQ(copy_->dockletStyle.crFontColor, Rgb(9, 9, 9));
    EXPECT_EQ(copy_->dockletStyle.crBackgroundColor, Rgb(8, 8, 8));
    EXPECT_EQ(copy_->dockletStyle.iFontSize, 33);
    EXPECT_EQ(copy_->dockletStyle.byFontAlpha, 10);
    EXPECT_EQ(copy_->dockletStyle.byBackgroundAlpha, 20);
    EXPECT_EQ(copy_->dockletStyle.bBackgroundFrame, 0);
    EXPECT_EQ(Utf16ToUtf8(copy_->dockletStyle.szFontName), Utf16ToUtf8(lastFace));

    // A second sheet opened over the first one's page, and closed, leaves the
    // first page's edits as they were.
    testsupport::TestInstance lpOther;
    Prepare(lpOther);
    // Unlike the first sheet's style in every field, so a value crossing from one sheet to the
    // other would be noticed.
    lpOther->dockletStyle = StyleOf(50, Rgb(7, 7, 7), 7, Rgb(6, 6, 6), 6, 0, 0);
    copy_->dockletStyle = StyleOf(20, Rgb(1, 2, 3), 100, Rgb(4, 5, 6), 200, 1, 1);
    // Reset in place: the earlier guard is still in scope and points at this same object. Emptying
    // seen makes the answers count from the first again.
    script = ColourScript{};
    script.answers = {Rgb(3, 3, 3)};
    const auto moreColours = script.Install();
    int sheets = 0;
    _CONFIG_ACTION first{CONFIG_RUNNING, copy_};
    // One responder serves both sheets. The nested RunConfigSheet enters it a second time while
    // the first call is still under way, and the counter tells the two apart.
    testsupport::ScopedDialogResponder respond([&](HWND sheet) {
        if (++sheets == 1) {
            UserSelectTab(sheet, d.tab);
            UserClick(Item(sheet, d.backColor));
            _CONFIG_ACTION second{CONFIG_RUNNING, lpOther};
            // Returns only when the second sheet has been cancelled in the branch below, so the
            // steps after it act on the first sheet alone.
            RunConfigSheet(TestModule(), nullptr, &second);
            // The second sheet's page is gone; this one still draws and stores.
            UserType(Item(sheet, d.size), u"21");
            UserSelectTab(sheet, 0);
            UserPressCancel(sheet);
        } else {
            UserSelectTab(sheet, d.tab);
            UserPressCancel(sheet);
        }
    });
    RunConfigSheet(TestModule(), nullptr, &first);
    EXPECT_EQ(sheets, 2);
    // The colour was picked before the second sheet opened and the 21 typed after it closed; both
    // must be stored, with everything else as it was set.
    EXPECT_TRUE(SameStyle(copy_->dockletStyle, StyleOf(21, Rgb(1, 2, 3), 100, Rgb(3, 3, 3), 200, 1, 1)));
    EXPECT_EQ(lpOther->dockletStyle.iFontSize, 50);
}

}  // namespace
