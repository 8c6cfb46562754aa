// Tests for dialog templates as data (platform/dialog_template.cpp): the
// resource script parser, the module registry and dialog units, each on
// small scripts of its own. The docklet's own templates are tested beside
// them, in tests/resources/dialog_templates_test.cpp.
#include "platform/dialog_template.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFontDatabase>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/windows.h"

namespace platform::detail {
namespace {

// Turns a style word into eight hexadecimal digits, so that a failed comparison shows which bits
// differ instead of two large decimal numbers. The result takes ten characters and a terminator,
// which fits the 16-byte buffer.
std::string Hex(DWORD v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

std::string Narrow(const std::u16string& s) { return Utf16ToUtf8(s); }

// Makes a handle out of a plain number. The tests use it as a key for the registry and never look
// behind it. Nothing here unregisters a module, so each registry test takes numbers of its own: 1,
// then 2, then 3 to 5. Reusing one would let an earlier test's resources answer a later lookup.
HINSTANCE Module(int n) { return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x7000 + n)); }

// The two bits a control gets without asking. A row whose statement says NOT WS_VISIBLE therefore
// has to spell WS_CHILD alone, as the track bar row with TBS_AUTOTICKS does.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// ---- control statements ----

struct ControlCase {
    // One statement, which the test puts between BEGIN and END of an otherwise empty dialog. It
    // has to yield exactly one control.
    const char* statement;
    const char16_t* className;
    // The complete expected style: the keyword's defaults, plus the bits the statement names, less
    // the bits it takes away with NOT. For DEFPUSHBUTTON with "NOT WS_TABSTOP | WS_DISABLED" the
    // default tab stop goes and the disabled bit is added, since NOT reaches only the name right
    // after it.
    DWORD style;
    DWORD exStyle;
    int id;
    const char* text;
    // The resource number when the statement's first field is a number, else -1. "CONTROL 1002,
    // 1002, ..." gives an empty text with 1002 here, while a quoted text leaves -1.
    int textResource;
    int x, y, cx, cy;
};

// The rows also fix how numbers may be written: 0x3EB is read as control 1003, and a bare 0x2000
// counts as BS_MULTILINE in a style. Keywords match in either case. A generic CONTROL statement
// gets no tab stop of its own, unlike PUSHBUTTON or EDITTEXT, so its rows list just the child bits
// and what the statement names.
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
        // The sizes are asserted before anything is indexed. A failed ASSERT leaves the whole test
        // function, so the rows after it do not run, whereas a failed EXPECT lets the loop go on.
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
    // The style after every statement of the head has acted. CAPTION and FONT add their bit to
    // whatever stands there, be it the defaults or the value STYLE put in their place.
    DWORD style;
    DWORD exStyle;
    const char* caption;
    const char* fontName;
    // Both are 0 without a FONT statement. The short form, FONT 8, "MS Shell Dlg", names no weight
    // and so leaves the weight at 0 with the size at 8.
    int fontPointSize, fontWeight;
    bool fontItalic;
};

// Every head uses number 9 and the rectangle 1, 2, 30, 40, because the test compares these with
// constants rather than with fields of the row. The trailing 77 in the old DIALOG row has to be
// accepted, but its value is not compared.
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
        // Each head is parsed twice, since braces are another spelling of BEGIN and END and must
        // give the same dialog.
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
    // Two layers of escaping meet here. The C++ literal is undone first, so the parser sees
    // doubled quotes around hi, backslash-quote around there, and the two characters backslash and
    // n for the line break. The UTF-8 literal is split before its "e" because a C++ hexadecimal
    // escape would otherwise take that letter as another digit. A block comment also stands before
    // the number 4 on the same line, so a resource may start behind one.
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
    // Doubled and backslashed quotes both come out as one quote, and the doubled backslash as a
    // single one. Ampersands are treated differently: the control's text below keeps "&&" as
    // written, since the parser does not resolve mnemonics.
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
        // Searching backwards from position 0 can match at the very start only, so this is a
        // prefix test. The wording after the prefix may change without breaking a row.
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
    // The copy carries its length along, which matters because PNG data contains zero bytes.
    return bytes.toStdString();
}

