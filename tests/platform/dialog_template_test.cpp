// Tests for dialog templates as data (platform/dialog_template.cpp): the
// resource script parser, the module registry, dialog units, and the
// docklet's own dialogs.rc as compiled into the library.
#include "platform/dialog_template.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QStyle>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/resources.h"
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

HINSTANCE Module(int n) { return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x7000 + n)); }

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// ---- control statements ----

struct ControlCase {
    const char* statement;
    const char16_t* className;
    DWORD style;
    DWORD exStyle;
    int id;
    const char* text;
    int textResource;
    int x, y, cx, cy;
};

const ControlCase kControlCases[] = {
    {R"(LTEXT "&Name:", -1, 7, 9, 24, 8)", u"Static", kChild | SS_LEFT | WS_GROUP, 0, -1, "&Name:", -1, 7, 9, 24, 8},
    {R"(RTEXT "a && b", 5, -5, -6, 10, 8)", u"Static", kChild | SS_RIGHT | WS_GROUP, 0, 5, "a && b", -1, -5, -6, 10, 8},
    {R"(CTEXT "c", 6, 0, 0, 1, 1, SS_NOPREFIX)", u"Static", kChild | SS_CENTER | WS_GROUP | SS_NOPREFIX, 0, 6, "c",
     -1, 0, 0, 1, 1},
    {R"(LTEXT "not a group", 7, 0, 0, 1, 1, NOT WS_GROUP)", u"Static", kChild | SS_LEFT, 0, 7, "not a group", -1, 0,
     0, 1, 1},
    {R"(PUSHBUTTON "Push", 10, 1, 2, 3, 4)", u"Button", kChild | BS_PUSHBUTTON | WS_TABSTOP, 0, 10, "Push", -1, 1, 2,
     3, 4},
    {R"(DEFPUSHBUTTON "OK", 1, 1, 2, 3, 4, NOT WS_TABSTOP | WS_DISABLED)", u"Button",
     kChild | BS_DEFPUSHBUTTON | WS_DISABLED, 0, 1, "OK", -1, 1, 2, 3, 4},
    {R"(CHECKBOX "Check", 11, 1, 2, 3, 4)", u"Button", kChild | BS_CHECKBOX | WS_TABSTOP, 0, 11, "Check", -1, 1, 2,
     3, 4},
    {R"(autocheckbox "lower-case keyword, numeric style", 12, 1, 2, 3, 4, 0x2000)", u"Button",
     kChild | BS_AUTOCHECKBOX | WS_TABSTOP | BS_MULTILINE, 0, 12, "lower-case keyword, numeric style", -1, 1, 2, 3, 4},
    {R"(RADIOBUTTON "Radio", 13, 1, 2, 3, 4)", u"Button", kChild | BS_RADIOBUTTON, 0, 13, "Radio", -1, 1, 2, 3, 4},
    {R"(AUTORADIOBUTTON "Auto", 14, 1, 2, 3, 4, WS_GROUP | WS_TABSTOP)", u"Button",
     kChild | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 14, "Auto", -1, 1, 2, 3, 4},
    {R"(GROUPBOX "Group:", -1, 1, 2, 3, 4)", u"Button", kChild | BS_GROUPBOX, 0, -1, "Group:", -1, 1, 2, 3, 4},
    {R"(EDITTEXT 0x3EB, 1, 2, 3, 4, ES_AUTOHSCROLL | NOT WS_BORDER, WS_EX_CLIENTEDGE)", u"Edit",
     kChild | ES_LEFT | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 1003, "", -1, 1, 2, 3, 4},
    {R"(COMBOBOX 21, 1, 2, 3, 40, CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL)", u"ComboBox",
     kChild | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL, 0, 21, "", -1, 1, 2, 3, 40},
    {R"(LISTBOX 22, 1, 2, 3, 4)", u"ListBox", kChild | LBS_NOTIFY | WS_BORDER, 0, 22, "", -1, 1, 2, 3, 4},
    {R"(CONTROL 1002, 1002, "Static", SS_BITMAP | SS_CENTERIMAGE, 6, 6, 65, 60)", u"Static",
     kChild | SS_BITMAP | SS_CENTERIMAGE, 0, 1002, "", 1002, 6, 6, 65, 60},
    {R"(CONTROL "", 30, UPDOWN_CLASS, UDS_AUTOBUDDY | UDS_SETBUDDYINT, 1, 2, 3, 4, WS_EX_STATICEDGE)",
     u"msctls_updown32", kChild | UDS_AUTOBUDDY | UDS_SETBUDDYINT, WS_EX_STATICEDGE, 30, "", -1, 1, 2, 3, 4},
    {R"(CONTROL "", 31, TRACKBAR_CLASS, TBS_AUTOTICKS | NOT WS_VISIBLE, 1, 2, 3, 4)", u"msctls_trackbar32",
     WS_CHILD | TBS_AUTOTICKS, 0, 31, "", -1, 1, 2, 3, 4},
    {R"(CONTROL "Tick", 32, "msctls_trackbar32", 0, 1, 2, 3, 4)", u"msctls_trackbar32", kChild, 0, 32, "Tick", -1,
     1, 2, 3, 4},
};

