// Tests for the layer's text layout (platform/gdiplus_text.cpp): fonts,
// string formats with their flags and trimming, GdipMeasureString, and that
// GdipAddPathStringI draws what it measures; and the clip that keeps a
// drawing inside its box (platform/gdiplus_drawing.cpp).
#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRect>

#include <cmath>
#include <string>

#include "platform/gdiplus.h"
#include "platform/qt_bridge.h"

namespace platform {
namespace {

// The em in pixels that both sides of a comparison share: measuring and drawing here, and the Qt
// font the outlines are held against. A whole number, because that Qt font takes its pixel size as
// an int and a fraction would be cut off.
constexpr float kEm = 16;

// A bitmap with a graphics on it, for measuring and drawing.
struct Canvas {
    GpBitmap* bitmap = nullptr;
    GpGraphics* graphics = nullptr;
    // The checks are EXPECT because gtest's ASSERT macros return from the function, which a
    // constructor can't do. A failed call is reported but leaves its pointer null. The null scan
    // and zero stride make GDI+ allocate the pixels itself.
    Canvas(int width, int height) {
        EXPECT_EQ(GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppARGB, nullptr, &bitmap), Ok);
        EXPECT_EQ(GdipGetImageGraphicsContext(AsImage(bitmap), &graphics), Ok);
        GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
    }
    // The graphics draws on the bitmap, so it has to go before the bitmap does.
    ~Canvas() {
        EndDrawing();
        GdipDisposeImage(AsImage(bitmap));
    }
    // Clearing the pointer makes a second call harmless: Ink, a test and the destructor may each
    // end the drawing of the same canvas.
    void EndDrawing() {
        if (graphics) GdipDeleteGraphics(graphics);
        graphics = nullptr;
    }
    // Needs the graphics, so it has to come before Ink or EndDrawing.
    void Fill(ARGB color, int x, int y, int w, int h) {
        GpSolidFill* brush = nullptr;
        GdipCreateSolidFill(color, &brush);
        EXPECT_EQ(GdipFillRectangleI(graphics, AsBrush(brush), x, y, w, h), Ok);
        GdipDeleteBrush(AsBrush(brush));
    }
    // The bounding box of every pixel that is not fully transparent.
    QRect Ink() {
        // Finishes the drawing before the pixels are read. From here on the graphics is null, so
        // nothing more can be drawn on this canvas.
        EndDrawing();
        const QImage& pixels = *ImageOf(AsImage(bitmap));
        // Starts as a null rectangle, which a union ignores, so the first inked pixel sets the box
        // and a blank bitmap leaves it empty. Pixels (3, 4) and (5, 4) give left 3, right 5 and
        // width 3: Qt's right and bottom are the last pixels inside.
        QRect box;
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                if (qAlpha(pixels.pixel(x, y)) != 0) box |= QRect(x, y, 1, 1);
        return box;
    }
};

// DejaVu Sans Bold at the em, and a format of the flags and trimming.
struct Text {
    GpFontFamily* family = nullptr;
    GpFont* font = nullptr;
    GpStringFormat* format = nullptr;
    // One alignment serves both directions: StringAlignmentCenter centres the lines across the
    // layout and also down it.
    Text(float em, int flags, StringTrimming trimming, StringAlignment align = StringAlignmentNear) {
        EXPECT_EQ(GdipCreateFontFamilyFromName(u"DejaVu Sans", nullptr, &family), Ok);
        EXPECT_EQ(GdipCreateFont(family, em, FontStyleBold, UnitPixel, &font), Ok);
        EXPECT_EQ(GdipCreateStringFormat(flags, 0, &format), Ok);
        EXPECT_EQ(GdipSetStringFormatTrimming(format, trimming), Ok);
        GdipSetStringFormatAlign(format, align);
        GdipSetStringFormatLineAlign(format, align);
    }
    ~Text() {
        GdipDeleteStringFormat(format);
        GdipDeleteFont(font);
        GdipDeleteFontFamily(family);
    }
};

struct Measured {
    RectF box{};
    // No real count is -1, so an output that was never written can't pass for the 0 that some rows
    // expect.
    int fitted = -1, lines = -1;
};

// Makes a new canvas, font and format for each call, so rows share no handles. The length -1 means
// the text runs to its terminating null. The 4 by 4 bitmap is there to supply a graphics; the
// layouts measured on it are up to 300 wide.
Measured Measure(const char16_t* text, RectF layout, int flags = 0, StringTrimming trimming = StringTrimmingNone,
                 StringAlignment align = StringAlignmentNear) {
    Canvas canvas(4, 4);
    Text t(kEm, flags, trimming, align);
    Measured m;
    EXPECT_EQ(GdipMeasureString(canvas.graphics, text, -1, t.font, &layout, t.format, &m.box, &m.fitted, &m.lines),
              Ok);
    return m;
}

// The natural width of a text on one line.
float WidthOf(const char16_t* text) { return Measure(text, RectF{0, 0, 0, 0}).box.Width; }
// A layout of zero width and height sets no limit, so the box that comes back is that of one
// unbroken line.
float LineHeight() { return Measure(u"X", RectF{0, 0, 0, 0}).box.Height; }

TEST(GdipMeasureString, LinesBreakBetweenWordsAndTrimmingCutsWhatIsLeftOver) {
    // The layouts below are built from measured widths and heights, so the rows state where breaks
    // fall without fixing the font's metrics in numbers.
    const float line = LineHeight();
    // Stops early if the unit of the later checks is off: at an em of 16 a line must be between 16
    // and 24 high. A height of 0 would make the height checks compare nothing with nothing.
    ASSERT_GT(line, kEm);
    ASSERT_LT(line, 1.5f * kEm);
    const char16_t* link = u"http://a.example/strips/today";
    const float linkWidth = WidthOf(link);
    const float threeWords = WidthOf(u"one two three");
    const float ellipsis = WidthOf(u"\u2026");
    // The fitted count is in UTF-16 units and includes line breaks: "one\r\ntwo\nthree" is 3 + 2 +
    // 3 + 1 + 5 = 14. White space at the end of the text counts, but the space where a text is cut
    // does not: "see " before a link that no longer fits gives 3, not 4.
    struct Row {
        const char* what;
        const char16_t* text;
        RectF layout;
        int flags;
        StringTrimming trimming;
        int fitted, lines;       // -1: not checked
        float widthAtMost = -1;  // the bounding box's, -1: the layout's
    } rows[] = {
        {"a short text on one line, all of it", u"one two", {0, 0, 300, 2 * line}, 0, StringTrimmingNone, 7, 1},
        {"trailing white space counts as fitted", u"one two  ", {0, 0, 300, 2 * line}, 0, StringTrimmingNone, 9, 1},
        {"a link that fits a line of its own is not broken after its slashes", u"see http://a.example/strips/today",
         {0, 0, linkWidth + 2, line}, StringFormatFlagsLineLimit, StringTrimmingNone, 3, 1},
        {"... and takes the next line whole", u"see http://a.example/strips/today", {0, 0, linkWidth + 2, 0}, 0,
         StringTrimmingNone, 33, 2},
        {"a word wider than the line breaks at a character", u"Unbreakablewordthatgoeson", {0, 0, 60, 0}, 0,
         StringTrimmingNone, 25, -1},
        {"line limit: only lines wholly inside", u"one two three four", {0, 0, threeWords / 2, 1.5f * line},
         StringFormatFlagsLineLimit, StringTrimmingNone, 3, 1},
        {"without it the line crossing the bottom is kept", u"one two three four",
         {0, 0, threeWords / 2, 1.5f * line}, 0, StringTrimmingNone, 7, 2},
        {"line limit and a box lower than a line: nothing", u"one", {0, 0, 300, line / 2},
         StringFormatFlagsLineLimit, StringTrimmingNone, 0, 0},
        {"ellipsis word: cut after the last whole word that fits beside the ellipsis", u"one two three four",
         {0, 0, threeWords + ellipsis - 1, line}, StringFormatFlagsLineLimit, StringTrimmingEllipsisWord, 7, 1},
        {"ellipsis word: the first word too wide beside it is cut at a character", u"Unbreakable and more",
         {0, 0, 50, line}, StringFormatFlagsLineLimit, StringTrimmingEllipsisWord, -1, 1},
        {"no wrap: one line, cut with an ellipsis at a character", u"one two three four", {0, 0, 70, 0},
         StringFormatFlagsNoWrap, StringTrimmingEllipsisCharacter, -1, 1},
        {"no wrap, no trimming: the line overflows", u"one two three four", {0, 0, 70, 0}, StringFormatFlagsNoWrap,
         StringTrimmingNone, 18, 1, 1000},
        {"an explicit break starts a line", u"one\r\ntwo\nthree", {0, 0, 300, 0}, 0, StringTrimmingNone, 14, 3},
        {"Japanese breaks between characters, not as one long word", u"xy \u65E5\u672C\u8A9E\u306E\u30C6\u30AD",
         {0, 0, WidthOf(u"xy \u65E5\u672C") + 1, line}, StringFormatFlagsLineLimit, StringTrimmingNone, 5, 1},
        {"a no-break space joins two words into one, broken only as a word too wide", u"ab\u00A0cd ef",
         {0, 0, WidthOf(u"ab c") + 1, line}, StringFormatFlagsLineLimit, StringTrimmingNone, 4, 1},
        {"an empty text", u"", {5, 5, 300, 100}, 0, StringTrimmingNone, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Measured m = Measure(row.text, row.layout, row.flags, row.trimming);
        if (row.fitted >= 0) EXPECT_EQ(m.fitted, row.fitted);
        if (row.lines >= 0) EXPECT_EQ(m.lines, row.lines);
        // The row's own bound wins over the layout's width. The row that overflows needs this: its
        // line is wider than the 70 of its layout, so it is held to 1000 instead.
        const float widest = row.widthAtMost >= 0 ? row.widthAtMost : row.layout.Width;
        if (widest > 0) EXPECT_LE(m.box.Width, widest + 0.01f);
        // Without the line limit the box may be taller than the layout: in 1.5 lines of height the
        // crossing second line is kept, and the box is 2 lines high.
        if (row.layout.Height > 0 && (row.flags & StringFormatFlagsLineLimit))
            EXPECT_LE(m.box.Height, row.layout.Height + 0.01f);
        // Lines stack with no extra space between them, so three lines measure three times one.
        // Rows with an unknown count or no lines are left out.
        if (row.lines > 0) EXPECT_NEAR(m.box.Height, row.lines * line, 0.01f);
    }
}

TEST(GdipMeasureString, TheBoundingBoxIsWhereTheAlignmentsPutTheLines) {
    // Spans 20 to 320 across and 10 to 110 down, which gives the middle (170, 60) and the far
    // edges (320, 110) expected below.
    const RectF layout{20, 10, 300, 100};
    const Measured near = Measure(u"one two", layout, 0, StringTrimmingNone, StringAlignmentNear);
    EXPECT_FLOAT_EQ(near.box.X, 20);
    EXPECT_FLOAT_EQ(near.box.Y, 10);
    const Measured centred = Measure(u"one two", layout, 0, StringTrimmingNone, StringAlignmentCenter);
    EXPECT_NEAR(centred.box.X + centred.box.Width / 2, 170, 0.01);
    EXPECT_NEAR(centred.box.Y + centred.box.Height / 2, 60, 0.01);
    // Alignment moves the box but must not change its size.
    EXPECT_FLOAT_EQ(centred.box.Width, near.box.Width);
    const Measured far = Measure(u"one two", layout, 0, StringTrimmingNone, StringAlignmentFar);
    EXPECT_NEAR(far.box.X + far.box.Width, 320, 0.01);
    EXPECT_NEAR(far.box.Y + far.box.Height, 110, 0.01);
}

// The outlines lie where the measure says, cut texts included.
TEST(GdipAddPathString, DrawsWhatGdipMeasureStringMeasures) {
    struct Row {
        const char* what;
        const char16_t* text;
        int flags;
        StringTrimming trimming;
    } rows[] = {
        {"two lines", u"Retrieving comic strip", 0, StringTrimmingNone},
        {"a long text cut with an ellipsis at a word", u"Retrieving comic strip RSS Feed and then some more",
         StringFormatFlagsLineLimit, StringTrimmingEllipsisWord},
        {"one line cut at a character", u"http://a.example/strips/today/and/more", StringFormatFlagsNoWrap,
         StringTrimmingEllipsisCharacter},
    };
    // The same area twice, as integers for the path call and as floats for the measure. On the 200
    // by 60 canvas it leaves 10 pixels free on all sides, so ink that strays out of the box shows
    // up instead of being lost at the bitmap's edge.
    const Rect box{10, 10, 180, 40};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Canvas canvas(200, 60);
        Text t(kEm, row.flags, row.trimming, StringAlignmentCenter);
        const RectF layout{10, 10, 180, 40};
        RectF measured{};
        ASSERT_EQ(GdipMeasureString(canvas.graphics, row.text, -1, t.font, &layout, t.format, &measured, nullptr,
                                    nullptr),
                  Ok);
        GpPath* path = nullptr;
        GdipCreatePath(FillModeAlternate, &path);
        ASSERT_EQ(GdipAddPathStringI(path, row.text, -1, t.family, FontStyleBold, kEm, &box, t.format), Ok);
        GpSolidFill* red = nullptr;
        GdipCreateSolidFill(0xFFFF0000, &red);
        GdipFillPath(canvas.graphics, AsBrush(red), path);
        GdipDeleteBrush(AsBrush(red));
        GdipDeletePath(path);
        // Ends the drawing, so it has to follow the fill.
        const QRect ink = canvas.Ink();
        ASSERT_FALSE(ink.isEmpty());
        // Ink sits inside the line boxes, give or take a glyph's bearing.
        EXPECT_GE(ink.left(), std::floor(measured.X) - 1);
        EXPECT_LE(ink.right(), std::ceil(measured.X + measured.Width) + 1);
        EXPECT_GE(ink.top(), std::floor(measured.Y));
        EXPECT_LE(ink.bottom(), std::ceil(measured.Y + measured.Height));
        // The checks above would also pass for a single dot inside the box. This one fails if the
        // drawn text is cut shorter than the measured one.
        EXPECT_GE(ink.width(), measured.Width - 4) << "the ink spans the measured lines";
        EXPECT_TRUE(QRect(10, 10, 180, 40).contains(ink));
    }
}

// The outlines are those Qt's own text outlines give, the same each time
// (the second time from what the layer keeps of the glyphs): Latin,
// right-to-left, a combining accent, glyphs from another font.
TEST(GdipAddPathString, OutlinesAreQtsOwnEveryTime) {
    const char16_t* texts[] = {u"Friday, 03/15/24", u"\u05E9\u05DC\u05D5\u05DD abc", u"Cafe\u0301 \u2192 \u2605",
                               u"\u6F2B\u753B strip"};
    // Must match the family, size and weight passed to the layer, or the outlines differ for
    // reasons that have nothing to do with the layout.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(static_cast<int>(kEm));
    font.setBold(true);
    // QPainterPath::addText sets a single line, so the layer must not wrap either.
    Text t(kEm, StringFormatFlagsNoWrap, StringTrimmingNone);
    const Rect box{0, 0, 600, 40};
    for (const char16_t* text : texts) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        QPainterPath expected;
        expected.addText(0, 0, font, QString::fromUtf16(text));
        for (int time = 0; time < 2; ++time) {
            GpPath* path = nullptr;
            GdipCreatePath(FillModeAlternate, &path);
            ASSERT_EQ(GdipAddPathStringI(path, text, -1, t.family, FontStyleBold, kEm, &box, t.format), Ok);
            const QPainterPath& got = path->outline;
            // Has to hold before the loop, which uses one index for both paths.
            ASSERT_EQ(got.elementCount(), expected.elementCount());
            // Where the layer puts the line is its own matter: compared
            // after moving one onto the other.
            const QPointF move = got.boundingRect().topLeft() - expected.boundingRect().topLeft();
            // Counts the elements that differ, so a wrong outline gives one failure with a number
            // instead of one for each point. The type is compared too, since a line and a curve
            // can share an end point.
            int off = 0;
            for (int i = 0; i < got.elementCount(); ++i) {
                const QPointF a = got.elementAt(i), b = QPointF(expected.elementAt(i)) + move;
                off += got.elementAt(i).type != expected.elementAt(i).type || std::abs(a.x() - b.x()) > 1e-3 ||
                       std::abs(a.y() - b.y()) > 1e-3;
            }
            EXPECT_EQ(off, 0);
            GdipDeletePath(path);
        }
    }
}