// Only points into the given string and copies nothing. The string has to stay alive and unchanged
// while the entry is in use, so the tests keep each picture in a named variable; passing a
// temporary would leave a dangling pointer.
ResourceFile File(const char* name, const std::string& bytes) {
    return {name, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

const char* const kFirstScript = "7 BITMAP \"pic.png\"\n5 DIALOGEX 0, 0, 10, 10\nCAPTION \"First\"\nBEGIN\nEND\n";

// The fallback text tells a dialog that was not found from one with an empty caption, which would
// give an empty string.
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
    // Parses without error and uses the same numbers as the first script, so a registration that
    // took over the dialog before noticing the bad picture would show up as the caption "Second".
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
        // Cleared for each row, or the error left by the row before would pass for this one's.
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
    // The dialog in this script is sound and only the picture is absent, yet the dialog must not
    // be found either: a registration takes effect as a whole or not at all.
    EXPECT_FALSE(FindDialogTemplate(Module(2), 5));
    EXPECT_TRUE(LoadBitmapResource(Module(2), 7).isNull());
}

TEST(ModuleResources, ARegistrationReplacesTheModulesEarlierOneOnly) {
    const std::string green = Png(3, 2, 0xFF00FF00u);
    const std::string red = Png(4, 4, 0xFFFF0000u);
    const ResourceFile greenFiles[] = {File("pic.png", green)};
    // The wanted picture comes second, behind one the script does not name. Files are thus matched
    // by name rather than position, and a surplus file is no error.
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

    // A script without BITMAP statements needs no files, so a null list with count 0 is accepted
    // here. The new set replaces the old one and is not merged into it: dialog 5 and bitmap 7 are
    // both gone afterwards.
    ASSERT_TRUE(RegisterModuleResources(Module(3), "6 DIALOGEX 0, 0, 1, 1\nCAPTION \"New\"\nBEGIN\nEND\n", nullptr, 0));
    EXPECT_EQ(CaptionOf(Module(3), 5), "(none)");
    EXPECT_EQ(CaptionOf(Module(3), 6), "New");
    EXPECT_TRUE(LoadBitmapResource(Module(3), 7).isNull());

    // Module 4 was registered with the same numbers and must keep its own dialog and green picture
    // through all the changes to module 3. Module 5 was not registered, so nothing may leak into
    // it.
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
    // Horizontal values are multiplied by cx and divided by 4, vertical ones by cy and divided by
    // 8. In the last row 204 * 6 / 4 is exactly 306, and 73 * 13 / 8 = 118.625 gives 119.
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
        // Width and height are converted on their own and not as the distance between converted
        // edges. In the first row the width 43 gives 65, whereas the right edge 7 + 43 = 50 gives
        // 75, and 75 - 11 would be 64.
        EXPECT_EQ(DialogUnitsToPixels(d.x(), d.y(), d.width(), d.height(), c.units), c.pixels);
    }
}

TEST(DialogUnits, TheShellFontIsTheSystemFont) {
    // Asked at run time because the system font depends on the machine the test runs on.
    const QString system = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    struct Case {
        const char16_t* name;
        int pointSize;
        QString family;
    };
    // The shell names match without regard to case, and an empty name also means the system font.
    // Tahoma need not be installed, since QFont::family returns the family that was asked for and
    // not the one substituted for it.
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
        // The exact units depend on the installed fonts, so only their sign is tested. A zero
        // would collapse every converted width or height to nothing.
        EXPECT_GT(units.cx, 0);
        EXPECT_GT(units.cy, 0);
    }
}

}  // namespace
}  // namespace platform::detail