TEST(ResourceScript, ControlStatementsGetRcsClassesAndDefaultStyles) {
    for (const ControlCase& c : kControlCases) {
        SCOPED_TRACE(c.statement);
        std::string script = std::string("1 DIALOGEX 0, 0, 100, 100\nBEGIN\n    ") + c.statement + "\nEND\n";
        ResourceScript parsed;
        std::string error;
        ASSERT_TRUE(ParseResourceScript(script, &parsed, &error)) << error;
        ASSERT_EQ(parsed.dialogs.size(), 1u);
        ASSERT_EQ(parsed.dialogs[0].controls.size(), 1u);
        const ControlTemplate& got = parsed.dialogs[0].controls[0];
        EXPECT_EQ(Narrow(got.className), Narrow(c.className));
        EXPECT_EQ(Hex(got.style), Hex(c.style));
        EXPECT_EQ(Hex(got.exStyle), Hex(c.exStyle));
        EXPECT_EQ(got.id, c.id);
        EXPECT_EQ(Narrow(got.text), c.text);
        EXPECT_EQ(got.textResource, c.textResource);
        EXPECT_EQ(QRect(got.x, got.y, got.cx, got.cy), QRect(c.x, c.y, c.cx, c.cy));
    }
}

// ---- dialog statements ----

struct DialogCase {
    const char* name;
    const char* head;  // everything before BEGIN
    DWORD style;
    DWORD exStyle;
    const char* caption;
    const char* fontName;
    int fontPointSize, fontWeight;
    bool fontItalic;
};

const DialogCase kDialogCases[] = {
    {"no statements: rc's pop-up defaults", "9 DIALOGEX 1, 2, 30, 40\n", WS_POPUP | WS_BORDER | WS_SYSMENU, 0, "", "",
     0, 0, false},
    {"a caption adds WS_CAPTION to the defaults", "9 DIALOGEX 1, 2, 30, 40\nCAPTION \"Title\"\n",
     WS_POPUP | WS_BORDER | WS_SYSMENU | WS_CAPTION, 0, "Title", "", 0, 0, false},
    {"STYLE replaces the defaults", "9 DIALOGEX 1, 2, 30, 40\nSTYLE WS_CHILD\n", WS_CHILD, 0, "", "", 0, 0, false},
    {"FONT adds DS_SETFONT and carries weight and italic",
     "9 DIALOGEX 1, 2, 30, 40\nSTYLE WS_CHILD\nFONT 9, \"Tahoma\", 700, 1, 0\n", WS_CHILD | DS_SETFONT, 0, "",
     "Tahoma", 9, 700, true},
    {"EXSTYLE, and CAPTION after STYLE",
     "9 DIALOGEX 1, 2, 30, 40\nSTYLE WS_POPUP | DS_MODALFRAME\nEXSTYLE WS_EX_CONTEXTHELP\nCAPTION \"T\"\n",
     WS_POPUP | DS_MODALFRAME | WS_CAPTION, WS_EX_CONTEXTHELP, "T", "", 0, 0, false},
    {"old DIALOG with a memory option and a help number",
     "9 DIALOG DISCARDABLE 1, 2, 30, 40, 77\nFONT 8, \"MS Shell Dlg\"\n", WS_POPUP | WS_BORDER | WS_SYSMENU | DS_SETFONT,
     0, "", "MS Shell Dlg", 8, 0, false},
};

