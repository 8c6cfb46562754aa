// Settings and profiles in INI files, in a program whose host gives the
// relative folder "./docklets/zandelle/" and the root folder "/opt/dock/".
#include <gtest/gtest.h>

#include "tests/support/scoped_overrides.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/entry_points.h"
#include "core/profiles.h"
#include "core/settings_store.h"
#include "platform/automation.h"
#include "tests/core/fake_host.h"
#include "tests/support/pump.h"

using namespace zandelle;
namespace fs = std::filesystem;

namespace {

// Each instance needs a dock window of its own: the strip window class is
// named after it.
HWND Dock() {
    // The static counter hands out 0x5252, 0x5254 and so on, one per call for the life of the
    // program. The values are only handles in form: no window stands behind them.
    static std::uintptr_t next = 0x5250;
    return reinterpret_cast<HWND>(next += 2);
}

// Binary mode keeps carriage returns and single bytes such as 0xE9 as they are in the file, which
// the line-ending and code page checks depend on.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// key=value lines of one group, in file order.
std::vector<std::pair<std::string, std::string>> GroupLines(const fs::path& p, const std::string& group) {
    // This parser is stricter than the docklet's own reading: group names must match in case, and
    // neither spaces nor quotes are removed. It therefore shows what a save really wrote. A
    // repeated key appears once for each line.
    std::vector<std::pair<std::string, std::string>> lines;
    std::istringstream in(ReadFile(p));
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') {
            // Every header line decides anew, so a group ends where the next one starts. With
            // group "G", "[G]" turns collecting on and "[G2]" turns it off.
            inside = line == "[" + group + "]";
            continue;
        }
        std::size_t eq = line.find('=');
        // Splits at the first equals sign, so a value may contain more of them: "A=b=c" gives the
        // key "A" and the value "b=c". Lines without one are skipped.
        if (inside && eq != std::string::npos) lines.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return lines;
}

// Returns the first match. The marker for an absent key keeps it apart from a key that is present
// with an empty value.
std::string Value(const std::vector<std::pair<std::string, std::string>>& lines, const std::string& key) {
    for (const auto& [k, v] : lines)
        if (k == key) return v;
    return "<missing>";
}

std::string Narrow(const WCHAR* s) { return Utf16ToUtf8(WideView(s)); }

// Gives each test a folder of its own and keeps track of the instances it makes, so they can be
// destroyed in TearDown even when an ASSERT ends the test early.
class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep runs in parallel, and tests within one run, out of
        // each other's files.
        dir_ = fs::temp_directory_path() / ("zandelle-settings-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // Runs before the folder is removed and while the box responder, a member, still exists.
        // OnDestroy also disposes of the profiles and strips a test has added to the instance's
        // lists, so the tests do not delete those themselves.
        for (_DOCKLET_STATE* s : made_) OnDestroy(s, s->hwndDocklet);
        fs::remove_all(dir_);
    }
    fs::path Write(const std::string& name, const std::string& bytes) {
        fs::path p = dir_ / name;
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the path is returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // The first update has ended when these return: the tests change the
    // lists the update reads.
    _DOCKLET_STATE* Load(const fs::path& ini, const char* group) {
        _DOCKLET_STATE* s = OnCreate(Dock(), nullptr, ini.string().c_str(), group);
        // Noted before the wait, so TearDown destroys the instance whatever happens next.
        made_.push_back(s);
        PumpingWait([&] { return !AnyThreadRunning(s); }, 10000);
        return s;
    }
    // Passing no file and no group makes OnCreate fall back on the built-in defaults, including
    // the one default profile.
    _DOCKLET_STATE* New() {
        _DOCKLET_STATE* s = OnCreate(Dock(), nullptr, nullptr, nullptr);
        made_.push_back(s);
        PumpingWait([&] { return !AnyThreadRunning(s); }, 10000);
        return s;
    }
    fs::path dir_;
    std::vector<_DOCKLET_STATE*> made_;
    std::vector<std::string> boxes_;
    // Docklets here may lack their skin files (a hand-made images folder)
    // and their first update fails off the loopback: those boxes are
    // expected, and kept for the tests that look.
    testsupport::ScopedMessageBoxResponder answers_{[this](std::u16string_view, std::u16string_view text, UINT) {
        boxes_.push_back(Utf16ToUtf8(text));
        return IDOK;
    }};
};

