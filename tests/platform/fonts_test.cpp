#include <gtest/gtest.h>

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/fonts.h"
#include "platform/gdiplus.h"
#include "platform/qt_bridge.h"
#include "platform/text.h"
#include "platform/windows.h"

using namespace platform;

namespace {

struct Reported {
    std::u16string face, fullName, style, script;
    DWORD type;
    LONG height;
};

// Records what the enumeration reports and answers `answer`, or 0 once
// `stopAfter` families have been seen.
struct Recorder {
    std::vector<Reported> seen;
    int answer = 1;
    std::size_t stopAfter = SIZE_MAX;

    static int Proc(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM param) {
        auto* self = reinterpret_cast<Recorder*>(param);
        const auto* elf = reinterpret_cast<const ENUMLOGFONTEXW*>(lf);
        self->seen.push_back({lf->lfFaceName, elf->elfFullName, elf->elfStyle, elf->elfScript, type, tm->tmHeight});
        return self->seen.size() >= self->stopAfter ? 0 : self->answer;
    }
};

LOGFONTW Wanted(std::u16string_view face, BYTE charset = DEFAULT_CHARSET) {
    LOGFONTW lf{};
    lf.lfCharSet = charset;
    lstrcpynW(lf.lfFaceName, std::u16string(face).c_str(), LF_FACESIZE);
    return lf;
}

class FontEnumeration : public ::testing::Test {
protected:
    void SetUp() override {
        hdc_ = GetDC(nullptr);
        ASSERT_NE(hdc_, nullptr);
        families_ = EnumScalableFontFamilies();
        ASSERT_GE(families_.size(), 2u);
    }
    void TearDown() override { EXPECT_EQ(ReleaseDC(nullptr, hdc_), 1); }

    int Enumerate(Recorder& r, LOGFONTW lf) {
        return EnumFontFamiliesExW(hdc_, &lf, &Recorder::Proc, reinterpret_cast<LPARAM>(&r), 0);
    }

    HDC hdc_ = nullptr;
    std::vector<std::u16string> families_;
};

}  // namespace

TEST_F(FontEnumeration, EveryScalableFamilyOnceInOrderAsTrueType) {
    Recorder r;
    r.answer = 7;
    EXPECT_EQ(Enumerate(r, Wanted(u"")), 7) << "the callback's last answer";
    std::vector<std::u16string> names;
    for (const Reported& f : r.seen) {
        SCOPED_TRACE(Utf16ToUtf8(f.fullName));
        names.push_back(f.fullName);
        EXPECT_EQ(f.type, TRUETYPE_FONTTYPE);
        EXPECT_EQ(f.face, f.fullName.substr(0, LF_FACESIZE - 1));
        EXPECT_EQ(f.style, u"Regular");
        EXPECT_EQ(f.script, u"Western");
        EXPECT_GT(f.height, 0);
    }
    EXPECT_EQ(names, families_);
}

TEST_F(FontEnumeration, ZeroFromTheCallbackStops) {
    Recorder r;
    r.stopAfter = 2;
    EXPECT_EQ(Enumerate(r, Wanted(u"")), 0);
    EXPECT_EQ(r.seen.size(), 2u);
}