TEST(ResourceScript, DialogStatementsAndDefaults) {
    for (const DialogCase& c : kDialogCases) {
        SCOPED_TRACE(c.name);
        for (const char* body : {"BEGIN\nEND\n", "{\n}\n"}) {
            ResourceScript parsed;
            std::string error;
            ASSERT_TRUE(ParseResourceScript(std::string(c.head) + body, &parsed, &error)) << error;
            ASSERT_EQ(parsed.dialogs.size(), 1u);
            const DialogTemplate& d = parsed.dialogs[0];
            EXPECT_EQ(d.id, 9);
            EXPECT_EQ(QRect(d.x, d.y, d.cx, d.cy), QRect(1, 2, 30, 40));
            EXPECT_EQ(Hex(d.style), Hex(c.style));
            EXPECT_EQ(Hex(d.exStyle), Hex(c.exStyle));
            EXPECT_EQ(Narrow(d.caption), c.caption);
            EXPECT_EQ(Narrow(d.fontName), c.fontName);
            EXPECT_EQ(d.fontPointSize, c.fontPointSize);
            EXPECT_EQ(d.fontWeight, c.fontWeight);
            EXPECT_EQ(d.fontItalic, c.fontItalic);
            EXPECT_TRUE(d.controls.empty());
        }
    }
}

TEST(ResourceScript, StringsTakeRcsEscapesAndUtf8) {
    const char* script =
        "#include \"resource.h\"\n"
        "#define IDC_STATIC -1\n"
        "/* several lines\n"
        "   of comment */ 4 BITMAP \"pic.png\" // and a line comment\n"
        "5 DIALOGEX 0, 0, 10, 10\n"
        "CAPTION \"say \"\"hi\"\" \\\"there\\\" a\\\\b\\n\\tc\"\n"
        "BEGIN\n"
        "    LTEXT \"Gr\xC3\xBC\xC3\x9F" "e & more && less \\q\", 1, 0, 0, 1, 1\n"
        "END\n";
    ResourceScript parsed;
    std::string error;
    ASSERT_TRUE(ParseResourceScript(script, &parsed, &error)) << error;
    ASSERT_EQ(parsed.bitmaps.size(), 1u);
    EXPECT_EQ(parsed.bitmaps[0].id, 4);
    EXPECT_EQ(parsed.bitmaps[0].fileName, "pic.png");
    ASSERT_EQ(parsed.dialogs.size(), 1u);
    EXPECT_EQ(parsed.dialogs[0].caption, u"say \"hi\" \"there\" a\\b\n\tc");
    ASSERT_EQ(parsed.dialogs[0].controls.size(), 1u);
    // An escape rc does not know keeps its backslash.
    EXPECT_EQ(parsed.dialogs[0].controls[0].text, u"Grüße & more && less \\q");
}

struct ErrorCase {
    const char* name;
    const char* script;
    const char* message;  // the start of the expected message
};