// These two casts check nothing. The caller must know from iProfileType which kind of data the
// profile holds, since lpProfileData is an untyped pointer.
_RSS_PROFILE_DATA* Rss(_PROFILE_DATA* p) { return static_cast<_RSS_PROFILE_DATA*>(p->lpProfileData); }
_GOCOMICS_PROFILE_DATA* Dated(_PROFILE_DATA* p) { return static_cast<_GOCOMICS_PROFILE_DATA*>(p->lpProfileData); }

}  // namespace

TEST_F(Settings, NewDockletHasBuiltInDefaultsAndOneProfile) {
    gFakeHostCalls.clear();
    _DOCKLET_STATE* s = New();
    ASSERT_FALSE(gFakeHostCalls.empty());
    EXPECT_EQ(gFakeHostCalls[0].text, "Zandelle");
    EXPECT_EQ(s->dockletStyle.iFontSize, 11);
    EXPECT_EQ(s->stripStyle.iFontSize, 11);
    EXPECT_EQ(s->dockletStyle.crFontColor, 0xFFFFFFu);
    EXPECT_EQ(s->stripStyle.byBackgroundAlpha, 160);
    EXPECT_EQ(Narrow(s->szTitle), "Zandelle");
    EXPECT_EQ(Narrow(s->szImagesFolder), "icons");
    EXPECT_EQ(s->ptStripPos.x, -1);
    EXPECT_TRUE(s->bSavePos);
    ASSERT_EQ(s->iProfiles, 1);
    ASSERT_EQ(s->profiles.Count(), 1u);
    EXPECT_EQ(s->iCurrentProfile, 0);
    _PROFILE_DATA* p = s->profiles.Item(0);
    EXPECT_EQ(p->iProfileType, PROFILE_TYPE_RSS);
    EXPECT_EQ(Narrow(p->szProfileTitle), "Quillby Daily Strip");
    EXPECT_EQ(Narrow(Rss(p)->szRssFeed), "http://feeds.feedburner.com/QuillbyDailyStrip");
    EXPECT_EQ(Rss(p)->iTitleTagNum, 1);
    const std::string menu = Narrow(p->szIconMenu);
    // The expected ending is 33 characters long. The part in front of it depends on where the test
    // program lies, so it is left out of the comparison.
    EXPECT_EQ(menu.substr(menu.size() - 33), "/docklets/zandelle/icons/menu.png") << "resolved when applied";
}

TEST_F(Settings, ValuesDecodeAsTheDockletReadsThem) {
    // Each value here is odd in one way: out of range, misspelt, not a number or too long. Keys
    // left out matter as well, since a group that exists but lacks a key can give another value
    // than a new docklet has, such as font size 16 instead of 11.
    fs::path ini = Write("dock.ini",
                         "[Docklet1]\n"
                         "DBackgroundFrame=2\n"
                         "DFontAlpha=300\n"
                         "SBackgroundAlpha=-1\n"
                         "DRodundedCorners=0\n"
                         "SRoundedCorners=0\n"
                         "DockletData=  12abc\n"
                         "LabelData=abc\n"
                         "PosX=-40\n"
                         "SavePos=1\n"
                         "AbsoluteDimensions=yes\n"
                         "DFontName=A font name far longer than thirty-one characters\n");
    _DOCKLET_STATE* s = Load(ini, "Docklet1");
    struct Row {
        const char* what;
        long long got, expected;
    } rows[] = {
        {"a group without font size keys gives 16", s->dockletStyle.iFontSize, 16},
        {"a flag of 2 is off", s->dockletStyle.bBackgroundFrame, FALSE},
        {"an opacity keeps its low 8 bits", s->dockletStyle.byFontAlpha, 44},
        {"-1 as an opacity is 255", s->stripStyle.byBackgroundAlpha, 255},
        {"the misspelt key is the one read", s->dockletStyle.bRoundedCorners, FALSE},
        {"the correctly spelt key is not", s->stripStyle.bRoundedCorners, TRUE},
        {"a number stops at the first non-digit", s->iDockletData, 12},
        {"a number without digits is 0", s->iLabelData, 0},
        {"a negative position", s->ptStripPos.x, -40},
        {"a flag that is not a number is off", s->bAbsoluteDimensions, FALSE},
        {"no profiles without the key", s->iProfiles, 0},
        {"no current profile without the key", s->iCurrentProfile, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.got, row.expected);
    }
    EXPECT_EQ(Narrow(s->dockletStyle.szFontName), "A font name far longer than thi") << "cut to 31 characters";
    EXPECT_EQ(s->profiles.Count(), 0u);

    fs::path out = dir_ / "out.ini";
    // Saving to a new file shows that the decoded values are written and not the text they came
    // from: 300 comes back as 44 and the flag of 2 as 0.
    OnSave(s, out.string().c_str(), "Out", FALSE);
    auto lines = GroupLines(out, "Out");
    EXPECT_EQ(Value(lines, "DFontAlpha"), "44");
    EXPECT_EQ(Value(lines, "DBackgroundFrame"), "0");
    EXPECT_EQ(Value(lines, "DRodundedCorners"), "0");
    // The input had only the correctly spelt key for the strip style, which is not read. The
    // default of 1 therefore survives and is saved under the misspelt key, the one a later load
    // looks for.
    EXPECT_EQ(Value(lines, "SRodundedCorners"), "1");
    EXPECT_EQ(Value(lines, "SRoundedCorners"), "<missing>");
}

