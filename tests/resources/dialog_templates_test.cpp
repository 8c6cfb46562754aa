// The docklet's own dialog templates, resources/dialogs.rc, read from the
// source tree: every dialog has the frame, controls and keyboard order the
// docklet's pages and editors rely on, nothing overlaps or leaves the
// margins, every text fits; and the copy compiled into the library is this
// script. The parser itself is tested on small scripts of its own in
// tests/platform/dialog_template_test.cpp.
#include "platform/dialog_template.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QRect>
#include <QStyle>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialogs.h"
#include "platform/text.h"
#include "platform/windows.h"
#include "resources/docklet_resources.h"

namespace platform::detail {
namespace {

std::string Hex(DWORD v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

std::string Narrow(const std::u16string& s) { return Utf16ToUtf8(s); }

std::string ReadDockletScript() {
    std::ifstream in(ZANDELLE_DIALOGS_RC, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const DialogTemplate* DialogOf(const ResourceScript& script, int id) {
    for (const DialogTemplate& d : script.dialogs) {
        if (d.id == id) return &d;
    }
    return nullptr;
}

const ControlTemplate* ControlOf(const DialogTemplate& d, int id) {
    for (const ControlTemplate& c : d.controls) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

DWORD TypeBits(const ControlTemplate& c) {
    if (c.className == u"Button") return c.style & BS_TYPEMASK;
    if (c.className == u"Static") return c.style & SS_TYPEMASK;
    return 0;
}

bool IsButtonKind(const ControlTemplate& c, DWORD kind) {
    return c.className == u"Button" && (c.style & BS_TYPEMASK) == kind;
}

HINSTANCE Module(int n) { return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x7000 + n)); }

std::string CaptionOf(HINSTANCE module, int id) {
    std::optional<DialogTemplate> d = FindDialogTemplate(module, id);
    return d ? Narrow(d->caption) : "(none)";
}

// The settings pages (Icons, the two font pages, Profiles) and the two
// profile editors.
constexpr int kPagesAndEditors[] = {105, 106, 107, 109, 110, 111};

class DockletDialogTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(ParseResourceScript(ReadDockletScript(), &script_, &error)) << error;
    }
    ResourceScript script_;
};

TEST_F(DockletDialogTemplates, AboutBoxAndPlaceholder) {
    const DialogTemplate* about = DialogOf(script_, 102);
    ASSERT_TRUE(about);
    EXPECT_EQ(Narrow(about->caption), "About Zandelle Docklet v0.1a");
    EXPECT_EQ(QRect(about->x, about->y, about->cx, about->cy), QRect(0, 0, 204, 73));
    ASSERT_EQ(about->controls.size(), 3u);
    EXPECT_TRUE(IsButtonKind(about->controls[0], BS_DEFPUSHBUTTON));
    EXPECT_EQ(about->controls[0].id, IDOK);
    const ControlTemplate& picture = about->controls[2];
    EXPECT_EQ(picture.style & SS_TYPEMASK, SS_BITMAP);
    EXPECT_EQ(picture.textResource, 1002);
    ASSERT_EQ(script_.bitmaps.size(), 1u);
    EXPECT_EQ(script_.bitmaps[0].id, 1002);

    const DialogTemplate* placeholder = DialogOf(script_, 108);
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->style & WS_VISIBLE, 0u);
    EXPECT_TRUE(placeholder->controls.empty());
}

TEST_F(DockletDialogTemplates, GeneralPageHasEveryControl) {
    const DialogTemplate* page = DialogOf(script_, 103);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->style & (WS_CHILD | WS_POPUP | WS_VISIBLE), WS_CHILD);
    EXPECT_EQ(Narrow(page->caption), "General Settings");