// A thread that lets its font caches go measures and draws the same
// afterwards, with the fonts it made before as with new ones.
TEST(GdipMeasureString, TheSameAfterTheThreadsFontCachesGo) {
    Canvas canvas(200, 60);
    // Stays alive across the release, so its font is one made before the caches went.
    Text held(kEm, 0, StringTrimmingNone);
    const RectF layout{0, 0, 120, 60};
    auto measure = [&](GpFont* font) {
        Measured m;
        EXPECT_EQ(GdipMeasureString(canvas.graphics, u"Retrieving comic strip", -1, font, &layout, held.format, &m.box,
                                    &m.fitted, &m.lines),
                  Ok);
        return m;
    };
    const Measured before = measure(held.font);
    // The text must wrap here, so that the later comparison covers line breaking as well as
    // widths.
    ASSERT_EQ(before.lines, 2);
    ReleaseThreadFontCaches();
    // Both measurements are taken before the loop body runs. The temporary Text lives until its
    // font has been measured, and the results are copies that don't depend on it.
    for (const Measured& after : {measure(held.font), measure(Text(kEm, 0, StringTrimmingNone).font)}) {
        // Compared exactly, with no tolerance: rebuilt caches have to give the very same floats.
        EXPECT_EQ(after.box.Width, before.box.Width);
        EXPECT_EQ(after.box.Height, before.box.Height);
        EXPECT_EQ(after.fitted, before.fitted);
        EXPECT_EQ(after.lines, before.lines);
    }
}