TEST_F(Settings, SaveWritesEveryKeyInOrderThenTheProfiles) {
    _DOCKLET_STATE* s = New();
    auto* dated = new _PROFILE_DATA{};
    dated->iProfileType = PROFILE_TYPE_GOCOMICS;
    auto* part = new _GOCOMICS_PROFILE_DATA{};
    // Allocated apart from the profile that points to it. Once the profile is appended, both
    // belong to the instance and go with it in OnDestroy.
    part->iDays = 7;
    lstrcpynW(part->szURLPattern, u"http://example.invalid/$[yyyy].gif", 2049);
    dated->lpProfileData = part;
    lstrcpynW(dated->szProfileTitle, u"Dated", 500);
    s->profiles.Append(dated);
    // The count is a field of its own beside the list, so it has to be raised by hand whenever a
    // test appends a profile.
    s->iProfiles = 2;
    fs::path out = dir_ / "out.ini";
    OnSave(s, out.string().c_str(), "G2", FALSE);

    auto lines = GroupLines(out, "G2");
    // Only the keys are compared, and as a sequence: a key that is missing, extra, repeated or out
    // of place makes the test fail.
    std::vector<std::string> keys;
    for (const auto& kv : lines) keys.push_back(kv.first);
    const std::vector<std::string> instanceKeys = {
        "Title", "ImagesFolder", "SkinFolder", "BackgroundImage", "IconMenu", "DockletData", "LabelData",
        "StripData", "DFontName", "DFontSize", "DFontColor", "DFontAlpha", "DBackgroundColor",
        "DBackgroundAlpha", "DBackgroundFrame", "DRodundedCorners", "SFontName", "SFontSize", "SFontColor",
        "SFontAlpha", "SBackgroundColor", "SBackgroundAlpha", "SBackgroundFrame", "SRodundedCorners",
        "LeftTopCorner", "RightTopCorner", "LeftBottomCorner", "RightBottomCorner", "BottomBorder", "TopBorder",
        "LeftBorder", "RightBorder", "NotFound", "AbsoluteDimensions", "PosX", "PosY", "SavePos", "NotifyNewStrips", "RssFeed",
        "ItemElement", "TitleElement", "LinkElement", "DescriptionElement", "RegExImageURL",
        "RegExImageFileName", "Profiles", "CurrentProfile"};
    // Guards the hand-written list above: a key dropped from it by accident is noticed here and
    // not mistaken for a fault in the save.
    ASSERT_EQ(instanceKeys.size(), 47u);
    // The number after "A" is the profile's index in the list. The two kinds share the type,
    // title, background and icon keys, and each has its own keys in between.
    const std::vector<std::string> profileKeys = {
        "A0-ProfileType", "A0-ProfileTitle", "A0-RssFeed", "A0-ItemElement", "A0-TitleElement",
        "A0-LinkElement", "A0-DescriptionElement", "A0-RegExImageURL", "A0-RegExImageFileName",
        "A0-TitleTagNum", "A0-LinkTagNum", "A0-DescriptionTagNum", "A0-TitleInAttribute", "A0-LinkInAttribute",
        "A0-DescriptionInAttribute", "A0-szTitleAttribute", "A0-szLinkAttribute", "A0-szDescriptionAttribute",
        "A0-szBackgroundImage", "A0-IconMenu", "A1-ProfileType", "A1-ProfileTitle", "A1-URLPattern",
        "A1-LinkPattern", "A1-FileNamePattern", "A1-Days", "A1-szBackgroundImage", "A1-IconMenu"};
    std::vector<std::string> expected = instanceKeys;
    expected.insert(expected.end(), profileKeys.begin(), profileKeys.end());
    EXPECT_EQ(keys, expected);
    // 16777215 is 0xFFFFFF in decimal, the form in which colors are stored.
    EXPECT_EQ(Value(lines, "DFontColor"), "16777215");
    EXPECT_EQ(Value(lines, "Profiles"), "2");
    EXPECT_EQ(Value(lines, "CurrentProfile"), "0");
    // The doubled backslashes are C++ escapes; the file holds single ones. The pattern takes the
    // name before a question mark, or else the name at the end, so "a/b.gif?x" gives "b.gif".
    EXPECT_EQ(Value(lines, "RegExImageFileName"), "[\\w_.-]*?(?=\\?)|[\\w_.-]*$");
    EXPECT_EQ(Value(lines, "A1-Days"), "7");
    EXPECT_EQ(Value(lines, "A1-ProfileType"), "2");
}