const ErrorCase kErrorCases[] = {
    {"unknown style name", "1 DIALOGEX 0, 0, 10, 10\nSTYLE WS_POPUP | WS_FOO\nBEGIN\nEND\n",
     "line 2: unknown style name WS_FOO"},
    {"unknown style name in a control's NOT", "1 DIALOGEX 0, 0, 10, 10\nBEGIN\n LTEXT \"a\", 1, 0, 0, 1, 1, NOT WS_BAR\nEND\n",
     "line 3: unknown style name WS_BAR"},
    {"missing comma after a control's text", "1 DIALOGEX 0, 0, 10, 10\nBEGIN\n LTEXT \"a\" 5, 0, 0, 1, 1\nEND\n",
     "line 3: expected ','"},
    {"missing comma in the dialog's rectangle", "1 DIALOGEX 0, 0 10, 10\nBEGIN\nEND\n", "line 1: expected ','"},
    {"duplicate dialog", "1 DIALOGEX 0, 0, 10, 10\nBEGIN\nEND\n\n1 DIALOGEX 0, 0, 10, 10\nBEGIN\nEND\n",
     "line 5: duplicate dialog 1"},
    {"duplicate bitmap", "3 BITMAP \"a.png\"\n3 BITMAP \"b.png\"\n", "line 2: duplicate bitmap 3"},
    {"BEGIN without END", "1 DIALOGEX 0, 0, 10, 10\nBEGIN\n LTEXT \"a\", 1, 0, 0, 1, 1\n", "line 2: BEGIN"},
    {"lines inside block comments and preprocessor lines count",
     "#define A 1\n/* one\ntwo\n*/\n1 DIALOGEX 0, 0, 10, 10\nSTYLE NOPE\nBEGIN\nEND\n",
     "line 6: unknown style name NOPE"},
    {"string without its closing quote", "1 DIALOGEX 0, 0, 10, 10\nCAPTION \"open\nBEGIN\nEND\n", "line 2: string"},
    {"unknown control statement", "1 DIALOGEX 0, 0, 10, 10\nBEGIN\n ICON 1, 2, 0, 0\nEND\n", "line 3: expected a control"},
    {"a symbol instead of a number", "IDD_ABOUT DIALOGEX 0, 0, 10, 10\nBEGIN\nEND\n",
     "line 1: expected a resource number"},
    {"unknown control class name", "1 DIALOGEX 0, 0, 10, 10\nBEGIN\n CONTROL \"\", 1, WC_FOO, 0, 0, 0, 1, 1\nEND\n",
     "line 3: unknown control class"},
};

TEST(ResourceScript, ErrorsNameTheirLine) {
    for (const ErrorCase& c : kErrorCases) {
        SCOPED_TRACE(c.name);
        ResourceScript parsed;
        std::string error;
        EXPECT_FALSE(ParseResourceScript(c.script, &parsed, &error));
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << "message: " << error;
    }
}

// ---- the registry ----