TEST(GdipMeasureString, BadArgumentsAreRefused) {
    Canvas canvas(4, 4);
    Text t(kEm, 0, StringTrimmingNone);
    const RectF layout{0, 0, 100, 20};
    const RectF negative{0, 0, -1, 20};
    RectF out{};
    // Each refused call has one bad argument and is otherwise valid, so the refusal can be put
    // down to that argument.
    EXPECT_EQ(GdipMeasureString(nullptr, u"a", -1, t.font, &layout, t.format, &out, nullptr, nullptr),
              InvalidParameter);
    EXPECT_EQ(GdipMeasureString(canvas.graphics, u"a", -1, nullptr, &layout, t.format, &out, nullptr, nullptr),
              InvalidParameter);
    EXPECT_EQ(GdipMeasureString(canvas.graphics, u"a", -1, t.font, &negative, t.format, &out, nullptr, nullptr),
              InvalidParameter);
    EXPECT_EQ(GdipMeasureString(canvas.graphics, u"a", -1, t.font, &layout, nullptr, nullptr, nullptr, nullptr), Ok)
        << "no format and no outputs";

    // A non-null marker that is never dereferenced. It shows that a failed creation writes null to
    // the output and doesn't leave it untouched.
    GpFont* font = reinterpret_cast<GpFont*>(1);
    EXPECT_EQ(GdipCreateFont(t.family, kEm, FontStyleBold, UnitDisplay, &font), InvalidParameter);
    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(GdipCreateFont(t.family, 0, FontStyleBold, UnitPixel, &font), InvalidParameter);
    EXPECT_EQ(GdipCreateFont(nullptr, kEm, FontStyleBold, UnitPixel, &font), InvalidParameter);

    // Starts as something other than the expected default, so the check proves that the call wrote
    // it.
    StringTrimming trimming = StringTrimmingNone;
    GpStringFormat* fresh = nullptr;
    GdipCreateStringFormat(StringFormatFlagsLineLimit, 0, &fresh);
    EXPECT_EQ(GdipGetStringFormatTrimming(fresh, &trimming), Ok);
    EXPECT_EQ(trimming, StringTrimmingCharacter) << "GDI+'s default";
    int flags = 0;
    EXPECT_EQ(GdipGetStringFormatFlags(fresh, &flags), Ok);
    EXPECT_EQ(flags, StringFormatFlagsLineLimit);
    // A known mode the layer doesn't offer and a number that is no mode at all get different
    // errors.
    EXPECT_EQ(GdipSetStringFormatTrimming(fresh, StringTrimmingEllipsisPath), NotImplemented);
    EXPECT_EQ(GdipSetStringFormatTrimming(fresh, static_cast<StringTrimming>(9)), InvalidParameter);
    GdipDeleteStringFormat(fresh);
}