TEST_F(Settings, ProfilesLoadBackInOrder) {
    // Four profiles are announced and the third has an unknown type. The current one is given by
    // its index in the file, 3, which no longer fits once the third has been dropped.
    fs::path ini = Write("dock.ini",
                         "[G]\r\nProfiles=4\r\nCurrentProfile=3\r\n"
                         "A0-ProfileType=2\r\nA0-Days=3\r\n"         // no title: the new-profile title
                         "A1-ProfileTitle=Feed\r\nA1-szTitleAttribute=" + std::string(150, 'x') + "\r\n"
                         "A2-ProfileType=7\r\nA2-ProfileTitle=Unknown\r\n"  // dropped
                         "A3-ProfileType=1\r\nA3-ProfileTitle=Last\r\n");
    _DOCKLET_STATE* s = Load(ini, "G");
    ASSERT_EQ(s->iProfiles, 3);
    ASSERT_EQ(s->profiles.Count(), 3u);
    // Index 3 in the file becomes 2, because one profile in front of it was left out. Without the
    // shift it would point past the end of a list of three.
    EXPECT_EQ(s->iCurrentProfile, 2) << "the current profile moves down with the dropped one";
    EXPECT_EQ(s->profiles.Item(0)->iProfileType, PROFILE_TYPE_GOCOMICS);
    EXPECT_EQ(Narrow(s->profiles.Item(0)->szProfileTitle), "New RSS Feed Profile");
    EXPECT_EQ(Dated(s->profiles.Item(0))->iDays, 3);
    EXPECT_EQ(Narrow(Dated(s->profiles.Item(0))->szFileNamePattern), "<comic_strip>$[yy]$[mm]$[dd].gif");
    EXPECT_EQ(s->profiles.Item(1)->iProfileType, PROFILE_TYPE_RSS) << "no type key reads as an RSS profile";
    // The file holds 150 characters and the field keeps the first 100.
    EXPECT_EQ(Narrow(Rss(s->profiles.Item(1))->szTitleAttribute), std::string(100, 'x'));
    EXPECT_EQ(Narrow(s->profiles.Item(2)->szProfileTitle), "Last");
}