    struct Expected {
        int id;
        const char16_t* className;
        DWORD kind;  // the button or static type bits
        const char* text;
    };
    const Expected expected[] = {
        {-1, u"Static", SS_LEFT, "Label:"},
        {1003, u"Edit", 0, ""},
        {-1, u"Button", BS_GROUPBOX, "Docklet Info:"},
        {1075, u"Button", BS_AUTORADIOBUTTON, "Show docklet label"},
        {1093, u"Button", BS_AUTORADIOBUTTON, "Show profile title"},
        {1076, u"Button", BS_AUTORADIOBUTTON, "Show comic strip title"},
        {1077, u"Button", BS_AUTORADIOBUTTON, "Show comic strip link"},
        {1087, u"Button", BS_AUTOCHECKBOX, "Do not show any docklet info"},
        {-1, u"Button", BS_GROUPBOX, "Docklet Label:"},
        {1081, u"Button", BS_AUTORADIOBUTTON, "Show docklet label"},
        {1091, u"Button", BS_AUTORADIOBUTTON, "Show profile title"},
        {1083, u"Button", BS_AUTORADIOBUTTON, "Show comic strip title"},
        {1085, u"Button", BS_AUTORADIOBUTTON, "Show comic strip link"},
        {1088, u"Button", BS_AUTOCHECKBOX, "Hide Label"},
        {-1, u"Button", BS_GROUPBOX, "Comic Strip Info:"},
        {1078, u"Button", BS_AUTOCHECKBOX, "Show comic strip title"},
        {1086, u"Button", BS_AUTOCHECKBOX, "Show comic strip link"},
        {1089, u"Button", BS_AUTOCHECKBOX, "Do not show any strip info"},
        {-1, u"Button", BS_GROUPBOX, "Comic Strip Window:"},
        {1090, u"Button", BS_AUTOCHECKBOX, "Save strip window position"},
        {-1, u"Button", BS_GROUPBOX, "Notifications:"},
        {1201, u"Button", BS_AUTOCHECKBOX, "Notify me of new strips"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(testing::Message() << e.id << " " << e.text);
        const ControlTemplate* found = nullptr;
        for (const ControlTemplate& c : page->controls) {
            if (c.id == e.id && (e.id != -1 || Narrow(c.text) == e.text)) found = &c;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(Narrow(found->className), Narrow(e.className));
        EXPECT_EQ(TypeBits(*found), e.kind);
        EXPECT_EQ(Narrow(found->text), e.text);
        if (e.id == 1003) {
            EXPECT_NE(found->style & ES_AUTOHSCROLL, 0u);
        }
    }
    EXPECT_EQ(page->controls.size(), std::size(expected));
}

TEST_F(DockletDialogTemplates, GeneralPageRadioButtonsFormTwoGroups) {
    const DialogTemplate* page = DialogOf(script_, 103);
    ASSERT_TRUE(page);
    // A group runs from a control with WS_GROUP up to the next one with it.
    std::map<int, std::set<int>> radiosByGroup;
    int group = 0;
    for (std::size_t i = 0; i < page->controls.size(); ++i) {
        const ControlTemplate& c = page->controls[i];
        if (i > 0 && (c.style & WS_GROUP)) ++group;
        if (IsButtonKind(c, BS_AUTORADIOBUTTON) || IsButtonKind(c, BS_RADIOBUTTON)) radiosByGroup[group].insert(c.id);
    }
    std::set<std::set<int>> groups;
    for (const auto& [index, ids] : radiosByGroup) groups.insert(ids);
    const std::set<std::set<int>> expected = {{1075, 1093, 1076, 1077}, {1081, 1091, 1083, 1085}};
    EXPECT_EQ(radiosByGroup.size(), 2u);
    EXPECT_EQ(groups, expected);
}

// Under the profile list, the selected profile's health: left-aligned text
// of three lines in the page's font, as wide as the list, a title's "&"
// shown as typed.
TEST_F(DockletDialogTemplates, ProfilesPageShowsTheHealthUnderTheList) {
    const DialogTemplate* page = DialogOf(script_, 109);
    ASSERT_TRUE(page);
    const ControlTemplate* list = ControlOf(*page, 1010);
    const ControlTemplate* health = ControlOf(*page, 1202);
    ASSERT_TRUE(list && health);
    EXPECT_EQ(Narrow(health->className), "Static");
    EXPECT_EQ(TypeBits(*health), static_cast<DWORD>(SS_LEFT));
    EXPECT_NE(health->style & SS_NOPREFIX, 0u);
    EXPECT_NE(health->style & WS_VISIBLE, 0u);
    EXPECT_EQ(Narrow(health->text), "");
    EXPECT_GE(health->y, list->y + list->cy) << "below the list";
    EXPECT_EQ(std::make_pair(health->x, health->cx), std::make_pair(list->x, list->cx));
    const QFont font = DialogFont(*page);
    const int height = DialogUnitsToPixels(health->x, health->y, health->cx, health->cy, DialogBaseUnits(font)).height();
    EXPECT_GE(height, 3 * QFontMetrics(font).lineSpacing()) << "three lines";
}

// ---- the settings pages and profile editors ----

constexpr DWORD kPageStyle = DS_SETFONT | DS_FIXEDSYS | WS_CHILD | WS_CAPTION;
constexpr DWORD kEditorStyle = DS_SETFONT | DS_MODALFRAME | DS_FIXEDSYS | WS_POPUP | WS_CAPTION | WS_SYSMENU;

TEST_F(DockletDialogTemplates, PagesAndEditorsHaveTheirFrameAndFont) {
    struct Case {
        int id;
        const char* caption;
        int cx, cy;
        DWORD style;
    };
    const Case cases[] = {
        {105, "Icon Settings", 385, 193, kPageStyle},
        {106, "Docklet Font Settings", 385, 193, kPageStyle},
        {107, "Docklet Font Settings", 385, 193, kPageStyle},
        {109, "RSS Feed Profiles", 385, 193, kPageStyle},
        {110, "RSS Feed Profile Settings", 338, 364, kEditorStyle},
        {111, "GoComics Profile Settings", 338, 291, kEditorStyle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const DialogTemplate* d = DialogOf(script_, c.id);
        ASSERT_TRUE(d);
        EXPECT_EQ(Narrow(d->caption), c.caption);
        EXPECT_EQ(QRect(d->x, d->y, d->cx, d->cy), QRect(0, 0, c.cx, c.cy));
        EXPECT_EQ(Hex(d->style), Hex(c.style));
        EXPECT_EQ(d->exStyle, 0u);
        EXPECT_EQ(Narrow(d->fontName), "MS Shell Dlg");
        EXPECT_EQ(d->fontPointSize, 8);
    }
}

// ---- the kinds of control the pages and editors are made of ----

// Shown and enabled unless listed: the edits that hold an image's path
// behind its picture, and the skin element's buttons, which appear once an
// element is chosen.
TEST_F(DockletDialogTemplates, OnlyThePathHoldersAndTheSkinElementsButtonsStartHiddenOrDisabled) {
    const std::set<std::pair<int, int>> hidden = {{105, 1004}, {105, 1006}, {105, 1009}, {105, 1037},
                                                  {105, 1040}, {110, 1004}, {110, 1006}, {111, 1004},
                                                  {111, 1006}};
    const std::set<std::pair<int, int>> disabled = {{105, 1037}, {105, 1040}};
    for (int id : kPagesAndEditors) {
        const DialogTemplate* d = DialogOf(script_, id);
        ASSERT_TRUE(d) << id;
        for (const ControlTemplate& c : d->controls) {
            SCOPED_TRACE(testing::Message() << id << ": " << c.id << " " << Narrow(c.text));
            EXPECT_EQ((c.style & WS_VISIBLE) == 0, hidden.count({id, c.id}) == 1);
            EXPECT_EQ((c.style & WS_DISABLED) != 0, disabled.count({id, c.id}) == 1);
            if (hidden.count({id, c.id}) == 1 && disabled.count({id, c.id}) == 0) {
                EXPECT_EQ(Narrow(c.className), "Edit") << "a path holder";
            }
        }
    }
}

// Each kind of control carries the styles the docklet's code relies on:
// edits scroll their text, the font faces are the only sorted list, the
// font sizes the only up-downs that do not wrap, pictures are framed and
// of the size their images are drawn for, the profile list tells of clicks
// and keeps the order of the profiles.
TEST_F(DockletDialogTemplates, EachKindOfControlHasItsStyles) {
    constexpr DWORD kDropDown = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    constexpr DWORD kUpDown = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
    constexpr DWORD kList = LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | LBS_NOINTEGRALHEIGHT;
    const std::set<int> sortedDropDowns = {1020, 1062};
    const std::set<int> nonWrappingUpDowns = {1028, 1064};
    const std::map<int, QSize> pictureSizes = {
        {1022, {64, 64}}, {1027, {22, 22}}, {1030, {64, 43}}, {1032, {116, 34}}, {1065, {116, 34}}};
    std::set<int> pictures, lists;
    for (int id : kPagesAndEditors) {
        const DialogTemplate* d = DialogOf(script_, id);
        ASSERT_TRUE(d) << id;
        for (const ControlTemplate& c : d->controls) {
            SCOPED_TRACE(testing::Message() << id << ": " << c.id << " " << Narrow(c.text));
            const auto has = [&](DWORD bits) { return Hex(c.style & bits) == Hex(bits); };
            if (c.className == u"Edit" && !(c.style & ES_NUMBER)) {
                EXPECT_TRUE(has(ES_AUTOHSCROLL));
            } else if (c.className == u"ComboBox") {
                EXPECT_TRUE(has(kDropDown));
                EXPECT_EQ((c.style & CBS_SORT) != 0, sortedDropDowns.count(c.id) == 1);
            } else if (c.className == u"msctls_updown32") {
                EXPECT_TRUE(has(kUpDown));
                EXPECT_EQ((c.style & UDS_WRAP) == 0, nonWrappingUpDowns.count(c.id) == 1);
            } else if (c.className == u"msctls_trackbar32") {
                EXPECT_TRUE(has(TBS_AUTOTICKS | WS_TABSTOP));
            } else if (c.className == u"ListBox") {
                lists.insert(c.id);
                EXPECT_TRUE(has(kList));
                EXPECT_EQ(c.style & LBS_SORT, 0u);
            } else if (TypeBits(c) == SS_BITMAP && c.className == u"Static") {
                pictures.insert(c.id);
                EXPECT_TRUE(has(SS_CENTERIMAGE | SS_SUNKEN));
                ASSERT_EQ(pictureSizes.count(c.id), 1u) << "a picture of no known size";
                EXPECT_EQ(QSize(c.cx, c.cy), pictureSizes.at(c.id));
            } else if (c.className == u"Static") {
                EXPECT_EQ(TypeBits(c), static_cast<DWORD>(SS_LEFT)) << "labels are left-aligned text";
            } else if (c.className == u"Button") {
                const DWORD kind = TypeBits(c);
                EXPECT_TRUE(kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON || kind == BS_GROUPBOX ||
                            kind == BS_AUTOCHECKBOX)
                    << "check boxes tick themselves; no radio buttons here";
            }
        }
    }
    std::set<int> allPictures;
    for (const auto& [id, size] : pictureSizes) allPictures.insert(id);
    EXPECT_EQ(pictures, allPictures);
    EXPECT_EQ(lists, std::set<int>{1010});
}

// The editors end with OK (the default button) and Cancel.
TEST_F(DockletDialogTemplates, EditorsEndWithOkAndCancel) {
    for (int id : {110, 111}) {
        SCOPED_TRACE(id);
        const DialogTemplate* d = DialogOf(script_, id);
        ASSERT_TRUE(d);
        ASSERT_GE(d->controls.size(), 2u);
        const ControlTemplate& ok = d->controls[d->controls.size() - 2];
        const ControlTemplate& cancel = d->controls.back();
        EXPECT_EQ(ok.id, IDOK);
        EXPECT_TRUE(IsButtonKind(ok, BS_DEFPUSHBUTTON));
        EXPECT_EQ(Narrow(ok.text), "OK");
        EXPECT_EQ(cancel.id, IDCANCEL);
        EXPECT_TRUE(IsButtonKind(cancel, BS_PUSHBUTTON));
        EXPECT_EQ(Narrow(cancel.text), "Cancel");
    }
}

// Controls the same code fills in on more than one template: the same
// kinds, texts and styles, in the same order. The Icons page begins, and
// both editors end (before OK and Cancel), with the same icon groups under
// the same numbers; the two font pages hold the same controls under
// numbers of their own.
TEST_F(DockletDialogTemplates, SharedControlsAreTheSameOnEachTemplate) {
    const auto same = [](const std::vector<ControlTemplate>& a, const std::vector<ControlTemplate>& b,
                         const std::map<int, int>& ids) {
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            SCOPED_TRACE(testing::Message() << a[i].id << " " << Narrow(a[i].text));
            EXPECT_EQ(Narrow(a[i].className), Narrow(b[i].className));
            EXPECT_EQ(Narrow(a[i].text), Narrow(b[i].text));
            EXPECT_EQ(Hex(a[i].style), Hex(b[i].style));
            const auto mapped = ids.find(a[i].id);
            EXPECT_EQ(b[i].id, mapped == ids.end() ? a[i].id : mapped->second);
        }
    };
    const DialogTemplate* icons = DialogOf(script_, 105);
    ASSERT_TRUE(icons);
    constexpr std::size_t kIconGroups = 10;  // two groups: the picture, its path, Browse and Reset
    ASSERT_GE(icons->controls.size(), kIconGroups);
    const std::vector<ControlTemplate> groups(icons->controls.begin(), icons->controls.begin() + kIconGroups);
    EXPECT_EQ(Narrow(groups[0].text), "Background Icon");
    EXPECT_EQ(Narrow(groups[5].text), "Strip menu icon");
    for (int id : {110, 111}) {
        SCOPED_TRACE(id);
        const DialogTemplate* d = DialogOf(script_, id);
        ASSERT_TRUE(d);
        ASSERT_GE(d->controls.size(), kIconGroups + 2);
        same(groups, std::vector<ControlTemplate>(d->controls.end() - 2 - kIconGroups, d->controls.end() - 2), {});
    }

    const DialogTemplate* docklet = DialogOf(script_, 106);
    const DialogTemplate* strip = DialogOf(script_, 107);
    ASSERT_TRUE(docklet && strip);
    same(docklet->controls, strip->controls,
         {{1020, 1062}, {1024, 1063}, {1028, 1064}, {1018, 1066}, {1042, 1067}, {1045, 1068}, {1004, 1069},
          {1044, 1070}, {1046, 1071}, {1057, 1072}, {1060, 1074}, {1032, 1065}});
}

// Auto-buddy takes the control made just before, so each up-down must come
// straight after the number edit it steps.
TEST_F(DockletDialogTemplates, EveryUpDownFollowsItsNumberEdit) {
    const std::set<std::pair<int, int>> expected = {{1024, 1028}, {1063, 1064}, {1025, 1029},
                                                    {1036, 1038}, {1041, 1043}, {1098, 1100}};
    std::set<std::pair<int, int>> pairs;
    for (const DialogTemplate& d : script_.dialogs) {
        for (std::size_t i = 0; i < d.controls.size(); ++i) {
            const ControlTemplate& c = d.controls[i];
            if (c.className != u"msctls_updown32") continue;
            SCOPED_TRACE(testing::Message() << d.id << ": up-down " << c.id);
            EXPECT_NE(c.style & UDS_AUTOBUDDY, 0u);
            ASSERT_GT(i, 0u);
            const ControlTemplate& buddy = d.controls[i - 1];
            EXPECT_EQ(Narrow(buddy.className), "Edit");
            EXPECT_NE(buddy.style & ES_NUMBER, 0u);
            pairs.insert({buddy.id, c.id});
        }
    }
    EXPECT_EQ(pairs, expected);
}

// What a person can reach with Tab: buttons other than group boxes and radio
// buttons (a radio group has one tab stop), edits, lists and track bars.
TEST_F(DockletDialogTemplates, EveryControlAPersonUsesIsATabStop) {
    for (const DialogTemplate& d : script_.dialogs) {
        for (const ControlTemplate& c : d.controls) {
            const bool interactive =
                (c.className == u"Button" && !IsButtonKind(c, BS_GROUPBOX) && !IsButtonKind(c, BS_AUTORADIOBUTTON) &&
                 !IsButtonKind(c, BS_RADIOBUTTON)) ||
                c.className == u"Edit" || c.className == u"ComboBox" || c.className == u"ListBox" ||
                c.className == u"msctls_trackbar32";
            if (interactive) {
                EXPECT_NE(c.style & WS_TABSTOP, 0u) << d.id << ": " << c.id << " " << Narrow(c.text);
            }
        }
    }
}

// The rectangle a control shows: a drop-down list's template height is its
// dropped list's, the box itself is one edit line.
QRect ShownRect(const ControlTemplate& c) {
    return QRect(c.x, c.y, c.cx, c.className == u"ComboBox" ? std::min(c.cy, 14) : c.cy);
}

TEST_F(DockletDialogTemplates, ControlsStayInsideTheMarginsAndDoNotOverlap) {
    for (const DialogTemplate& d : script_.dialogs) {
        SCOPED_TRACE(testing::Message() << "dialog " << d.id);
        const QRect inside(7, 7, d.cx - 14, d.cy - 14);
        for (std::size_t i = 0; i < d.controls.size(); ++i) {
            const ControlTemplate& a = d.controls[i];
            // The About box keeps its own tighter frame: 6 units round the
            // picture, 5 under OK.
            if (d.id != 102) {
                EXPECT_TRUE(inside.contains(ShownRect(a))) << Narrow(a.text) << " (" << a.id << ") leaves the margins";
            }
            for (std::size_t j = i + 1; j < d.controls.size(); ++j) {
                const ControlTemplate& b = d.controls[j];
                if (!ShownRect(a).intersects(ShownRect(b))) continue;
                // A hidden control may sit behind what shows in its place.
                const bool hidden = !(a.style & WS_VISIBLE) || !(b.style & WS_VISIBLE);
                const bool nested = (IsButtonKind(a, BS_GROUPBOX) && ShownRect(a).contains(ShownRect(b))) ||
                                    (IsButtonKind(b, BS_GROUPBOX) && ShownRect(b).contains(ShownRect(a)));
                EXPECT_TRUE(hidden || nested) << Narrow(a.text) << " (" << a.id << ") overlaps " << Narrow(b.text)
                                              << " (" << b.id << ")";
            }
        }
    }
}

// Measured with the font the layer lays the dialogs out with: a label wider
// than its control wraps into a line nobody sees, a button's text is cut.
TEST_F(DockletDialogTemplates, TextFitsItsControl) {
    QStyle* style = QApplication::style();
    const int indicator = style->pixelMetric(QStyle::PM_IndicatorWidth) +
                          style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    const int buttonMargins = 2 * style->pixelMetric(QStyle::PM_ButtonMargin);
    for (const DialogTemplate& d : script_.dialogs) {
        const QFont font = DialogFont(d);
        const QFontMetrics metrics(font);
        const BaseUnits units = DialogBaseUnits(font);
        for (const ControlTemplate& c : d.controls) {
            if (c.text.empty() || !(c.style & WS_VISIBLE)) continue;
            int needed = metrics.horizontalAdvance(QString::fromStdU16String(c.text).remove(QLatin1Char('&')));
            if (c.className == u"Button") {
                const DWORD kind = c.style & BS_TYPEMASK;
                if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON) needed += buttonMargins;
                else if (kind != BS_GROUPBOX) needed += indicator;
            } else if (c.className != u"Static") {
                continue;
            }
            const int width = DialogUnitsToPixels(c.x, c.y, c.cx, c.cy, units).width();
            EXPECT_LE(needed, width) << d.id << ": " << c.id << " \"" << Narrow(c.text) << "\"";
        }
    }
}

TEST(DockletResources, TheCompiledInScriptAndPictureRegister) {
    const HINSTANCE module = Module(10);
    zandelle::RegisterDockletResources(module);
    EXPECT_EQ(CaptionOf(module, 102), "About Zandelle Docklet v0.1a");
    EXPECT_EQ(CaptionOf(module, 103), "General Settings");
    EXPECT_EQ(LoadBitmapResource(module, 1002).size(), QSize(96, 96));

    // The compiled-in copy is the script in the source tree, every template of it.
    ResourceScript source;
    ASSERT_TRUE(ParseResourceScript(ReadDockletScript(), &source, nullptr));
    for (const DialogTemplate& d : source.dialogs) {
        SCOPED_TRACE(d.id);
        std::optional<DialogTemplate> compiled = FindDialogTemplate(module, d.id);
        ASSERT_TRUE(compiled);
        EXPECT_EQ(Narrow(compiled->caption), Narrow(d.caption));
        EXPECT_EQ(compiled->controls.size(), d.controls.size());
    }
}

}  // namespace
}  // namespace platform::detail