TEST(GdipClip, DrawingStaysInsideTheClipUntilItIsRestored) {
    Canvas canvas(40, 40);
    GraphicsState before = 0;
    ASSERT_EQ(GdipSaveGraphics(canvas.graphics, &before), Ok);
    ASSERT_EQ(GdipSetClipRectI(canvas.graphics, 10, 10, 20, 20, CombineModeReplace), Ok);
    // The first clip covers pixels 10 to 29 both ways and this one 0 to 24, so 10 to 24 is left.
    // The refused Xor after it must not change that.
    ASSERT_EQ(GdipSetClipRectI(canvas.graphics, 0, 0, 25, 25, CombineModeIntersect), Ok);
    EXPECT_EQ(GdipSetClipRectI(canvas.graphics, 0, 0, 5, 5, CombineModeXor), NotImplemented);
    canvas.Fill(0xFF00FF00, 0, 0, 40, 40);
    // Saved while the clip is still 10 to 24. If restoring it later took effect, the blue square
    // at 35 would not be drawn.
    GraphicsState inner = 0;
    ASSERT_EQ(GdipSaveGraphics(canvas.graphics, &inner), Ok);
    ASSERT_EQ(GdipRestoreGraphics(canvas.graphics, before), Ok) << "drops the later state too";
    EXPECT_EQ(GdipRestoreGraphics(canvas.graphics, inner), Ok) << "a state no longer saved changes nothing";
    canvas.Fill(0xFF0000FF, 35, 35, 5, 5);  // unclipped again
    // Ends the drawing before the pixels are read from the bitmap.
    canvas.EndDrawing();
    // The points sit on both sides of the clip's edges: 24 is the last pixel inside and 25 the
    // first outside. (29, 29) lies in the first clip but not in the intersection, so it tells the
    // two apart.
    struct Row {
        int x, y;
        ARGB expected;
    } rows[] = {
        {9, 9, 0}, {10, 10, 0xFF00FF00}, {24, 24, 0xFF00FF00}, {25, 24, 0}, {24, 25, 0}, {29, 29, 0},
        {35, 35, 0xFF0000FF},
    };
    for (const Row& row : rows) {
        // Differs from all the expected colours, so a read that writes nothing can't pass for a
        // transparent pixel.
        ARGB got = 1;
        GdipBitmapGetPixel(canvas.bitmap, row.x, row.y, &got);
        EXPECT_EQ(got, row.expected) << row.x << "," << row.y;
    }
}

}  // namespace
}  // namespace platform