std::string Png(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

ResourceFile File(const char* name, const std::string& bytes) {
    return {name, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

const char* const kFirstScript = "7 BITMAP \"pic.png\"\n5 DIALOGEX 0, 0, 10, 10\nCAPTION \"First\"\nBEGIN\nEND\n";

std::string CaptionOf(HINSTANCE module, int id) {
    std::optional<DialogTemplate> d = FindDialogTemplate(module, id);
    return d ? Narrow(d->caption) : "(none)";
}

TEST(ModuleResources, AFailedRegistrationKeepsTheEarlierOne) {
    const std::string png = Png(3, 2, 0xFF00FF00u);
    const std::string notAnImage = "GIF? no, just text";
    const ResourceFile good[] = {File("pic.png", png)};
    const ResourceFile other[] = {File("other.png", png)};
    const ResourceFile broken[] = {File("pic.png", notAnImage)};
    ASSERT_TRUE(RegisterModuleResources(Module(1), kFirstScript, good, 1));

    struct Case {
        const char* name;
        const char* script;
        const ResourceFile* files;
        std::size_t count;
    };
    const char* second = "7 BITMAP \"pic.png\"\n5 DIALOGEX 0, 0, 10, 10\nCAPTION \"Second\"\nBEGIN\nEND\n";
    const Case cases[] = {
        {"a script that does not parse", "5 DIALOGEX 0, 0, 10, 10\nSTYLE WS_FOO\nBEGIN\nEND\n", good, 1},
        {"a BITMAP file that is not given", second, other, 1},
        {"no files at all", second, nullptr, 0},
        {"a BITMAP file that is no image", second, broken, 1},
        {"no script", nullptr, good, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(RegisterModuleResources(Module(1), c.script, c.files, c.count));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(CaptionOf(Module(1), 5), "First");
        EXPECT_EQ(LoadBitmapResource(Module(1), 7).size(), QSize(3, 2));
    }
}

TEST(ModuleResources, AMissingBitmapFileFailsAFirstRegistration) {
    const std::string png = Png(3, 2, 0xFF00FF00u);
    const ResourceFile other[] = {File("other.png", png)};
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(RegisterModuleResources(Module(2), kFirstScript, other, 1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(FindDialogTemplate(Module(2), 5));
    EXPECT_TRUE(LoadBitmapResource(Module(2), 7).isNull());
}

TEST(ModuleResources, ARegistrationReplacesTheModulesEarlierOneOnly) {
    const std::string green = Png(3, 2, 0xFF00FF00u);
    const std::string red = Png(4, 4, 0xFFFF0000u);
    const ResourceFile greenFiles[] = {File("pic.png", green)};
    const ResourceFile redFiles[] = {File("unused.png", green), File("pic.png", red)};
    ASSERT_TRUE(RegisterModuleResources(Module(3), kFirstScript, greenFiles, 1));
    ASSERT_TRUE(RegisterModuleResources(Module(4), kFirstScript, greenFiles, 1));

    // The same data again, as every instance start does.
    EXPECT_TRUE(RegisterModuleResources(Module(3), kFirstScript, greenFiles, 1));
    EXPECT_EQ(CaptionOf(Module(3), 5), "First");

    // The same script with other picture bytes is other data.
    ASSERT_TRUE(RegisterModuleResources(Module(3), kFirstScript, redFiles, 2));
    EXPECT_EQ(LoadBitmapResource(Module(3), 7).size(), QSize(4, 4));
    EXPECT_EQ(LoadBitmapResource(Module(3), 7).pixel(0, 0), 0xFFFF0000u);

    ASSERT_TRUE(RegisterModuleResources(Module(3), "6 DIALOGEX 0, 0, 1, 1\nCAPTION \"New\"\nBEGIN\nEND\n", nullptr, 0));
    EXPECT_EQ(CaptionOf(Module(3), 5), "(none)");
    EXPECT_EQ(CaptionOf(Module(3), 6), "New");
    EXPECT_TRUE(LoadBitmapResource(Module(3), 7).isNull());

    EXPECT_EQ(CaptionOf(Module(4), 5), "First");
    EXPECT_EQ(LoadBitmapResource(Module(4), 7).pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(CaptionOf(Module(5), 5), "(none)");
}

// ---- dialog units and fonts ----

TEST(DialogUnits, ConvertWithMulDivRoundingHalfAwayFromZero) {
    struct Case {
        BaseUnits units;
        QRect dialogUnits;
        QRect pixels;
    };
    const Case cases[] = {
        // 42/4 = 10.5 and 258/4 = 64.5 round up, 91/8 = 11.375 down, 182/8 = 22.75 up.
        {{6, 13}, QRect(7, 7, 43, 14), QRect(11, 11, 65, 23)},
        {{6, 13}, QRect(2, 4, 1, 1), QRect(3, 7, 2, 2)},
        {{7, 16}, QRect(2, 1, 3, 5), QRect(4, 2, 5, 10)},
        // Negative halves round away from zero too: -14/4 = -3.5 gives -4.
        {{7, 16}, QRect(-2, -1, 0, 3), QRect(-4, -2, 0, 6)},
        {{6, 13}, QRect(-1, -3, 204, 73), QRect(-2, -5, 306, 119)},
    };
    for (const Case& c : cases) {
        const QRect& d = c.dialogUnits;
        SCOPED_TRACE(testing::Message() << c.units.cx << "x" << c.units.cy << " (" << d.x() << ", " << d.y() << ", "
                                        << d.width() << ", " << d.height() << ")");
        EXPECT_EQ(DialogUnitsToPixels(d.x(), d.y(), d.width(), d.height(), c.units), c.pixels);
    }
}

TEST(DialogUnits, TheShellFontIsTheSystemFont) {
    const QString system = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    struct Case {
        const char16_t* name;
        int pointSize;
        QString family;
    };
    const Case cases[] = {
        {u"MS Shell Dlg", 8, system},
        {u"ms shell dlg 2", 9, system},
        {u"", 0, system},
        {u"Tahoma", 8, QStringLiteral("Tahoma")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        DialogTemplate d;
        d.fontName = c.name;
        d.fontPointSize = c.pointSize;
        QFont font = DialogFont(d);
        EXPECT_EQ(font.family(), c.family);
        BaseUnits units = DialogBaseUnits(font);
        EXPECT_GT(units.cx, 0);
        EXPECT_GT(units.cy, 0);
    }
}

// ---- the docklet's own resources ----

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

DWORD TypeBits(const ControlTemplate& c) {
    if (c.className == u"Button") return c.style & BS_TYPEMASK;
    if (c.className == u"Static") return c.style & SS_TYPEMASK;
    return 0;
}

bool IsButtonKind(const ControlTemplate& c, DWORD kind) {
    return c.className == u"Button" && (c.style & BS_TYPEMASK) == kind;
}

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

// One control a template must have. Unless a row says otherwise (WS_VISIBLE
// among `absent`, WS_DISABLED among `present`) a control is shown and enabled.
struct ExpectedControl {
    int dialog;
    int id;
    const char16_t* className;
    DWORD kind;  // the button or static type bits
    const char* text;
    DWORD present = 0;
    DWORD absent = 0;
    int cx = 0, cy = 0;  // a picture's size; 0 for any
};

constexpr DWORD kPictureStyle = SS_CENTERIMAGE | SS_SUNKEN;
constexpr DWORD kDropDown = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kUpDown = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
constexpr DWORD kTrackBar = TBS_AUTOTICKS | WS_TABSTOP;

ExpectedControl Label(int dialog, const char* text, int id = -1) { return {dialog, id, u"Static", SS_LEFT, text}; }
ExpectedControl Group(int dialog, const char* text, int id = -1) { return {dialog, id, u"Button", BS_GROUPBOX, text}; }
ExpectedControl Push(int dialog, int id, const char* text, DWORD present = 0, DWORD absent = 0) {
    return {dialog, id, u"Button", BS_PUSHBUTTON, text, WS_TABSTOP | present, absent};
}
ExpectedControl Check(int dialog, int id, const char* text) {
    return {dialog, id, u"Button", BS_AUTOCHECKBOX, text, WS_TABSTOP};
}
ExpectedControl TextEdit(int dialog, int id) { return {dialog, id, u"Edit", 0, "", ES_AUTOHSCROLL | WS_TABSTOP}; }
ExpectedControl HiddenEdit(int dialog, int id) {
    return {dialog, id, u"Edit", 0, "", ES_AUTOHSCROLL, WS_VISIBLE};
}
ExpectedControl NumberEdit(int dialog, int id) { return {dialog, id, u"Edit", 0, "", ES_NUMBER | WS_TABSTOP}; }
ExpectedControl UpDown(int dialog, int id, bool wraps) {
    return {dialog, id, u"msctls_updown32", 0, "", kUpDown | (wraps ? UDS_WRAP : 0), wraps ? 0 : UDS_WRAP};
}
ExpectedControl DropDown(int dialog, int id, bool sorted) {
    return {dialog, id, u"ComboBox", 0, "", kDropDown | (sorted ? CBS_SORT : 0), sorted ? 0 : CBS_SORT};
}
ExpectedControl Picture(int dialog, int id, int cx, int cy) {
    return {dialog, id, u"Static", SS_BITMAP, "", kPictureStyle, 0, cx, cy};
}

// Both profile editors end with the same icon groups and buttons.
void AddIconGroups(int dialog, std::vector<ExpectedControl>* rows) {
    rows->insert(rows->end(), {
                                  Group(dialog, "Background Icon"),
                                  Picture(dialog, 1022, 64, 64),
                                  HiddenEdit(dialog, 1004),
                                  Push(dialog, 1031, "Browse..."),
                                  Push(dialog, 1034, "Reset"),
                                  Group(dialog, "Strip menu icon"),
                                  Picture(dialog, 1027, 22, 22),
                                  HiddenEdit(dialog, 1006),
                                  Push(dialog, 1033, "Browse..."),
                                  Push(dialog, 1039, "Reset"),
                              });
}

std::vector<ExpectedControl> ExpectedPageAndEditorControls() {
    std::vector<ExpectedControl> rows = {
        Group(105, "Background Icon"),
        Picture(105, 1022, 64, 64),
        HiddenEdit(105, 1004),
        Push(105, 1031, "Browse..."),
        Push(105, 1034, "Reset"),
        Group(105, "Strip menu icon"),
        Picture(105, 1027, 22, 22),
        HiddenEdit(105, 1006),
        Push(105, 1033, "Browse..."),
        Push(105, 1039, "Reset"),
        Label(105, "Comic strip frame skin:"),
        DropDown(105, 1084, false),
        Group(105, "Skin element", 1080),
        DropDown(105, 1082, false),
        Picture(105, 1030, 64, 43),
        HiddenEdit(105, 1009),
        Push(105, 1037, "Browse...", WS_DISABLED, WS_VISIBLE),
        Push(105, 1040, "Reset", WS_DISABLED, WS_VISIBLE),
        Check(105, 1079, "Absolute dimensions"),

        {109, 1010, u"ListBox", 0, "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | LBS_NOINTEGRALHEIGHT, LBS_SORT},
        Push(109, 1015, "Add RSS Feed"),
        Push(109, 1021, "Add GoComics"),
        Push(109, 1017, "Edit"),
        Push(109, 1019, "Delete"),
        Push(109, 1023, "Back Up"),
        Push(109, 1026, "Restore"),

        Label(110, "Profile title:"),
        TextEdit(110, 1011),
        Label(110, "RSS feed:"),
        TextEdit(110, 1005),
        Label(110, "Item element tag:"),
        TextEdit(110, 1058),
        Label(110, "Tag number is used if more than one tag is found"),
        Label(110, "Title element tag:"),
        TextEdit(110, 1056),
        Label(110, "Tag number:"),
        NumberEdit(110, 1025),
        UpDown(110, 1029, true),
        Check(110, 1092, "Title in attribute:"),
        TextEdit(110, 1094),
        Label(110, "Link element tag:"),
        TextEdit(110, 1007),
        Label(110, "Tag number:"),
        NumberEdit(110, 1036),
        UpDown(110, 1038, true),
        Check(110, 1095, "Link in attribute:"),
        TextEdit(110, 1097),
        Label(110, "Description element tag:"),
        TextEdit(110, 1008),
        Label(110, "Tag number:"),
        NumberEdit(110, 1041),
        UpDown(110, 1043, true),
        Check(110, 1099, "Description in attribute:"),
        TextEdit(110, 1101),
        Label(110, "Image Regular Expression:"),
        TextEdit(110, 1013),
        Label(110, "Image Name Regular Expression:"),
        TextEdit(110, 1016),

        Label(111, "Profile Title:"),
        TextEdit(111, 1011),
        Label(111, "Image URL pattern:"),
        TextEdit(111, 1096),
        Label(111, "Link URL pattern:"),
        TextEdit(111, 1102),
        Label(111, "File name pattern:"),
        TextEdit(111, 1103),
        Label(111, "Days to retrieve:"),
        NumberEdit(111, 1098),
        UpDown(111, 1100, true),
    };
    for (int dialog : {110, 111}) {
        AddIconGroups(dialog, &rows);
        rows.push_back({dialog, IDOK, u"Button", BS_DEFPUSHBUTTON, "OK", WS_TABSTOP});
        rows.push_back(Push(dialog, IDCANCEL, "Cancel"));
    }

    // The two font pages: the same controls under their own numbers.
    struct FontPageRow {
        int docklet, strip;  // the numbers on 106 and on 107
        ExpectedControl (*make)(int dialog, int id);
    };
    const FontPageRow fontRows[] = {
        {-1, -1, [](int d, int) { return Label(d, "Font Face:"); }},
        {1020, 1062, [](int d, int id) { return DropDown(d, id, true); }},
        {-1, -1, [](int d, int) { return Label(d, "Font Size:"); }},
        {1024, 1063, NumberEdit},
        {1028, 1064, [](int d, int id) { return UpDown(d, id, false); }},
        {-1, -1, [](int d, int) { return Label(d, "Font color and transparency:"); }},
        {1018, 1066, [](int d, int id) { return Push(d, id, "&Choose..."); }},
        {1042, 1067, [](int d, int id) { return ExpectedControl{d, id, u"msctls_trackbar32", 0, "", kTrackBar}; }},
        {1045, 1068, [](int d, int id) { return Label(d, "XXX%", id); }},
        {-1, -1, [](int d, int) { return Label(d, "Background color and transparency:"); }},
        {1004, 1069, [](int d, int id) { return Push(d, id, "&Choose..."); }},
        {1044, 1070, [](int d, int id) { return ExpectedControl{d, id, u"msctls_trackbar32", 0, "", kTrackBar}; }},
        {1046, 1071, [](int d, int id) { return Label(d, "XXX%", id); }},
        {-1, -1, [](int d, int) { return Label(d, "Background settings:"); }},
        {1057, 1072, [](int d, int id) { return Check(d, id, "Framed background"); }},
        {1060, 1074, [](int d, int id) { return Check(d, id, "Rounded corners"); }},
        {-1, -1, [](int d, int) { return Group(d, "Sample text"); }},
        {1032, 1065, [](int d, int id) { return Picture(d, id, 116, 34); }},
    };
    for (const FontPageRow& row : fontRows) {
        rows.push_back(row.make(106, row.docklet));
        rows.push_back(row.make(107, row.strip));
    }
    return rows;
}

TEST_F(DockletDialogTemplates, PagesAndEditorsHaveEveryControl) {
    const std::vector<ExpectedControl> rows = ExpectedPageAndEditorControls();
    std::map<int, std::set<std::size_t>> matched;  // per dialog, the indexes of controls found
    for (const ExpectedControl& e : rows) {
        SCOPED_TRACE(testing::Message() << e.dialog << ": " << e.id << " " << e.text);
        const DialogTemplate* d = DialogOf(script_, e.dialog);
        ASSERT_TRUE(d);
        // Labels share -1, and the same label may appear more than once.
        const ControlTemplate* found = nullptr;
        for (std::size_t i = 0; i < d->controls.size() && !found; ++i) {
            const ControlTemplate& c = d->controls[i];
            if (c.id == e.id && (e.id != -1 || Narrow(c.text) == e.text) && matched[e.dialog].insert(i).second)
                found = &c;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(Narrow(found->className), Narrow(e.className));
        EXPECT_EQ(TypeBits(*found), e.kind);
        EXPECT_EQ(Narrow(found->text), e.text);
        const DWORD present = e.present | ((e.absent & WS_VISIBLE) ? 0 : WS_VISIBLE);
        const DWORD absent = e.absent | ((e.present & WS_DISABLED) ? 0 : WS_DISABLED);
        EXPECT_EQ(Hex(found->style & present), Hex(present));
        EXPECT_EQ(Hex(found->style & absent), Hex(0));
        if (e.cx > 0) {
            EXPECT_EQ(QSize(found->cx, found->cy), QSize(e.cx, e.cy));
        }
    }
    for (int id : {105, 106, 107, 109, 110, 111}) {
        const DialogTemplate* d = DialogOf(script_, id);
        ASSERT_TRUE(d);
        EXPECT_EQ(matched[id].size(), d->controls.size()) << "dialog " << id << " has controls nobody expects";
    }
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