TEST_F(FontEnumeration, AFaceNameReportsOnlyThatFamily) {
    const std::u16string family = families_[1];
    struct Row {
        const char* what;
        LOGFONTW wanted;
        std::vector<std::u16string> expected;
    } rows[] = {
        {"as listed", Wanted(family), {family}},
        {"other case", Wanted(QString::fromStdU16String(family).toUpper().toStdU16String()), {family}},
        {"unknown", Wanted(u"No Such Family Zq"), {}},
        {"another script", Wanted(u"", 2 /* SYMBOL_CHARSET */), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Recorder r;
        EXPECT_EQ(Enumerate(r, row.wanted), 1) << "1 when nothing or one family answered 1";
        std::vector<std::u16string> names;
        for (const Reported& f : r.seen) names.push_back(f.fullName);
        EXPECT_EQ(names, row.expected);
    }
}

TEST_F(FontEnumeration, ReportsEachFamilyOnceByItsOwnNameAndEachCanBeCreated) {
    // fontconfig's aliases, which Qt lists beside the families, and its generics.
    const QSet<QString> aliases{"sans serif", "serif", "monospace", "sans-serif", "sans",
                                "mono",       "cursive", "fantasy", "system-ui"};
    Recorder r;
    Enumerate(r, Wanted(u""));
    QSet<QString> seen;
    for (const Reported& f : r.seen) {
        const QString name = QString::fromStdU16String(f.fullName);
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(name.endsWith(u']') && name.contains(QStringLiteral(" ["))) << "a foundry tag";
        EXPECT_FALSE(aliases.contains(name.toCaseFolded())) << "an alias";
        EXPECT_FALSE(seen.contains(name.toCaseFolded())) << "twice";
        seen.insert(name.toCaseFolded());
        GpFontFamily* family = nullptr;
        EXPECT_EQ(GdipCreateFontFamilyFromName(f.fullName.c_str(), nullptr, &family), Ok);
        if (family != nullptr) GdipDeleteFontFamily(family);
    }
}

TEST_F(FontEnumeration, TahomaIsListedWhereSomethingDrawsIt) {
    GpFontFamily* tahoma = nullptr;
    if (GdipCreateFontFamilyFromName(u"Tahoma", nullptr, &tahoma) != Ok)
        GTEST_SKIP() << "Tahoma is neither installed here nor given a stand-in by fontconfig";
    GdipDeleteFontFamily(tahoma);
    Recorder r;
    Enumerate(r, Wanted(u"tahoma"));
    ASSERT_EQ(r.seen.size(), 1u);
    EXPECT_EQ(Utf16ToUtf8(r.seen[0].fullName), "Tahoma");
    EXPECT_GT(r.seen[0].height, 0);
}

TEST(FontFamilyList, OwnNamesOnceAndWindowsNamesThatHaveAStandIn) {
    const QStringList standIns{"Tahoma", "arial", "No Windows Name"};
    struct Row {
        const char* what;
        QStringList installed;
        std::optional<QSet<QString>> declared;
        QStringList expected;
    } rows[] = {
        {"foundries and aliases",
         {"C059 [urw]", "C059 [UKWN]", "Sans Serif", "DejaVu Sans Condensed", "DejaVu Sans", "Monospace"},
         QSet<QString>{"c059", "dejavu sans", "dejavu sans condensed"},
         {"Arial", "C059", "DejaVu Sans", "DejaVu Sans Condensed", "Tahoma"}},
        {"names in two cases, and brackets a font file chose",
         {"zed", "Zed", "Odd [Name]"},
         QSet<QString>{"zed", "odd [name]"},
         {"Arial", "Odd [Name]", "Tahoma", "Zed"}},
        {"a Windows family installed is listed once, by its installed name",
         {"ARIAL"},
         QSet<QString>{"arial"},
         {"ARIAL", "Tahoma"}},
        {"fontconfig silent: tags still go",
         {"C059 [urw]", "Sans Serif"},
         std::nullopt,
         {"Arial", "C059", "Sans Serif", "Tahoma"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QStringList listed = detail::ListFontFamilies(
            row.installed, row.declared, [&](const QString& name) { return standIns.contains(name, Qt::CaseInsensitive); });
        EXPECT_EQ(listed.join(u'|').toStdString(), row.expected.join(u'|').toStdString());
    }
}

// No installed font need have a name longer than lfFaceName holds, so the
// enumeration runs over a made-up list here.
TEST(FontEnumerationNames, ALongNameIsCutInTheFaceNameAndFoundByIt) {
    const std::u16string forty = u"Zandelle Extraordinarily Long Family One";
    ASSERT_EQ(forty.size(), 40u);
    const std::u16string cut = forty.substr(0, LF_FACESIZE - 1);
    for (const LOGFONTW& wanted : {Wanted(u""), Wanted(QString::fromStdU16String(cut).toLower().toStdU16String())}) {
        Recorder r;
        EXPECT_EQ(detail::EnumFontFamiliesIn({u"Short", forty}, wanted, &Recorder::Proc,
                                             reinterpret_cast<LPARAM>(&r)),
                  1);
        ASSERT_FALSE(r.seen.empty());
        const Reported& f = r.seen.back();
        EXPECT_EQ(f.face, cut);
        EXPECT_EQ(f.fullName, forty);
        EXPECT_EQ(r.seen.size(), wanted.lfFaceName[0] == 0 ? 2u : 1u);
    }
}

namespace {
LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }
}  // namespace

TEST(DeviceContexts, GivenForWindowsAndTheScreenAndReleasedOnce) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = u"FontsWindow";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND window = CreateWindowExW(0, u"FontsWindow", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND gone = CreateWindowExW(0, u"FontsWindow", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(gone, nullptr);
    DestroyWindow(gone);

    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetDC(gone), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

    HDC screen = GetDC(nullptr), forWindow = GetDC(window);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(forWindow, nullptr);
    EXPECT_NE(screen, forWindow);
    EXPECT_EQ(ReleaseDC(nullptr, forWindow), 0) << "not the window it was given for";
    EXPECT_EQ(ReleaseDC(window, forWindow), 1);
    EXPECT_EQ(ReleaseDC(window, forWindow), 0) << "released already";
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);

    LOGFONTW lf = Wanted(u"");
    Recorder r;
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(EnumFontFamiliesExW(screen, &lf, &Recorder::Proc, reinterpret_cast<LPARAM>(&r), 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(r.seen.empty());

    DestroyWindow(window);
    UnregisterClassW(u"FontsWindow", nullptr);
}