TEST_F(Settings, CountsOutOfRangeStayConsistent) {
    // The rule behind the rows is that the current profile is either a valid index or -1. With two
    // profiles only 0 and 1 are valid, so 2 and -5 both become -1. In the last row the current
    // profile itself is dropped, so the selection is lost instead of passing to the one that
    // remains.
    struct Row {
        const char* what;
        const char* keys;
        int profiles, current;
    } rows[] = {
        {"a negative count", "Profiles=-3\nCurrentProfile=0\n", 0, -1},
        {"a current profile past the end", "Profiles=2\nCurrentProfile=2\n", 2, -1},
        {"a current profile below -1", "Profiles=2\nCurrentProfile=-5\n", 2, -1},
        {"the current profile dropped", "Profiles=2\nCurrentProfile=0\nA0-ProfileType=3\n", 1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The distance from the start of the array is the row's index, so the files are named
        // r0.ini to r3.ini and no row reads the file of another.
        _DOCKLET_STATE* s = Load(Write(std::string("r") + std::to_string(&row - rows) + ".ini",
                                       std::string("[G]\n") + row.keys),
                                 "G");
        EXPECT_EQ(s->iProfiles, row.profiles);
        // The list and the separate count must agree, also when the file gives a negative number.
        EXPECT_EQ(s->profiles.Count(), static_cast<unsigned>(row.profiles));
        EXPECT_EQ(s->iCurrentProfile, row.current);
    }
}

TEST_F(Settings, FewerProfilesLeaveTheOldKeysAndLoadTheNewCount) {
    _DOCKLET_STATE* s = New();
    // Starts at 1 because the new docklet already has its default profile, which makes five
    // together.
    for (int i = 1; i < 5; ++i) s->profiles.Append(CreateDefaultProfile());
    s->iProfiles = 5;
    fs::path out = dir_ / "out.ini";
    OnSave(s, out.string().c_str(), "G", FALSE);
    for (int i = 0; i < 2; ++i) {
        // The record is deleted first, while the list can still give its address; RemoveAt then
        // drops the slot. Taking the last entry each time means that no others have to move.
        DeleteProfile(s->profiles.Item(s->profiles.Count() - 1));
        s->profiles.RemoveAt(s->profiles.Count() - 1);
    }
    s->iProfiles = 3;
    OnSave(s, out.string().c_str(), "G", FALSE);
    auto lines = GroupLines(out, "G");
    EXPECT_EQ(Value(lines, "Profiles"), "3");
    // The second save writes profiles 0 to 2 and does not remove what the first one wrote for 3
    // and 4. These keys do no harm on loading, because the Profiles value of 3 limits how many are
    // read.
    EXPECT_EQ(Value(lines, "A4-ProfileTitle"), "Quillby Daily Strip") << "old keys stay";
    _DOCKLET_STATE* back = Load(out, "G");
    EXPECT_EQ(back->iProfiles, 3);
}

TEST_F(Settings, WindowsWrittenFileLoadsAsWindowsReadsItAndKeepsItsShape) {
    // CRLF, Windows-1252 (0xE9 is e-acute), quoted values, keys in other case.
    const std::string original =
        "; written by hand\r\n[Other]\r\nTitle=Not mine\r\n\r\n[docklet1]\r\n"
        "TITLE=\"Caf\xE9 strips\"\r\n  dfontsize = 20 \r\nImagesFolder='pics'\r\nunrelated line\r\n";
    fs::path ini = Write("win.ini", original);
    // The file spells the group "[docklet1]", so this load also shows that group names match
    // regardless of case.
    _DOCKLET_STATE* s = Load(ini, "Docklet1");
    // The single byte 0xE9 is read as U+00E9, which is C3 A9 in UTF-8. The double quotes around
    // the value are not part of it.
    EXPECT_EQ(Narrow(s->szTitle), "Caf\xC3\xA9 strips");
    // The key is in lower case with spaces around it and around its value, and is still found.
    EXPECT_EQ(s->dockletStyle.iFontSize, 20);
    EXPECT_EQ(Narrow(s->szImagesFolder), "pics");
    OnSave(s, ini.string().c_str(), "Docklet1", FALSE);
    const std::string saved = ReadFile(ini);
    // Everything up to and including the group's header must come through unchanged, with the
    // comment, the other group and the header's own spelling.
    EXPECT_EQ(saved.rfind("; written by hand\r\n[Other]\r\nTitle=Not mine\r\n\r\n[docklet1]\r\n", 0), 0u);
    EXPECT_NE(saved.find("TITLE=\"Caf\xE9 strips\"\r\n"), std::string::npos) << "still Windows-1252, in place";
    EXPECT_NE(saved.find("unrelated line\r\n"), std::string::npos);
    EXPECT_NE(saved.find("SRodundedCorners=1\r\n"), std::string::npos);
    // A blank line in a CRLF file is "\r\n\r\n", so two line feeds in a row can only come from a
    // line that was ended without a carriage return.
    EXPECT_EQ(saved.find("\n\n"), std::string::npos) << "no bare line feeds in a CRLF file";
}

TEST_F(Settings, ImagePathsResolve) {
    // Linux gives the path of the running program through this link. Cutting after the last slash
    // leaves its folder with the slash, the base that a leading "./" is resolved against.
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    const std::string hostFolder = exe.substr(0, exe.rfind('/') + 1);
    // 260 + 4 gives 264 characters, which fit the field of 270 with the terminator. Nothing is cut
    // when the name is copied in, and the whole name can be compared.
    const std::string longName = std::string(260, 'n') + ".png";
    struct Row {
        const char* what;
        std::string field;
        const char16_t* def;
        std::string expected;
    } rows[] = {
        {"the default name", "background.png", u"background.png",
         hostFolder + "docklets/zandelle/icons/background.png"},
        {"the default in capitals", "BACKGROUND.PNG", u"background.png",
         hostFolder + "docklets/zandelle/icons/BACKGROUND.PNG"},
        {"another bare name stays", "mine.png", u"background.png", "mine.png"},
        {"a full path stays", "/home/u/pic.png", u"background.png", "/home/u/pic.png"},
        {"dot-slash is the dock's folder", "./elsewhere/x.png", u"menu.png", hostFolder + "elsewhere/x.png"},
        {"a leading dot alone is a name", ".hidden.png", u"menu.png", ".hidden.png"},
        {"too long to compose: refused", longName.substr(0, 269), u"x", longName.substr(0, 269)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WCHAR field[270];
        // The field is input and output at once: ResolveImagePath replaces its text in place or
        // leaves it alone. A fresh copy for each row keeps the rows independent.
        lstrcpynW(field, Utf8ToUtf16(row.field).c_str(), 270);
        ResolveImagePath(field, 270, row.def, u"icons", Dock());
        EXPECT_EQ(Narrow(field), row.expected);
    }
    // A composition past 269 characters leaves the field as it was.
    WCHAR field[270];
    lstrcpynW(field, u"background.png", 270);
    // The folder name has 250 characters. With "docklets/zandelle/" in front and "/background.png"
    // behind it the path has 283, over the limit even before the program's own folder is added.
    ResolveImagePath(field, 270, u"background.png", Utf8ToUtf16(std::string(250, 'f')).c_str(), Dock());
    EXPECT_EQ(Narrow(field), "background.png");
}

TEST_F(Settings, ResolvedPathsAreWhatASaveWrites) {
    _DOCKLET_STATE* s = New();
    // Resolving overwrites the instance's field, so the save below writes the full path and no
    // longer the bare name.
    ResolveImagePath(s->szBackgroundImage, PATH_BUFFER, u"background.png", s->szImagesFolder, s->hwndDocklet);
    ResolveImagePath(s->szIconMenu, PATH_BUFFER, u"menu.png", s->szImagesFolder, s->hwndDocklet);
    fs::path out = dir_ / "out.ini";
    OnSave(s, out.string().c_str(), "G", FALSE);
    auto lines = GroupLines(out, "G");
    // A leading slash shows that the path is absolute. The folders in front of the common ending
    // vary with the place of the test program.
    EXPECT_EQ(Value(lines, "BackgroundImage")[0], '/');
    EXPECT_NE(Value(lines, "BackgroundImage").find("/docklets/zandelle/icons/background.png"), std::string::npos);
    EXPECT_NE(Value(lines, "IconMenu").find("/docklets/zandelle/icons/menu.png"), std::string::npos);
}

TEST_F(Settings, BackupFileNameAndDialog) {
    _DOCKLET_STATE* s = New();
    WCHAR name[261];
    ProposeBackupFileName(s, BACKUP_FILE_NAME, name);
    // Made of the host's root folder "/opt/dock/", the relative folder without its leading "./",
    // and the file name.
    EXPECT_EQ(Narrow(name), "/opt/dock/docklets/zandelle/ZandelleProfiles.ini");

    std::u16string title, proposed;
    testsupport::ScopedFileDialogResponder choose([&](const FileDialogRequest& r) -> std::optional<std::u16string> {
        title = r.title;
        proposed = r.initialPath;
        // An empty optional stands for a cancelled dialog. The request has been copied by then, so
        // the title and the proposed path can be checked without writing a file.
        return std::nullopt;
    });
    EXPECT_FALSE(BackUpProfiles(s, nullptr, BACKUP_FILE_NAME));
    EXPECT_EQ(title, u"Zandelle Profiles BackUp File");
    EXPECT_EQ(proposed, u"/opt/dock/docklets/zandelle/ZandelleProfiles.ini");
    EXPECT_FALSE(RestoreProfiles(s, nullptr, BACKUP_FILE_NAME)) << "cancelled: nothing changes";
    EXPECT_EQ(s->iProfiles, 1);

    // A folder that does not exist is refused, as the dialog would.
    choose.Set([&](const FileDialogRequest&) -> std::optional<std::u16string> {
        // The folder "missing" is never created, so the chosen path cannot be written to.
        return Utf8ToUtf16((dir_ / "missing" / "b.ini").string());
    });
    EXPECT_FALSE(BackUpProfiles(s, nullptr, BACKUP_FILE_NAME));
}

TEST_F(Settings, BackupRestoredIntoAnotherDockletReproducesEverything) {
    _DOCKLET_STATE* a = New();
    lstrcpynW(a->szTitle, u"Mine", 500);
    a->dockletStyle.iFontSize = 23;
    a->iLabelData = 6;
    a->profiles.Append(CreateDefaultProfile());
    lstrcpynW(a->profiles.Item(1)->szProfileTitle, u"Second", 500);
    a->iProfiles = 2;
    // Points at the second profile, since an index of 0 could not be told from the value a new
    // docklet starts with.
    a->iCurrentProfile = 1;
    const std::string file = (dir_ / "backup.ini").string();
    // One responder serves both dialogs, so the restore reads the very file that the backup wrote.
    testsupport::ScopedFileDialogResponder choose([&](const FileDialogRequest&) -> std::optional<std::u16string> {
        return Utf8ToUtf16(file);
    });
    ASSERT_TRUE(BackUpProfiles(a, nullptr, BACKUP_FILE_NAME));
    // A backup goes under a fixed group name and not under the group of the docklet it came from.
    // That is what lets another docklet find it.
    EXPECT_EQ(Value(GroupLines(file, "ZandelleDocklet"), "Title"), "Mine");

    // The second docklet starts without profiles, so whatever it has after the restore must come
    // from the backup.
    _DOCKLET_STATE* b = Load(Write("other.ini", "[X]\nProfiles=0\n"), "X");
    // A strip left from before the restore. It belongs to the old profiles, so it must be gone
    // afterwards and the current strip must be back at -1.
    b->strips.Append(new _COMIC_DATA{});
    b->iCurrentStrip = 0;
    ASSERT_TRUE(RestoreProfiles(b, nullptr, BACKUP_FILE_NAME));
    PumpingWait([&] { return !AnyThreadRunning(b); }, 10000);  // the restored profile's first update
    EXPECT_EQ(Narrow(b->szTitle), "Mine");
    EXPECT_EQ(b->dockletStyle.iFontSize, 23);
    EXPECT_EQ(b->iLabelData, 6);
    ASSERT_EQ(b->iProfiles, 2);
    EXPECT_EQ(b->iCurrentProfile, 1);
    EXPECT_EQ(Narrow(b->profiles.Item(1)->szProfileTitle), "Second");
    // The restored feed cannot be reached from here, so its update adds nothing and the list shows
    // only that the old strip was removed.
    EXPECT_EQ(b->strips.Count(), 0u);
    EXPECT_EQ(b->iCurrentStrip, -1);
}

namespace {
// Atomic because the worker sets it while the test's thread reads it.
std::atomic<bool> gWorkerEnded{false};
DWORD WorkerUntilStopped(void* p) {
    auto* lpData = static_cast<_DOCKLET_STATE*>(p);
    while (!lpData->bStopRequested) Sleep(1);
    // Reached only after a stop request has been seen, so a true value shows that the worker was
    // asked to stop and did not end by itself.
    gWorkerEnded = true;
    return 0;
}
}  // namespace

TEST_F(Settings, RestoreStopsTheInstanceThreadsFirst) {
    _DOCKLET_STATE* s = New();
    // Then a worker that only a stop ends.
    CloseHandle(s->hUpdateThread);
    // Cleared before the thread starts; clearing it later could wipe out what the worker had set.
    gWorkerEnded = false;
    s->hUpdateThread = CreateOwnedThread(s, WorkerUntilStopped, s, nullptr);
    ASSERT_TRUE(AnyThreadRunning(s));
    fs::path file = Write("b.ini", "[ZandelleDocklet]\nProfiles=1\nCurrentProfile=0\nA0-ProfileType=2\nA0-Days=2\n");
    ReloadSettingsFromBackup(s, Utf8ToUtf16(file.string()).c_str());
    EXPECT_TRUE(gWorkerEnded) << "stopped before anything was freed";
    // The request has to be withdrawn after the old threads have ended, or the update started for
    // the restored profile would be told to stop at once.
    EXPECT_FALSE(s->bStopRequested) << "the instance lives on";
    EXPECT_EQ(s->iProfiles, 1);
    // The restored settings are applied: a new update of the dated profile.
    EXPECT_TRUE(PumpingWait([&] { return !AnyThreadRunning(s); }, 10000));
    // The restored profile is a dated one with A0-Days=2, so its update lists two strips, one for
    // each day, and makes the first of them current.
    EXPECT_EQ(s->strips.Count(), 2u);
    EXPECT_EQ(s->iCurrentStrip, 0);
}

// The longest icon path a load keeps (the keys are read with a limit of 260,
// so 259 characters), of characters that take two bytes each in UTF-8, goes
// into the file and back, and its narrow form for the dock is whole: it has
// room for three bytes a character, not one.
TEST_F(Settings, AFullNonAsciiPathSurvivesASaveAndALoadAndReachesTheDockWhole) {
    _DOCKLET_STATE* s = New();
    ASSERT_GT(s->profiles.Count(), 0u);
    constexpr std::size_t kLongest = 259;
    // One slash and 258 accented letters make 259 characters. The slash in front makes it a full
    // path, which is kept as it is and not resolved against a folder.
    const std::u16string path = u"/" + std::u16string(kLongest - 1, u'\u00E9');
    lstrcpynW(s->profiles.Item(0)->szBackgroundImage, path.c_str(), PATH_BUFFER);
    // Makes sure that the copy into the field cut nothing, or the comparisons after the load would
    // test a shorter path.
    ASSERT_EQ(std::u16string(s->profiles.Item(0)->szBackgroundImage), path);
    const fs::path out = dir_ / "long.ini";
    OnSave(s, out.string().c_str(), "G", FALSE);
    // A new file without a BOM, so in the code page Windows reads it in.
    EXPECT_NE(ReadFile(out).find("=/" + std::string(kLongest - 1, '\xE9') + "\r\n"), std::string::npos);

    // Loading decodes the single bytes of the file back into the same characters, and the reading
    // limit must not take off the last one.
    _DOCKLET_STATE* t = Load(out, "G");
    ASSERT_GT(t->profiles.Count(), 0u);
    EXPECT_EQ(std::u16string(t->profiles.Item(0)->szBackgroundImage), path);
    // What every call to the dock with a path is given.
    const std::string narrow = Utf16ToUtf8(path);
    // 1 + 2 * 258 gives 517 bytes, about twice the number of characters. A narrow buffer sized by
    // characters would cut the path in the middle.
    ASSERT_EQ(narrow.size(), 1 + 2 * (kLongest - 1));
    // The text is copied into a std::string within this expression, while the object returned by
    // NarrowPath still exists.
    EXPECT_EQ(std::string(NarrowPath(t->profiles.Item(0)->szBackgroundImage).sz), narrow);
}
