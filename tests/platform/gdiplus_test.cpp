// Tests for the graphics layer (platform/gdiplus*.cpp): bitmaps, decoding,
// graphics modes, paths of arcs and text, lock bits and device bitmaps.
// Pixels are checked by region and colour, never by a glyph's exact shape.
#include "platform/gdiplus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QImageReader>
#include <QPainterPath>
#include <QPalette>
#include <QRect>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/qt_bridge.h"

namespace platform {
namespace {

// ---- helpers ----

bool Near(ARGB got, ARGB want, int tolerance = 1) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > tolerance) return false;
    }
    return true;
}

std::string Hex(ARGB c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", c);
    return buf;
}

struct Brush {
    GpSolidFill* fill = nullptr;
    explicit Brush(ARGB color) { EXPECT_EQ(GdipCreateSolidFill(color, &fill), Ok); }
    ~Brush() { GdipDeleteBrush(AsBrush(fill)); }
    GpBrush* get() const { return AsBrush(fill); }
};

struct Path {
    GpPath* path = nullptr;
    Path() { EXPECT_EQ(GdipCreatePath(FillModeAlternate, &path), Ok); }
    ~Path() { GdipDeletePath(path); }
};

struct Family {
    GpFontFamily* family = nullptr;
    GpStatus status;
    explicit Family(const char16_t* name) { status = GdipCreateFontFamilyFromName(name, nullptr, &family); }
    ~Family() {
        if (family) GdipDeleteFontFamily(family);
    }
};

// A bitmap with a graphics on it; Pixels() ends the drawing and reads back.
struct Canvas {
    GpBitmap* bitmap = nullptr;
    GpGraphics* graphics = nullptr;

    Canvas(int width, int height, PixelFormat format = PixelFormat32bppARGB) {
        EXPECT_EQ(GdipCreateBitmapFromScan0(width, height, 0, format, nullptr, &bitmap), Ok);
        EXPECT_EQ(GdipGetImageGraphicsContext(AsImage(bitmap), &graphics), Ok);
    }
    ~Canvas() {
        EndDrawing();
        GdipDisposeImage(AsImage(bitmap));
    }
    void EndDrawing() {
        if (graphics) GdipDeleteGraphics(graphics);
        graphics = nullptr;
    }
    void Fill(ARGB color, int x, int y, int w, int h) {
        Brush brush(color);
        EXPECT_EQ(GdipFillRectangleI(graphics, brush.get(), x, y, w, h), Ok);
    }
    void Fill(ARGB color, GpPath* path) {
        Brush brush(color);
        EXPECT_EQ(GdipFillPath(graphics, brush.get(), path), Ok);
    }
    ARGB At(int x, int y) {
        EndDrawing();
        ARGB c = 0xDEADBEEF;
        EXPECT_EQ(GdipBitmapGetPixel(bitmap, x, y, &c), Ok);
        return c;
    }
    // The bounding box of every pixel that is not fully transparent.
    QRect Ink() {
        EndDrawing();
        const QImage& pixels = *ImageOf(AsImage(bitmap));
        QRect box;
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                if (qAlpha(pixels.pixel(x, y)) != 0) box |= QRect(x, y, 1, 1);
        return box;
    }
};

GpStatus AddText(GpPath* path, const char16_t* text, const GpFontFamily* family, float em, Rect box,
                 StringAlignment align, StringAlignment lineAlign) {
    GpStringFormat* format = nullptr;
    EXPECT_EQ(GdipCreateStringFormat(0, 0, &format), Ok);
    GdipSetStringFormatAlign(format, align);
    GdipSetStringFormatLineAlign(format, lineAlign);
    GpStatus status = GdipAddPathStringI(path, text, -1, family, FontStyleBold, em, &box, format);
    GdipDeleteStringFormat(format);
    return status;
}

// ---- new bitmaps ----

TEST(GdipBitmap, NewBitmapIsTransparentAndBadSizesAreRefused) {
    struct Row {
        const char* what;
        int width, height, stride;
        PixelFormat format;
        GpStatus expected;
    } rows[] = {
        {"straight alpha", 3, 2, 0, PixelFormat32bppARGB, Ok},
        {"premultiplied alpha", 3, 2, 0, PixelFormat32bppPARGB, Ok},
        {"zero width, as in GDI+", 0, 2, 0, PixelFormat32bppARGB, InvalidParameter},
        {"negative height", 3, -1, 0, PixelFormat32bppARGB, InvalidParameter},
        {"a format the layer does not offer (24 bpp RGB)", 3, 2, 0, 0x21808, InvalidParameter},
        {"caller's pixels are not taken", 3, 2, 12, PixelFormat32bppARGB, InvalidParameter},
        {"a size no process can hold is refused, not attempted", 100000, 100000, 0, PixelFormat32bppARGB,
         OutOfMemory},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        GpBitmap* bitmap = reinterpret_cast<GpBitmap*>(1);
        ASSERT_EQ(GdipCreateBitmapFromScan0(row.width, row.height, row.stride, row.format, nullptr, &bitmap),
                  row.expected);
        if (row.expected != Ok) {
            EXPECT_EQ(bitmap, nullptr);
            continue;
        }
        PixelFormat format = 0;
        EXPECT_EQ(GdipGetImagePixelFormat(AsImage(bitmap), &format), Ok);
        EXPECT_EQ(format, row.format);
        for (int y = 0; y < row.height; ++y)
            for (int x = 0; x < row.width; ++x) {
                ARGB c = 1;
                EXPECT_EQ(GdipBitmapGetPixel(bitmap, x, y, &c), Ok);
                EXPECT_EQ(c, 0u) << x << "," << y;
            }
        GdipDisposeImage(AsImage(bitmap));
    }
}

TEST(GdipBitmap, CloneIsIndependentOfItsSource) {
    Canvas source(2, 2);
    source.Fill(0xFF00FF00, 0, 0, 2, 2);
    source.EndDrawing();
    GpImage* clone = nullptr;
    ASSERT_EQ(GdipCloneImage(AsImage(source.bitmap), &clone), Ok);
    GdipGetImageGraphicsContext(AsImage(source.bitmap), &source.graphics);
    source.Fill(0xFFFF0000, 0, 0, 2, 2);
    ARGB c = 0;
    EXPECT_EQ(GdipBitmapGetPixel(AsBitmap(clone), 1, 1, &c), Ok);
    EXPECT_EQ(c, 0xFF00FF00u);
    EXPECT_EQ(source.At(1, 1), 0xFFFF0000u);
    GdipDisposeImage(clone);
}

// ---- graphics modes ----

TEST(GdipGraphics, FillRectangleComposesPerCompositingMode) {
    struct Row {
        const char* what;
        PixelFormat format;
        CompositingMode mode;
        ARGB expected;  // over an opaque blue base
    } rows[] = {
        {"source-over blends half red over blue", PixelFormat32bppARGB, CompositingModeSourceOver, 0xFF80007F},
        {"source-copy replaces, alpha and all", PixelFormat32bppARGB, CompositingModeSourceCopy, 0x80FF0000},
        {"source-over on a premultiplied bitmap", PixelFormat32bppPARGB, CompositingModeSourceOver, 0xFF80007F},
        {"source-copy on a premultiplied bitmap", PixelFormat32bppPARGB, CompositingModeSourceCopy, 0x80FF0000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Canvas canvas(4, 4, row.format);
        canvas.Fill(0xFF0000FF, 0, 0, 4, 4);
        ASSERT_EQ(GdipSetCompositingMode(canvas.graphics, row.mode), Ok);
        canvas.Fill(0x80FF0000, 1, 1, 2, 2);
        EXPECT_TRUE(Near(canvas.At(1, 1), row.expected)) << Hex(canvas.At(1, 1));
        EXPECT_TRUE(Near(canvas.At(2, 2), row.expected)) << Hex(canvas.At(2, 2));
        EXPECT_EQ(canvas.At(3, 3), 0xFF0000FFu) << "outside the rectangle";
        EXPECT_EQ(canvas.At(0, 1), 0xFF0000FFu) << "outside the rectangle";
    }
}

TEST(GdipGraphics, InterpolationModeDecidesWhetherScalingBlends) {
    // A black and a white pixel stretched to 8 wide: blending gives greys.
    QImage two(2, 1, QImage::Format_ARGB32);
    two.setPixel(0, 0, 0xFF000000);
    two.setPixel(1, 0, 0xFFFFFFFF);
    GpImage* source = ImageFromQImage(two);
    struct Row {
        const char* what;
        InterpolationMode mode;
        bool greys;
    } rows[] = {
        {"nearest neighbour copies pixels", InterpolationModeNearestNeighbor, false},
        {"high quality blends", InterpolationModeHighQuality, true},
        {"high-quality bicubic blends", InterpolationModeHighQualityBicubic, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Canvas canvas(8, 1);
        ASSERT_EQ(GdipSetInterpolationMode(canvas.graphics, row.mode), Ok);
        ASSERT_EQ(GdipDrawImageRectI(canvas.graphics, source, 0, 0, 8, 1), Ok);
        bool sawGrey = false;
        for (int x = 0; x < 8; ++x) {
            const int red = int((canvas.At(x, 0) >> 16) & 0xFF);
            sawGrey = sawGrey || (red > 8 && red < 247);
        }
        EXPECT_EQ(sawGrey, row.greys);
        EXPECT_EQ(canvas.At(0, 0), 0xFF000000u) << "the ends keep their colours";
        EXPECT_EQ(canvas.At(7, 0), 0xFFFFFFFFu);
    }
    GdipDisposeImage(source);
}

TEST(GdipGraphics, DrawImageRectScalesIntoFloatRectangle) {
    QImage red(1, 1, QImage::Format_ARGB32);
    red.fill(0xFFFF0000);
    GpImage* source = ImageFromQImage(red);
    Canvas canvas(10, 10);
    ASSERT_EQ(GdipDrawImageRect(canvas.graphics, source, 2.0f, 3.0f, 4.0f, 5.0f), Ok);
    EXPECT_EQ(canvas.Ink(), QRect(2, 3, 4, 5));
    EXPECT_EQ(canvas.At(5, 7), 0xFFFF0000u);
    GdipDisposeImage(source);
}

TEST(GdipGraphics, ImageDisposedBeforeItsGraphicsLeavesTheGraphicsHarmless) {
    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromScan0(4, 4, 0, PixelFormat32bppARGB, nullptr, &bitmap), Ok);
    GpGraphics* graphics = nullptr;
    ASSERT_EQ(GdipGetImageGraphicsContext(AsImage(bitmap), &graphics), Ok);
    GpGraphics* second = nullptr;
    EXPECT_EQ(GdipGetImageGraphicsContext(AsImage(bitmap), &second), ObjectBusy) << "one painter per image";
    EXPECT_EQ(second, nullptr);
    ASSERT_EQ(GdipDisposeImage(AsImage(bitmap)), Ok);
    Brush brush(0xFFFF0000);
    EXPECT_EQ(GdipFillRectangleI(graphics, brush.get(), 0, 0, 4, 4), WrongState);
    EXPECT_EQ(GdipDeleteGraphics(graphics), Ok);
}

// ---- lock bits ----

TEST(GdipLockBits, ReadsPremultipliedOrStraightWhateverTheBitmapHolds) {
    struct Row {
        const char* what;
        PixelFormat bitmapFormat, lockFormat;
        ARGB expected;
    } rows[] = {
        {"straight bitmap read premultiplied", PixelFormat32bppARGB, PixelFormat32bppPARGB, 0x80800000},
        {"straight bitmap read straight", PixelFormat32bppARGB, PixelFormat32bppARGB, 0x80FF0000},
        {"premultiplied bitmap read premultiplied", PixelFormat32bppPARGB, PixelFormat32bppPARGB, 0x80800000},
        {"premultiplied bitmap read straight", PixelFormat32bppPARGB, PixelFormat32bppARGB, 0x80FF0000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Canvas canvas(5, 3, row.bitmapFormat);
        GdipSetCompositingMode(canvas.graphics, CompositingModeSourceCopy);
        canvas.Fill(0x80FF0000, 2, 1, 1, 1);
        canvas.EndDrawing();
        // A sub-rectangle whose second pixel of its first row is (2, 1).
        const Rect area{1, 1, 3, 2};
        BitmapData data{};
        ASSERT_EQ(GdipBitmapLockBits(canvas.bitmap, &area, ImageLockModeRead, row.lockFormat, &data), Ok);
        EXPECT_EQ(data.Width, 3u);
        EXPECT_EQ(data.Height, 2u);
        EXPECT_EQ(data.PixelFormat, row.lockFormat);
        ASSERT_GE(data.Stride, 12);
        const auto* first = static_cast<const DWORD*>(data.Scan0);
        EXPECT_TRUE(Near(first[1], row.expected)) << Hex(first[1]);
        EXPECT_EQ(first[0], 0u);
        const auto* second = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(data.Scan0) + data.Stride);
        EXPECT_EQ(second[1], 0u);
        EXPECT_EQ(GdipBitmapUnlockBits(canvas.bitmap, &data), Ok);
    }
}

TEST(GdipLockBits, RefusesBadRectanglesAndUnbalancedLocks) {
    Canvas canvas(4, 4);
    canvas.EndDrawing();
    struct Row {
        const char* what;
        Rect area;
    } bad[] = {
        {"past the right edge", {2, 0, 3, 1}},
        {"negative origin", {-1, 0, 2, 2}},
        {"empty", {0, 0, 0, 1}},
        {"overflowing int", {1, 1, 0x7FFFFFFF, 1}},
    };
    for (const Row& row : bad) {
        SCOPED_TRACE(row.what);
        BitmapData data{};
        EXPECT_EQ(GdipBitmapLockBits(canvas.bitmap, &row.area, ImageLockModeRead, PixelFormat32bppARGB, &data),
                  InvalidParameter);
    }
    BitmapData data{};
    EXPECT_EQ(GdipBitmapUnlockBits(canvas.bitmap, &data), WrongState) << "nothing locked yet";
    ASSERT_EQ(GdipBitmapLockBits(canvas.bitmap, nullptr, ImageLockModeRead, PixelFormat32bppARGB, &data), Ok);
    EXPECT_EQ(data.Width, 4u) << "a null rectangle is the whole bitmap";
    BitmapData again{};
    EXPECT_EQ(GdipBitmapLockBits(canvas.bitmap, nullptr, ImageLockModeRead, PixelFormat32bppARGB, &again),
              WrongState);
    EXPECT_EQ(GdipBitmapUnlockBits(canvas.bitmap, &data), Ok);
}

// A lock may share the bitmap's pixels (a picture the size of the screen is
// read every step of a fade), but what it hands out never changes under it:
// not by a graphics opened after the lock, nor by one open before it.
TEST(GdipLockBits, TheRowsStayAsLockedWhileTheBitmapIsDrawnOn) {
    struct Row {
        const char* what;
        PixelFormat lockFormat;
        bool part, graphicsOpen, shares;
    } rows[] = {
        {"the whole bitmap in its own format: its own pixels", PixelFormat32bppPARGB, false, false, true},
        {"with a graphics open on it: a copy", PixelFormat32bppPARGB, false, true, false},
        {"in another format: a copy", PixelFormat32bppARGB, false, false, false},
        {"a part of it: a copy", PixelFormat32bppPARGB, true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Canvas canvas(4, 3, PixelFormat32bppPARGB);
        canvas.Fill(0xFFFF0000, 0, 0, 4, 3);
        if (!row.graphicsOpen) canvas.EndDrawing();
        const Rect part{0, 0, 2, 2};
        BitmapData data{};
        ASSERT_EQ(GdipBitmapLockBits(canvas.bitmap, row.part ? &part : nullptr, ImageLockModeRead, row.lockFormat,
                                     &data),
                  Ok);
        EXPECT_EQ(data.Scan0 == static_cast<const void*>(ImageOf(AsImage(canvas.bitmap))->constBits()), row.shares);
        if (!row.graphicsOpen) ASSERT_EQ(GdipGetImageGraphicsContext(AsImage(canvas.bitmap), &canvas.graphics), Ok);
        canvas.Fill(0xFF0000FF, 0, 0, 4, 3);
        EXPECT_EQ(*static_cast<const DWORD*>(data.Scan0), 0xFFFF0000u) << "as it was at the lock";
        EXPECT_EQ(GdipBitmapUnlockBits(canvas.bitmap, &data), Ok);
        EXPECT_EQ(canvas.At(0, 0), 0xFF0000FFu) << "the bitmap took the drawing";
    }
}

// ---- paths of arcs ----

// The docklet's rounded rectangle: four corner arcs of diameter d, in the
// order top-left, top-right, bottom-right, bottom-left, joined by lines.
void AddRoundedRect(GpPath* path, int x, int y, int w, int h, int d) {
    ASSERT_EQ(GdipAddPathArcI(path, x, y, d, d, 180, 90), Ok);
    ASSERT_EQ(GdipAddPathArcI(path, x + w - d, y, d, d, 270, 90), Ok);
    ASSERT_EQ(GdipAddPathArcI(path, x + w - d, y + h - d, d, d, 0, 90), Ok);
    ASSERT_EQ(GdipAddPathArcI(path, x, y + h - d, d, d, 90, 90), Ok);
    ASSERT_EQ(GdipClosePathFigure(path), Ok);
}

TEST(GdipPath, RoundedRectangleOfArcsCoversItsPixelsAndRoundsItsCorners) {
    constexpr int x = 3, y = 2, w = 20, h = 12;
    struct Row {
        const char* what;
        int diameter;
        SmoothingMode smoothing;
        bool cornersInked;
    } rows[] = {
        {"d = 10 leaves the corner pixels out", 10, SmoothingModeNone, false},
        {"d = 2 covers the corner pixels' centres", 2, SmoothingModeNone, true},
        {"d = 10 anti-aliased still leaves the corners out", 10, SmoothingModeAntiAlias, false},
        {"d = 2 anti-aliased touches the corners", 2, SmoothingModeAntiAlias, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Canvas canvas(x + w + 3, y + h + 3);
        GdipSetSmoothingMode(canvas.graphics, row.smoothing);
        Path path;
        AddRoundedRect(path.path, x, y, w, h, row.diameter);
        canvas.Fill(0xFF00FF00, path.path);
        EXPECT_EQ(canvas.Ink(), QRect(x, y, w, h));
        const int midY = y + h / 2, midX = x + w / 2;
        for (int px = x; px < x + w; ++px) EXPECT_EQ(canvas.At(px, midY), 0xFF00FF00u) << "column " << px;
        for (int py = y; py < y + h; ++py) EXPECT_EQ(canvas.At(midX, py), 0xFF00FF00u) << "row " << py;
        const QPoint corners[] = {{x, y}, {x + w - 1, y}, {x + w - 1, y + h - 1}, {x, y + h - 1}};
        for (QPoint corner : corners) {
            const bool inked = (canvas.At(corner.x(), corner.y()) >> 24) != 0;
            EXPECT_EQ(inked, row.cornersInked) << "corner " << corner.x() << "," << corner.y();
        }
    }
}

TEST(GdipPath, FigureAfterAClosedOneStartsAtItsArcAndResetEmpties) {
    Canvas canvas(30, 10);
    Path path;
    ASSERT_EQ(GdipAddPathArcI(path.path, 0, 0, 10, 10, 0, 360), Ok);
    ASSERT_EQ(GdipClosePathFigure(path.path), Ok);
    ASSERT_EQ(GdipAddPathArcI(path.path, 20, 0, 10, 10, 0, 360), Ok);
    canvas.Fill(0xFF0000FF, path.path);
    EXPECT_EQ(canvas.At(5, 5), 0xFF0000FFu);
    EXPECT_EQ(canvas.At(25, 5), 0xFF0000FFu);
    EXPECT_EQ(canvas.At(15, 5), 0u) << "no line joins the two circles";

    Canvas after(30, 10);
    ASSERT_EQ(GdipResetPath(path.path), Ok);
    after.Fill(0xFF0000FF, path.path);
    EXPECT_TRUE(after.Ink().isEmpty());
}

TEST(GdipPath, PenOutlinesCentredOrInside) {
    // A circle of radius 8 round (10, 10), outlined with a pen 4 wide. Lines
    // run through pixel centres, so the ink sits half a pixel further on
    // than the path's grid coordinates; anti-aliasing blurs its last pixel.
    struct Row {
        const char* what;
        GpPenAlignment alignment;
        QRect within, covers;
    } rows[] = {
        {"centred: half the pen outside", PenAlignmentCenter, QRect(0, 0, 20, 20), QRect(1, 1, 19, 19)},
        {"inset: all of it inside", PenAlignmentInset, QRect(2, 2, 18, 18), QRect(4, 4, 13, 13)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Canvas canvas(20, 20);
        Path path;
        ASSERT_EQ(GdipAddPathArcI(path.path, 2, 2, 16, 16, 0, 360), Ok);
        GpPen* pen = nullptr;
        ASSERT_EQ(GdipCreatePen1(0xFFFF0000, 4.0f, UnitPixel, &pen), Ok);
        ASSERT_EQ(GdipSetPenMode(pen, row.alignment), Ok);
        ASSERT_EQ(GdipDrawPath(canvas.graphics, pen, path.path), Ok);
        GdipDeletePen(pen);
        EXPECT_TRUE(row.within.contains(canvas.Ink())) << canvas.Ink().x() << "," << canvas.Ink().y() << " "
                                                       << canvas.Ink().width() << "x" << canvas.Ink().height();
        EXPECT_TRUE(canvas.Ink().contains(row.covers)) << canvas.Ink().x() << "," << canvas.Ink().y() << " " << canvas.Ink().width() << "x" << canvas.Ink().height();
        EXPECT_EQ(canvas.At(10, 10), 0u) << "an outline does not fill";
    }
}

// ---- text ----

TEST(GdipText, TextIsLaidOutInItsRectangleByTheAlignments) {
    Family family(u"DejaVu Sans");
    ASSERT_EQ(family.status, Ok);
    constexpr float em = 16;
    const Rect box{20, 10, 120, 50};
    const QRect boxRect(box.X, box.Y, box.Width, box.Height);
    struct Row {
        const char* what;
        const char16_t* text;
        StringAlignment align, lineAlign;
        std::function<void(QRect ink)> check;
    } rows[] = {
        {"centred both ways", u"Hi", StringAlignmentCenter, StringAlignmentCenter,
         [&](QRect ink) {
             EXPECT_TRUE(boxRect.contains(ink));
             EXPECT_NEAR(ink.center().x(), boxRect.center().x(), 2);
             EXPECT_NEAR(ink.center().y(), boxRect.center().y(), 4);
         }},
        {"near: the top left corner", u"Hi", StringAlignmentNear, StringAlignmentNear,
         [&](QRect ink) {
             EXPECT_TRUE(boxRect.contains(ink));
             EXPECT_LE(ink.left() - box.X, 3);
             EXPECT_LE(ink.top() - box.Y, int(em / 2));
         }},
        {"far: the bottom right corner", u"Hi", StringAlignmentFar, StringAlignmentFar,
         [&](QRect ink) {
             EXPECT_TRUE(boxRect.contains(ink));
             EXPECT_LE(boxRect.right() - ink.right(), 3);
             EXPECT_LE(boxRect.bottom() - ink.bottom(), int(em / 2));
         }},
        {"a long text wraps at the width onto more lines", u"Wrapping two lines",
         StringAlignmentCenter, StringAlignmentCenter,
         [&](QRect ink) {
             EXPECT_TRUE(boxRect.contains(ink));
             EXPECT_GT(ink.height(), int(em * 1.5)) << "taller than one line";
         }},
        {"a word wider than the box breaks inside itself", u"Unbreakablewordthatgoeson", StringAlignmentCenter,
         StringAlignmentCenter,
         [&](QRect ink) {
             EXPECT_GE(ink.left(), box.X);
             EXPECT_LE(ink.right(), boxRect.right());
             EXPECT_GT(ink.height(), int(em * 1.5));
         }},
        {"an explicit line break starts a new line", u"A\nB", StringAlignmentCenter, StringAlignmentCenter,
         [&](QRect ink) { EXPECT_GT(ink.height(), int(em * 1.5)); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Canvas canvas(160, 80);
        GdipSetSmoothingMode(canvas.graphics, SmoothingModeAntiAlias);
        Path path;
        ASSERT_EQ(AddText(path.path, row.text, family.family, em, box, row.align, row.lineAlign), Ok);
        canvas.Fill(0xFFFF0000, path.path);
        const QRect ink = canvas.Ink();
        ASSERT_FALSE(ink.isEmpty()) << "no text drawn";
        row.check(ink);
        // Every inked pixel is the brush's red, whatever its coverage.
        const QImage& pixels = *ImageOf(AsImage(canvas.bitmap));
        for (int y = ink.top(); y <= ink.bottom(); ++y)
            for (int x = ink.left(); x <= ink.right(); ++x) {
                const QRgb p = pixels.pixel(x, y);
                if (qAlpha(p) != 0) {
                    ASSERT_TRUE(qRed(p) >= 250 && qGreen(p) <= 4 && qBlue(p) <= 4) << Hex(p);
                }
            }
    }
}

TEST(GdipText, TextTallerThanItsBoxOverflowsEvenlyWhenCentred) {
    Family family(u"DejaVu Sans");
    ASSERT_EQ(family.status, Ok);
    Canvas canvas(100, 100);
    Path path;
    const Rect box{10, 48, 80, 4};
    ASSERT_EQ(AddText(path.path, u"Over", family.family, 30, box, StringAlignmentCenter, StringAlignmentCenter), Ok);
    canvas.Fill(0xFFFF0000, path.path);
    const QRect ink = canvas.Ink();
    EXPECT_LT(ink.top(), box.Y);
    EXPECT_GT(ink.bottom(), box.Y + box.Height);
    EXPECT_NEAR(ink.center().y(), box.Y + box.Height / 2, 5);
}

TEST(GdipText, NothingIsAddedForAnEmptyBoxAnUnknownFamilyOrBadArguments) {
    Family known(u"DejaVu Sans");
    ASSERT_EQ(known.status, Ok);
    Family unknown(u"NoSuchFontXyz123");
    EXPECT_EQ(unknown.status, FontFamilyNotFound);
    EXPECT_EQ(unknown.family, nullptr);
    const Rect box{0, 0, 60, 30};
    struct Row {
        const char* what;
        const GpFontFamily* family;
        Rect box;
        float em;
        GpStatus expected;
    } rows[] = {
        {"zero width", known.family, {0, 0, 0, 30}, 12, Ok},
        {"zero height", known.family, {0, 0, 60, 0}, 12, Ok},
        {"negative width", known.family, {0, 0, -5, 30}, 12, InvalidParameter},
        {"no family (the unknown one)", unknown.family, box, 12, InvalidParameter},
        {"an em of zero", known.family, box, 0, InvalidParameter},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Canvas canvas(60, 30);
        Path path;
        EXPECT_EQ(GdipAddPathStringI(path.path, u"Text", -1, row.family, 0, row.em, &row.box, nullptr), row.expected);
        canvas.Fill(0xFFFF0000, path.path);
        EXPECT_TRUE(canvas.Ink().isEmpty());
    }
}

TEST(GdipText, FamiliesAreInstalledOrConfiguredStandIns) {
    // Tahoma and Arial are not installed here; fontconfig's stock rules
    // give both a stand-in, and nothing for a made-up name.
    struct Row {
        const char* what;
        const char16_t* name;
        GpStatus expected;
    } rows[] = {
        {"an installed family", u"DejaVu Sans", Ok},
        {"an installed family in other case", u"dejavu SANS", Ok},
        {"Tahoma, classed as sans-serif by fontconfig", u"Tahoma", Ok},
        {"Arial, with metric-compatible aliases", u"Arial", Ok},
        {"a made-up name", u"NoSuchFontXyz123", FontFamilyNotFound},
        {"an empty name", u"", FontFamilyNotFound},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Family family(row.name);
        ASSERT_EQ(family.status, row.expected);
        if (row.expected != Ok) continue;
        Canvas canvas(80, 30);
        Path path;
        ASSERT_EQ(AddText(path.path, u"Text", family.family, 14, {0, 0, 80, 30}, StringAlignmentCenter,
                          StringAlignmentCenter),
                  Ok);
        canvas.Fill(0xFFFF0000, path.path);
        EXPECT_FALSE(canvas.Ink().isEmpty()) << "the family draws";
    }
}

// Qt names each foundry's copy of a family "Family [Foundry]"; the font
// lists once offered those names, so styles saved then carry them.
TEST(GdipText, AFamilyOfSeveralFoundriesDrawsByItsTaggedNameAndItsOwn) {
    QString tagged;
    for (const QString& f : QFontDatabase::families())
        if (f.endsWith(u']') && f.contains(QStringLiteral(" ["))) tagged = f;
    if (tagged.isEmpty()) GTEST_SKIP() << "no family on this machine comes from two foundries";
    const QString own = tagged.left(tagged.lastIndexOf(QStringLiteral(" [")));
    for (const QString& name : {tagged, own}) {
        SCOPED_TRACE(name.toStdString());
        Family family(name.toStdU16String().c_str());
        ASSERT_EQ(family.status, Ok);
        Canvas canvas(80, 30);
        Path path;
        ASSERT_EQ(AddText(path.path, u"Text", family.family, 14, {0, 0, 80, 30}, StringAlignmentCenter,
                          StringAlignmentCenter),
                  Ok);
        canvas.Fill(0xFFFF0000, path.path);
        EXPECT_FALSE(canvas.Ink().isEmpty()) << "the family draws";
    }
}

TEST(GdipText, ScalableFamiliesAreListedSortedOnce) {
    const std::vector<std::u16string> families = EnumScalableFontFamilies();
    ASSERT_FALSE(families.empty());
    EXPECT_NE(std::find(families.begin(), families.end(), u"DejaVu Sans"), families.end());
    for (std::size_t i = 1; i < families.size(); ++i) {
        const QString a = QString::fromStdU16String(families[i - 1]), b = QString::fromStdU16String(families[i]);
        EXPECT_LT(a.compare(b, Qt::CaseInsensitive), 0) << a.toStdString() << " before " << b.toStdString();
    }
}

TEST(GdipText, TextIsDrawnOnAWorkerThread) {
    // The strip window composes its picture, text and all, off the UI thread.
    QRect ink;
    GpStatus familyStatus = GenericError, textStatus = GenericError;
    std::thread worker([&] {
        Family family(u"Tahoma");
        familyStatus = family.status;
        if (family.status != Ok) return;
        Canvas canvas(100, 40);
        GdipSetSmoothingMode(canvas.graphics, SmoothingModeAntiAlias);
        Path path;
        textStatus = AddText(path.path, u"Worker", family.family, 16, {0, 0, 100, 40}, StringAlignmentCenter,
                             StringAlignmentCenter);
        canvas.Fill(0xFFFF0000, path.path);
        ink = canvas.Ink();
    });
    worker.join();
    ASSERT_EQ(familyStatus, Ok);
    EXPECT_EQ(textStatus, Ok);
    EXPECT_FALSE(ink.isEmpty());
    EXPECT_TRUE(QRect(0, 0, 100, 40).contains(ink));
}

// ---- thumbnails ----

TEST(GdipThumbnail, StretchesToExactlyTheSizeAsked) {
    QImage tall(32, 64, QImage::Format_ARGB32);
    tall.fill(0xFF0000FF);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 16; ++x) tall.setPixel(x, y, 0xFFFF0000);  // left half red
    GpImage* source = ImageFromQImage(tall);
    GpImage* thumb = nullptr;
    ASSERT_EQ(GdipGetImageThumbnail(source, 16, 16, &thumb, nullptr, nullptr), Ok);
    UINT w = 0, h = 0;
    GdipGetImageWidth(thumb, &w);
    GdipGetImageHeight(thumb, &h);
    EXPECT_EQ(w, 16u);
    EXPECT_EQ(h, 16u);
    ARGB left = 0, right = 0;
    GdipBitmapGetPixel(AsBitmap(thumb), 0, 15, &left);
    GdipBitmapGetPixel(AsBitmap(thumb), 15, 0, &right);
    EXPECT_TRUE(Near(left, 0xFFFF0000, 2)) << Hex(left);
    EXPECT_TRUE(Near(right, 0xFF0000FF, 2)) << Hex(right);
    GdipDisposeImage(thumb);
    thumb = reinterpret_cast<GpImage*>(1);
    EXPECT_EQ(GdipGetImageThumbnail(source, 0, 16, &thumb, nullptr, nullptr), InvalidParameter);
    EXPECT_EQ(thumb, nullptr);
    GdipDisposeImage(source);
}

// ---- decoding ----

// A GIF89a with a four-colour palette (red, green, blue, white) and one
// frame of a single colour. The LZW stream sends a clear code before every
// second pixel, so no code ever grows past three bits.
QByteArray Gif(int screenW, int screenH, int frameW, int frameH, int colour) {
    QByteArray out("GIF89a");
    auto le16 = [&](int v) {
        out.append(char(v & 0xFF));
        out.append(char((v >> 8) & 0xFF));
    };
    le16(screenW);
    le16(screenH);
    out.append(char(0xF1)).append(char(0)).append(char(0));
    out.append("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);
    out.append(char(0x2C));
    le16(0), le16(0), le16(frameW), le16(frameH);
    out.append(char(0));
    out.append(char(2));  // minimum code size
    QByteArray codes;
    unsigned bits = 0, count = 0;
    auto put = [&](unsigned code) {
        bits |= code << count;
        count += 3;
        while (count >= 8) {
            codes.append(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    for (int i = 0; i < frameW * frameH; ++i) {
        if (i % 2 == 0) put(4);
        put(unsigned(colour));
    }
    put(5);
    if (count > 0) codes.append(char(bits & 0xFF));
    for (int at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        out.append(char(block.size())).append(block);
    }
    out.append(char(0)).append(char(0x3B));
    return out;
}

// The start of a lossless WebP: the RIFF and VP8L headers with the
// picture's size, then zeros where its pixels would be.
QByteArray WebpHeader(int width, int height) {
    const quint32 bits = quint32(width - 1) | quint32(height - 1) << 14;  // no alpha, version 0
    QByteArray chunk("\x2F", 1);
    for (int k = 0; k < 4; ++k) chunk.append(char((bits >> (8 * k)) & 0xFF));
    chunk.append(QByteArray(43, '\0'));
    auto le32 = [](quint32 v) {
        QByteArray b;
        for (int k = 0; k < 4; ++k) b.append(char((v >> (8 * k)) & 0xFF));
        return b;
    };
    return "RIFF" + le32(12 + chunk.size()) + "WEBPVP8L" + le32(chunk.size()) + chunk;
}

// A little-endian TIFF of one 8-bit grey strip whose tags announce the
// size while the file holds 16 bytes of pixels.
QByteArray TiffHeader(quint32 width, quint32 height) {
    QByteArray out("II\x2A\0\x08\0\0\0", 8);
    auto le = [&](quint32 v, int bytes) {
        for (int k = 0; k < bytes; ++k) out.append(char((v >> (8 * k)) & 0xFF));
    };
    const struct {
        quint16 tag, type;
        quint32 value;
    } entries[] = {
        {256, 4, width},                   // ImageWidth
        {257, 4, height},                  // ImageLength
        {258, 3, 8},                       // BitsPerSample
        {259, 3, 1},                       // Compression: none
        {262, 3, 1},                       // PhotometricInterpretation: black is zero
        {273, 4, 8 + 2 + 8 * 12 + 4},      // StripOffsets: just after this directory
        {278, 4, height},                  // RowsPerStrip
        {279, 4, 16},                      // StripByteCounts
    };
    le(8, 2);
    for (const auto& e : entries) {
        le(e.tag, 2);
        le(e.type, 2);
        le(1, 4);
        le(e.value, 4);
    }
    le(0, 4);  // no further directory
    out.append(QByteArray(16, '\x80'));
    return out;
}

// The pictures made once by images/make-webp, beside this file.
QByteArray Fixture(const char* name) {
    QFile file(QFileInfo(QString::fromUtf8(__FILE__)).dir().filePath(QStringLiteral("images/") + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return file.readAll();
}

// The animation of images/animated.webp on a canvas of another size: the
// VP8X chunk holds the canvas's width and height less one, 24 bits each,
// from byte 24 on.
QByteArray AnimationOnCanvas(quint32 width, quint32 height) {
    QByteArray bytes = Fixture("animated.webp");
    for (int k = 0; k < 3; ++k) {
        bytes[24 + k] = char(((width - 1) >> (8 * k)) & 0xFF);
        bytes[27 + k] = char(((height - 1) >> (8 * k)) & 0xFF);
    }
    return bytes;
}

class GdipDecode : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    std::u16string PathOf(const char* name) { return QDir(dir_.path()).filePath(name).toStdU16String(); }
};

TEST_F(GdipDecode, LoadsTheStripFormatsAndRefusesWhatIsTooLarge) {
    ASSERT_TRUE(dir_.isValid());
    auto saved = [](int w, int h, const char* format, QImage::Format layout = QImage::Format_ARGB32) {
        return [=](const QString& path) {
            QImage image(w, h, layout);
            image.fill(QColor(0, 0, 255));
            ASSERT_TRUE(image.save(path, format));
        };
    };
    auto bytes = [](QByteArray data) {
        return [=](const QString& path) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(data);
        };
    };
    struct Row {
        const char* what;
        const char* file;
        std::function<void(const QString&)> write;
        GpStatus expected;
        int width, height;
    } rows[] = {
        {"PNG", "a.png", saved(3, 2, "PNG"), Ok, 3, 2},
        {"JPEG", "a.jpg", saved(8, 8, "JPEG", QImage::Format_RGB32), Ok, 8, 8},
        {"BMP", "a.bmp", saved(3, 2, "BMP"), Ok, 3, 2},
        {"GIF", "a.gif", bytes(Gif(3, 2, 3, 2, 2)), Ok, 3, 2},
        {"a PNG under a GIF's name is read by its content", "png.gif", saved(3, 2, "PNG"), Ok, 3, 2},
        {"PNG at the side bound, 16384 x 1", "wide.png", saved(16384, 1, "PNG"), Ok, 16384, 1},
        {"PNG past the side bound, 16385 x 1", "wider.png", saved(16385, 1, "PNG"), UnknownImageFormat, 0, 0},
        {"PNG of 20000 x 1", "widest.png", saved(20000, 1, "PNG"), UnknownImageFormat, 0, 0},
        {"PNG within the sides but over 128 MiB decoded", "big.png",
         saved(4096, 8193, "PNG", QImage::Format_Grayscale8), UnknownImageFormat, 0, 0},
        {"GIF claiming a 65535 x 65535 screen for a tiny frame", "huge.gif", bytes(Gif(65535, 65535, 1, 1, 0)),
         UnknownImageFormat, 0, 0},
        {"GIF whose 20000-wide screen its announced size leaves out", "sly.gif", bytes(Gif(20000, 1, 1, 1, 0)),
         UnknownImageFormat, 0, 0},
        {"TIFF", "a.tif", saved(3, 2, "TIFF"), Ok, 3, 2},
        {"a TIFF with no extension is read by its content", "scan", saved(3, 2, "TIFF"), Ok, 3, 2},
        {"TIFF past the side bound, 16385 x 1", "wider.tif", saved(16385, 1, "TIFF"), UnknownImageFormat, 0, 0},
        {"TIFF announcing 20000 x 20000 in a tiny file", "huge.tif", bytes(TiffHeader(20000, 20000)),
         UnknownImageFormat, 0, 0},
        {"WebP announcing 16384 x 16384 (1 GiB decoded) in a tiny file", "huge.webp", bytes(WebpHeader(16384, 16384)),
         UnknownImageFormat, 0, 0},
        {"animated WebP whose canvas is 20000 x 20000", "huge-canvas.webp", bytes(AnimationOnCanvas(20000, 20000)),
         UnknownImageFormat, 0, 0},
        {"PPM is no strip format", "a.ppm", saved(3, 2, "PPM"), UnknownImageFormat, 0, 0},
        {"text is no image", "text.png", bytes("just some text\n"), UnknownImageFormat, 0, 0},
        {"a truncated PNG", "cut.png", bytes(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)), UnknownImageFormat,
         0, 0},
        {"a missing file", "missing.png", nullptr, FileNotFound, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::u16string path = PathOf(row.file);
        if (row.write) row.write(QString::fromStdU16String(path));
        GpImage* image = reinterpret_cast<GpImage*>(1);
        ASSERT_EQ(GdipLoadImageFromFile(path.c_str(), &image), row.expected);
        if (row.expected != Ok) {
            EXPECT_EQ(image, nullptr);
            continue;
        }
        UINT w = 0, h = 0;
        GdipGetImageWidth(image, &w);
        GdipGetImageHeight(image, &h);
        EXPECT_EQ(w, UINT(row.width));
        EXPECT_EQ(h, UINT(row.height));
        PixelFormat format = 0;
        GdipGetImagePixelFormat(image, &format);
        EXPECT_EQ(format, PixelFormat32bppARGB);
        ARGB c = 0;
        GdipBitmapGetPixel(AsBitmap(image), 0, 0, &c);
        EXPECT_TRUE(Near(c, 0xFF0000FF, 6)) << Hex(c);
        GdipDisposeImage(image);
    }
}

// WebP from another encoder than Qt's (images/make-webp), under the names
// strips really get: the right one, none, another format's.
TEST_F(GdipDecode, WebpStripsDecodeByTheirBytesWhateverTheirName) {
    struct Row {
        const char* what;
        const char* fixture;
        const char* file;
        int width, height;
        ARGB left, right;  // (0, 0) and the bottom-right corner
        int tolerance;
    } rows[] = {
        {"lossless", "strip.webp", "strip.webp", 6, 4, 0xFF2080C0, 0xFFE04010, 0},
        {"lossless with no extension", "strip.webp", "strip", 6, 4, 0xFF2080C0, 0xFFE04010, 0},
        {"lossless under a PNG's name", "strip.webp", "x.png", 6, 4, 0xFF2080C0, 0xFFE04010, 0},
        {"lossy under a GIF's name", "strip-lossy.webp", "today.gif", 16, 8, 0xFF2080C0, 0xFFE04010, 12},
        {"animated: the first frame", "animated.webp", "anim.webp", 5, 3, 0xFF2080C0, 0xFF2080C0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::u16string path = PathOf(row.file);
        QFile file(QString::fromStdU16String(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Fixture(row.fixture));
        file.close();
        GpBitmap* bitmap = nullptr;
        ASSERT_EQ(GdipCreateBitmapFromFile(path.c_str(), &bitmap), Ok)
            << "Qt's image formats: " << QImageReader::supportedImageFormats().join(' ').toStdString();
        UINT w = 0, h = 0;
        GdipGetImageWidth(AsImage(bitmap), &w);
        GdipGetImageHeight(AsImage(bitmap), &h);
        EXPECT_EQ(w, UINT(row.width));
        EXPECT_EQ(h, UINT(row.height));
        ARGB left = 0, right = 0;
        GdipBitmapGetPixel(bitmap, 0, 0, &left);
        GdipBitmapGetPixel(bitmap, row.width - 1, row.height - 1, &right);
        EXPECT_TRUE(Near(left, row.left, row.tolerance)) << Hex(left);
        EXPECT_TRUE(Near(right, row.right, row.tolerance)) << Hex(right);
        GdipDisposeImage(AsImage(bitmap));
    }
}

TEST_F(GdipDecode, CreateBitmapFromFileDecodesLikeLoadImage) {
    const std::u16string path = PathOf("b.gif");
    QFile file(QString::fromStdU16String(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Gif(2, 2, 2, 2, 1));
    file.close();
    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromFile(path.c_str(), &bitmap), Ok);
    ARGB c = 0;
    GdipBitmapGetPixel(bitmap, 1, 1, &c);
    EXPECT_EQ(c, 0xFF00FF00u);
    GdipDisposeImage(AsImage(bitmap));
    EXPECT_EQ(GdipCreateBitmapFromFile(PathOf("none.gif").c_str(), &bitmap), FileNotFound);
}

// The image plugins this process has mapped, by file name.
std::set<std::string> MappedImagePlugins() {
    std::set<std::string> found;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype at = line.indexOf("/imageformats/");
        if (at >= 0) found.insert(line.mid(at + 14).toStdString());
    }
    return found;
}

// Each picture is read by the one reader its bytes name: Qt left to find
// the reader itself (even when told the format) loads every image plugin
// installed, and they stay mapped, with their libraries, for good. Bytes of
// no known signature still go to Qt's own detection. Strips and the dock's
// icons are read so; the fixtures are files, since Qt's writers load every
// plugin too.
TEST_F(GdipDecode, PicturesLoadOnlyTheImagePluginTheirFormatNeeds) {
    if (!MappedImagePlugins().empty()) GTEST_SKIP() << "an earlier test in this process loaded Qt's image plugins";
    ASSERT_TRUE(dir_.isValid());
    const QString png = QString::fromStdU16String(PathOf("icon.gif"));  // a PNG under a GIF's name
    QFile pngFile(png);
    ASSERT_TRUE(pngFile.open(QIODevice::WriteOnly));
    pngFile.write(Fixture("strip.png"));
    pngFile.close();
    const QString bare = QString::fromStdU16String(PathOf("skin"));
    QFile::copy(png, bare + ".png");
    const QByteArray ppm = QByteArray("P6\n3 2\n255\n") + QByteArray(18, '\x40');
    auto StripFromStream = [](const QByteArray& bytes) {
        IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), UINT(bytes.size()));
        GpBitmap* bitmap = nullptr;
        QImage pixels;
        if (GdipCreateBitmapFromStream(stream, &bitmap) == Ok) pixels = *ImageOf(AsImage(bitmap));
        GdipDisposeImage(AsImage(bitmap));
        stream->Release();
        return pixels;
    };

    struct Row {
        const char* what;
        std::function<QImage()> decode;
        int width, height;
        QRgb first;  // pixel (0, 0)
        int tolerance;
        std::optional<std::set<std::string>> mapped;  // after this row; none once Qt detected a format
    } rows[] = {
        {"PNG bytes", [] { return DecodeImage(Fixture("strip.png")); }, 6, 4, 0xFF2080C0, 0, {{}}},
        {"a PNG file under a GIF's name", [&] { return DecodeImageFile(png); }, 6, 4, 0xFF2080C0, 0, {{}}},
        {"GIF bytes", [] { return DecodeImage(Gif(3, 2, 3, 2, 2)); }, 3, 2, 0xFF0000FF, 0, {{"libqgif.so"}}},
        {"a JPEG strip, as the docklet decodes a download", [&] { return StripFromStream(Fixture("strip.jpg")); }, 8, 4,
         0xFF2080C0, 8,
         {{"libqgif.so", "libqjpeg.so"}}},
        {"WebP bytes", [] { return DecodeImage(Fixture("strip.webp")); }, 6, 4, 0xFF2080C0, 0,
         {{"libqgif.so", "libqjpeg.so", "libqwebp.so"}}},
        // By Qt's own detection, which asks every plugin (a name that is not
        // there, for the plugins' extensions).
        {"a missing file", [&] { return DecodeImageFile(png + ".gone"); }, 0, 0, 0, 0, std::nullopt},
        {"a name without its extension, as QImage(path) reads it", [&] { return DecodeImageFile(bare); }, 6, 4,
         0xFF2080C0, 0, std::nullopt},
        {"PPM bytes, which no signature names", [&] { return DecodeImage(ppm); }, 3, 2, 0xFF404040, 0, std::nullopt},
        {"text is no picture", [] { return DecodeImage(QByteArray("GIF89a but not really")); }, 0, 0, 0, 0,
         std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QImage image = row.decode();
        EXPECT_EQ(image.width(), row.width);
        EXPECT_EQ(image.height(), row.height);
        if (!image.isNull()) {
            EXPECT_TRUE(Near(image.pixel(0, 0), row.first, row.tolerance)) << Hex(image.pixel(0, 0));
        }
        if (row.mapped) {
            EXPECT_EQ(MappedImagePlugins(), *row.mapped);
        }
    }
}

// ---- device bitmaps ----

TEST(GdipDeviceBitmap, FlattensOverTheBackgroundColour) {
    struct Row {
        const char* what;
        PixelFormat format;
    } rows[] = {
        {"from a straight-alpha bitmap", PixelFormat32bppARGB},
        {"from a premultiplied bitmap", PixelFormat32bppPARGB},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Canvas canvas(3, 2, row.format);
        GdipSetCompositingMode(canvas.graphics, CompositingModeSourceCopy);
        canvas.Fill(0x80FF0000, 0, 0, 1, 1);  // half red
        canvas.Fill(0xFF00FF00, 1, 0, 1, 1);  // opaque green; the rest stays transparent
        canvas.EndDrawing();
        HBITMAP hbm = nullptr;
        ASSERT_EQ(GdipCreateHBITMAPFromBitmap(canvas.bitmap, &hbm, 0x000000FF), Ok);
        SIZE size{};
        ASSERT_TRUE(GetBitmapSize(hbm, &size));
        EXPECT_EQ(size.cx, 3);
        EXPECT_EQ(size.cy, 2);
        const QImage* pixels = PixelsOfBitmapHandle(hbm);
        ASSERT_NE(pixels, nullptr);
        EXPECT_FALSE(pixels->hasAlphaChannel());
        EXPECT_TRUE(Near(pixels->pixel(0, 0), 0xFF80007F)) << Hex(pixels->pixel(0, 0));
        EXPECT_EQ(pixels->pixel(1, 0), 0xFF00FF00u);
        EXPECT_EQ(pixels->pixel(2, 1), 0xFF0000FFu) << "transparent shows the background, made opaque";
        EXPECT_TRUE(DeleteObject(hbm));
    }
    EXPECT_FALSE(DeleteObject(nullptr));
    SIZE size{};
    EXPECT_FALSE(GetBitmapSize(nullptr, &size));
    EXPECT_EQ(PixelsOfBitmapHandle(nullptr), nullptr);
}

// The device bitmap of a layered window's picture takes over the rows a
// lock handed out: no copy, and nothing drawn on the bitmap or its disposal
// afterwards reaches it.
TEST(GdipDeviceBitmap, TakesTheLockedRowsOverWithoutACopy) {
    struct Row {
        const char* what;
        PixelFormat bitmapFormat;
    } rows[] = {
        {"a premultiplied bitmap's own pixels", PixelFormat32bppPARGB},
        {"the premultiplied copy of a straight bitmap", PixelFormat32bppARGB},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto* canvas = new Canvas(3, 2, row.bitmapFormat);
        GdipSetCompositingMode(canvas->graphics, CompositingModeSourceCopy);
        canvas->Fill(0x80FF0000, 0, 0, 3, 2);
        canvas->EndDrawing();
        BitmapData data{};
        ASSERT_EQ(GdipBitmapLockBits(canvas->bitmap, nullptr, ImageLockModeRead, PixelFormat32bppPARGB, &data), Ok);
        HBITMAP hbm = CreateBitmapFromLockedBits(canvas->bitmap, &data);
        ASSERT_NE(hbm, nullptr);
        const QImage* pixels = PixelsOfBitmapHandle(hbm);
        EXPECT_EQ(static_cast<const void*>(pixels->constBits()), data.Scan0) << "the locked rows themselves";
        EXPECT_EQ(GdipBitmapUnlockBits(canvas->bitmap, &data), Ok);
        ASSERT_EQ(GdipGetImageGraphicsContext(AsImage(canvas->bitmap), &canvas->graphics), Ok);
        canvas->Fill(0xFF00FF00, 0, 0, 3, 2);
        delete canvas;
        SIZE size{};
        ASSERT_TRUE(GetBitmapSize(hbm, &size));
        EXPECT_EQ(size.cx, 3);
        EXPECT_EQ(size.cy, 2);
        EXPECT_EQ(pixels->format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_TRUE(Near(pixels->pixel(2, 1), 0x80800000)) << Hex(pixels->pixel(2, 1));
        EXPECT_TRUE(DeleteObject(hbm));
    }

    Canvas canvas(2, 2, PixelFormat32bppPARGB);
    canvas.EndDrawing();
    BitmapData data{};
    EXPECT_EQ(CreateBitmapFromLockedBits(canvas.bitmap, &data), nullptr) << "not locked";
    ASSERT_EQ(GdipBitmapLockBits(canvas.bitmap, nullptr, ImageLockModeRead, PixelFormat32bppARGB, &data), Ok);
    EXPECT_EQ(CreateBitmapFromLockedBits(canvas.bitmap, &data), nullptr) << "straight rows";
    EXPECT_EQ(GdipBitmapUnlockBits(canvas.bitmap, &data), Ok);
    ASSERT_EQ(GdipBitmapLockBits(canvas.bitmap, nullptr, ImageLockModeRead, PixelFormat32bppPARGB, &data), Ok);
    BitmapData other = data;
    other.Scan0 = static_cast<BYTE*>(data.Scan0) + 4;
    EXPECT_EQ(CreateBitmapFromLockedBits(canvas.bitmap, &other), nullptr) << "rows of no lock of this bitmap";
    EXPECT_EQ(CreateBitmapFromLockedBits(nullptr, &data), nullptr);
    EXPECT_EQ(CreateBitmapFromLockedBits(canvas.bitmap, nullptr), nullptr);
    EXPECT_EQ(GdipBitmapUnlockBits(canvas.bitmap, &data), Ok);
}

namespace {

BITMAPINFO DibInfo(LONG width, LONG height, WORD bits = 32) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = bits;
    bmi.bmiHeader.biCompression = BI_RGB;
    return bmi;
}

}  // namespace

// A DIB section's pixels are drawn into where they are, through a bitmap
// over them: the device bitmap, and a window given it, see the drawing with
// no copy made; a lock of the bitmap copies instead of sharing, so drawing
// goes on reaching the section; the pixels outlive the section while a
// bitmap over them is left. Nothing but a section's own pixels is taken.
TEST(GdipDeviceBitmap, ADibSectionIsDrawnIntoInPlaceThroughABitmapOverItsPixels) {
    const BITMAPINFO info = DibInfo(4, -3);
    void* bits = reinterpret_cast<void*>(1);
    HBITMAP hbm = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(hbm, nullptr);
    ASSERT_NE(bits, nullptr);
    const auto* pixels = static_cast<const DWORD*>(bits);
    EXPECT_EQ(pixels[0], 0u) << "transparent at first";
    EXPECT_EQ(static_cast<const void*>(PixelsOfBitmapHandle(hbm)->constBits()), bits);

    GpBitmap* over = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromScan0(4, 3, 16, PixelFormat32bppPARGB, static_cast<BYTE*>(bits), &over), Ok);
    auto fill = [&](ARGB color) {
        GpGraphics* g = nullptr;
        ASSERT_EQ(GdipGetImageGraphicsContext(AsImage(over), &g), Ok);
        Brush brush(color);
        GdipSetCompositingMode(g, CompositingModeSourceCopy);
        GdipFillRectangleI(g, brush.get(), 0, 0, 4, 3);
        GdipDeleteGraphics(g);
    };
    fill(0x80FF0000);
    EXPECT_EQ(pixels[11], 0x80800000u) << "premultiplied, in the section's own rows";
    BitmapData data{};
    ASSERT_EQ(GdipBitmapLockBits(over, nullptr, ImageLockModeRead, PixelFormat32bppPARGB, &data), Ok);
    EXPECT_NE(data.Scan0, bits) << "a copy";
    EXPECT_EQ(GdipBitmapUnlockBits(over, &data), Ok);
    fill(0xFF0000FF);
    EXPECT_EQ(pixels[0], 0xFF0000FFu) << "still drawn in place after the lock";
    EXPECT_TRUE(DeleteObject(hbm));
    fill(0xFF00FF00);
    ARGB c = 0;
    EXPECT_EQ(GdipBitmapGetPixel(over, 3, 2, &c), Ok);
    EXPECT_EQ(c, 0xFF00FF00u) << "the pixels live on with the bitmap over them";
    GdipDisposeImage(AsImage(over));

    // What is refused.
    DWORD mine[12] = {};
    GpBitmap* none = reinterpret_cast<GpBitmap*>(1);
    EXPECT_EQ(GdipCreateBitmapFromScan0(4, 3, 16, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(mine), &none),
              InvalidParameter)
        << "pixels the layer did not make";
    EXPECT_EQ(none, nullptr);
    HBITMAP other = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(GdipCreateBitmapFromScan0(4, 3, 20, PixelFormat32bppPARGB, static_cast<BYTE*>(bits), &none),
              InvalidParameter)
        << "another stride";
    EXPECT_EQ(GdipCreateBitmapFromScan0(4, 3, 16, PixelFormat32bppARGB, static_cast<BYTE*>(bits), &none),
              InvalidParameter)
        << "straight alpha";
    EXPECT_EQ(GdipCreateBitmapFromScan0(4, 2, 16, PixelFormat32bppPARGB, static_cast<BYTE*>(bits), &none),
              InvalidParameter)
        << "another size";
    DeleteObject(other);
    for (const BITMAPINFO& bad : {DibInfo(4, 3), DibInfo(4, -3, 24), DibInfo(0, -3)}) {
        bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, &bad, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
        EXPECT_EQ(bits, nullptr);
    }
}

// The resolution is what a bitmap says of itself: 96 until set, kept by a
// clone; world transforms move and scale what is drawn, in GDI+'s order.
TEST(GdipGraphics, ResolutionAndWorldTransforms) {
    Canvas canvas(20, 20, PixelFormat32bppPARGB);
    float dpi = 0;
    EXPECT_EQ(GdipGetImageHorizontalResolution(AsImage(canvas.bitmap), &dpi), Ok);
    EXPECT_EQ(dpi, 96.0f);
    EXPECT_EQ(GdipBitmapSetResolution(canvas.bitmap, 192.0f, 144.0f), Ok);
    GpImage* clone = nullptr;
    ASSERT_EQ(GdipCloneImage(AsImage(canvas.bitmap), &clone), Ok);
    EXPECT_EQ(GdipGetImageHorizontalResolution(clone, &dpi), Ok);
    EXPECT_EQ(dpi, 192.0f);
    EXPECT_EQ(GdipGetImageVerticalResolution(clone, &dpi), Ok);
    EXPECT_EQ(dpi, 144.0f);
    GdipDisposeImage(clone);
    EXPECT_EQ(GdipBitmapSetResolution(canvas.bitmap, 0.0f, 96.0f), InvalidParameter);
    EXPECT_EQ(GdipBitmapSetResolution(canvas.bitmap, 96.0f, NAN), InvalidParameter);

    // Scale by 2 then move by 3, prepended: the move acts first, so a unit
    // square at the origin lands at (6, 6) to (8, 8); appended, at (3, 3)
    // to (5, 5).
    for (MatrixOrder order : {MatrixOrderPrepend, MatrixOrderAppend}) {
        SCOPED_TRACE(order == MatrixOrderPrepend ? "prepend" : "append");
        Canvas c(20, 20, PixelFormat32bppPARGB);
        EXPECT_EQ(GdipScaleWorldTransform(c.graphics, 2, 2, MatrixOrderPrepend), Ok);
        EXPECT_EQ(GdipTranslateWorldTransform(c.graphics, 3, 3, order), Ok);
        c.Fill(0xFFFF0000, 0, 0, 1, 1);
        const int at = order == MatrixOrderPrepend ? 6 : 3;
        EXPECT_EQ(c.At(at, at), 0xFFFF0000u);
        EXPECT_EQ(c.At(at + 1, at + 1), 0xFFFF0000u);
        EXPECT_EQ(c.At(at + 2, at + 2), 0u);
        EXPECT_EQ(c.At(at - 1, at - 1), 0u);
    }
    EXPECT_EQ(GdipScaleWorldTransform(canvas.graphics, INFINITY, 1, MatrixOrderPrepend), InvalidParameter);
    EXPECT_EQ(GdipTranslateWorldTransform(canvas.graphics, 1, 1, MatrixOrder(2)), InvalidParameter);
    EXPECT_EQ(GdipResetWorldTransform(canvas.graphics), Ok);
    canvas.Fill(0xFF00FF00, 0, 0, 1, 1);
    EXPECT_EQ(canvas.At(0, 0), 0xFF00FF00u) << "reset: the identity";
}

// A large draw goes in bands over Qt's threads; they draw what one painter
// would, a scaled and moved picture included.
TEST(GdipGraphics, ALargeDrawInBandsDrawsWhatOnePainterWould) {
    QImage source(300, 200, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) source.setPixel(x, y, qRgba(x % 256, y, (x * y) % 256, 255));
    GpImage* picture = ImageFromQImage(source);
    QImage expected(1200, 900, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        QPainter p(&expected);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.translate(5, 7);
        p.drawImage(QRectF(10.5, 3, 1100, 850), source);
    }
    Canvas canvas(1200, 900, PixelFormat32bppPARGB);
    GdipSetInterpolationMode(canvas.graphics, InterpolationModeHighQuality);
    GdipSetCompositingMode(canvas.graphics, CompositingModeSourceCopy);
    GdipTranslateWorldTransform(canvas.graphics, 5, 7, MatrixOrderPrepend);
    EXPECT_EQ(GdipDrawImageRect(canvas.graphics, picture, 10.5f, 3, 1100, 850), Ok);
    canvas.EndDrawing();
    int differing = 0;
    const QImage& drawn = *ImageOf(AsImage(canvas.bitmap));
    for (int y = 0; y < 900; ++y)
        for (int x = 0; x < 1200; ++x) differing += !Near(drawn.pixel(x, y), expected.pixel(x, y), 1);
    EXPECT_EQ(differing, 0);
    GdipDisposeImage(picture);
}

TEST(GdipPath, ALargeOutlineFillsAsQtFillsItWhole) {
    // Outlines of many figures are filled in parts; what they cover, holes
    // and all, is what one fill of the whole covers.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    font.setBold(true);
    struct Case {
        const char* what;
        std::function<void(QPainterPath&)> make;
        Qt::FillRule rule;
    } cases[] = {
        {"a line of text", [&](QPainterPath& p) { p.addText(3.3, 20.6, font, "Retrieving comic strip RSS Feed... @%&"); },
         Qt::OddEvenFill},
        {"rings inside a disc, alternate", [](QPainterPath& p) {
             p.addEllipse(QRectF(2, 2, 290, 36));
             for (int i = 0; i < 40; ++i) p.addEllipse(QRectF(8 + i * 7, 12, 9, 9));
         }, Qt::OddEvenFill},
        {"overlapping figures, winding", [](QPainterPath& p) {
             for (int i = 0; i < 60; ++i) p.addRect(QRectF(2 + i * 4.5, 4 + (i % 3) * 5.5, 9, 20));
         }, Qt::WindingFill},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QPainterPath outline;
        outline.setFillRule(c.rule);
        c.make(outline);
        ASSERT_GT(outline.elementCount(), 128) << "large enough to be filled in parts";
        QImage expected(300, 40, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(outline, QColor(0xFF, 0, 0));
        }
        Canvas canvas(300, 40, PixelFormat32bppPARGB);
        GdipSetSmoothingMode(canvas.graphics, SmoothingModeAntiAlias);
        Path path;
        path.path->outline = outline;
        canvas.Fill(0xFFFF0000, path.path);
        canvas.EndDrawing();
        const QImage& drawn = *ImageOf(AsImage(canvas.bitmap));
        int differing = 0, worst = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 300; ++x) {
                const int d = std::abs(qAlpha(drawn.pixel(x, y)) - qAlpha(expected.pixel(x, y)));
                differing += d != 0;
                worst = std::max(worst, d);
            }
        // Only where figures of two parts share an edge pixel, by a rounding.
        EXPECT_LE(differing, 8);
        EXPECT_LE(worst, 32);
    }
}

TEST(GdipGraphics, NearestNeighbourCopyingTakesThePixelUnderEachCentre) {
    // Every source pixel its own colour, so a pixel drawn tells where it
    // came from; the target starts grey, so what is left alone shows.
    auto Numbered = [](int w, int h, QImage::Format format) {
        QImage image(w, h, format);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgba(x % 256, y % 256, (x / 256) * 16 + y / 256, 255));
        return image;
    };
    struct Case {
        const char* what;
        int sw, sh;
        QImage::Format format;
        QRect rect;   // where, in the graphics' units
        QPoint move;  // the world transform's
    } cases[] = {
        {"shrunk", 9, 7, QImage::Format_ARGB32_Premultiplied, QRect(1, 2, 4, 3), {0, 0}},
        {"grown", 3, 2, QImage::Format_ARGB32_Premultiplied, QRect(0, 0, 10, 7), {0, 0}},
        {"opaque rows", 5, 5, QImage::Format_RGB32, QRect(2, 1, 7, 3), {0, 0}},
        {"moved and partly outside", 8, 8, QImage::Format_ARGB32_Premultiplied, QRect(-3, 4, 9, 9), {2, -1}},
        {"large, in bands", 1000, 380, QImage::Format_ARGB32_Premultiplied, QRect(31, 0, 920, 350), {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage source = Numbered(c.sw, c.sh, c.format);
        GpImage* picture = ImageFromQImage(source);
        const int tw = 1000, th = 400;
        Canvas canvas(tw, th, PixelFormat32bppPARGB);
        canvas.Fill(0xFF808080, 0, 0, tw, th);
        GdipSetInterpolationMode(canvas.graphics, InterpolationModeNearestNeighbor);
        GdipSetCompositingMode(canvas.graphics, CompositingModeSourceCopy);
        GdipTranslateWorldTransform(canvas.graphics, float(c.move.x()), float(c.move.y()), MatrixOrderPrepend);
        ASSERT_EQ(GdipDrawImageRectI(canvas.graphics, picture, c.rect.x(), c.rect.y(), c.rect.width(),
                                     c.rect.height()),
                  Ok);
        canvas.EndDrawing();
        const QImage& drawn = *ImageOf(AsImage(canvas.bitmap));
        const QRect placed = c.rect.translated(c.move);
        int wrong = 0;
        for (int y = 0; y < th; ++y)
            for (int x = 0; x < tw; ++x) {
                QRgb want = 0xFF808080;
                if (placed.contains(x, y)) {
                    const int sx = int((2 * (x - placed.left()) + 1) * c.sw / (2 * placed.width()));
                    const int sy = int((2 * (y - placed.top()) + 1) * c.sh / (2 * placed.height()));
                    want = source.pixel(sx, sy);
                }
                wrong += drawn.pixel(x, y) != want;
            }
        EXPECT_EQ(wrong, 0);
        GdipDisposeImage(picture);
    }
}

// ---- argument checks ----

TEST(GdipArguments, NullAndOutOfRangeArgumentsAreRefused) {
    Canvas canvas(2, 2);
    Brush brush(0xFF000000);
    Path path;
    GpImage* image = nullptr;
    GpGraphics* graphics = nullptr;
    GpPath* newPath = nullptr;
    GpPen* pen = nullptr;
    ARGB color = 0;
    UINT size = 0;
    BitmapData data{};
    struct Row {
        const char* what;
        std::function<GpStatus()> call;
    } rows[] = {
        {"clone of nothing", [&] { return GdipCloneImage(nullptr, &image); }},
        {"clone into nowhere", [&] { return GdipCloneImage(AsImage(canvas.bitmap), nullptr); }},
        {"dispose nothing", [&] { return GdipDisposeImage(nullptr); }},
        {"width of nothing", [&] { return GdipGetImageWidth(nullptr, &size); }},
        {"load without a name", [&] { return GdipLoadImageFromFile(nullptr, &image); }},
        {"pixel left of the bitmap", [&] { return GdipBitmapGetPixel(canvas.bitmap, -1, 0, &color); }},
        {"pixel below the bitmap", [&] { return GdipBitmapGetPixel(canvas.bitmap, 0, 2, &color); }},
        {"lock for writing",
         [&] { return GdipBitmapLockBits(canvas.bitmap, nullptr, 2, PixelFormat32bppARGB, &data); }},
        {"lock in another format", [&] { return GdipBitmapLockBits(canvas.bitmap, nullptr, 1, 0x21808, &data); }},
        {"graphics of nothing", [&] { return GdipGetImageGraphicsContext(nullptr, &graphics); }},
        {"delete no graphics", [&] { return GdipDeleteGraphics(nullptr); }},
        {"an unknown smoothing mode", [&] { return GdipSetSmoothingMode(canvas.graphics, SmoothingMode(42)); }},
        {"an unknown compositing mode", [&] { return GdipSetCompositingMode(canvas.graphics, CompositingMode(9)); }},
        {"an unknown interpolation mode",
         [&] { return GdipSetInterpolationMode(canvas.graphics, InterpolationMode(-3)); }},
        {"an unknown page unit", [&] { return GdipSetPageUnit(canvas.graphics, GpUnit(77)); }},
        {"fill with no brush", [&] { return GdipFillRectangleI(canvas.graphics, nullptr, 0, 0, 1, 1); }},
        {"fill a negative width", [&] { return GdipFillRectangleI(canvas.graphics, brush.get(), 0, 0, -1, 1); }},
        {"fill a rectangle at NaN", [&] { return GdipFillRectangle(canvas.graphics, brush.get(), NAN, 0, 1, 1); }},
        {"draw no image", [&] { return GdipDrawImageRectI(canvas.graphics, nullptr, 0, 0, 1, 1); }},
        {"fill no path", [&] { return GdipFillPath(canvas.graphics, brush.get(), nullptr); }},
        {"resolution of nothing", [&] { return GdipBitmapSetResolution(nullptr, 96, 96); }},
        {"resolution into nowhere", [&] { return GdipGetImageHorizontalResolution(AsImage(canvas.bitmap), nullptr); }},
        {"transform no graphics", [&] { return GdipScaleWorldTransform(nullptr, 1, 1, MatrixOrderPrepend); }},
        {"outline with no pen", [&] { return GdipDrawPath(canvas.graphics, nullptr, path.path); }},
        {"a pen of negative width", [&] { return GdipCreatePen1(0xFF000000, -1.0f, UnitPixel, &pen); }},
        {"a path of an unknown fill mode", [&] { return GdipCreatePath(GpFillMode(5), &newPath); }},
        {"an arc of no width", [&] { return GdipAddPathArcI(path.path, 0, 0, 0, 5, 0, 90); }},
        {"an arc at an infinite angle", [&] { return GdipAddPathArcI(path.path, 0, 0, 5, 5, INFINITY, 90); }},
        {"text of no text",
         [&] { return GdipAddPathStringI(path.path, nullptr, -1, nullptr, 0, 10, nullptr, nullptr); }},
        {"a brush into nowhere", [&] { return GdipCreateSolidFill(0, nullptr); }},
        {"a family into nowhere", [&] { return GdipCreateFontFamilyFromName(u"DejaVu Sans", nullptr, nullptr); }},
        {"an unknown alignment", [&] {
             GpStringFormat* format = nullptr;
             GdipCreateStringFormat(0, 0, &format);
             GpStatus status = GdipSetStringFormatAlign(format, StringAlignment(3));
             GdipDeleteStringFormat(format);
             return status;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.call(), InvalidParameter);
    }
    EXPECT_EQ(pen, nullptr);
    EXPECT_EQ(newPath, nullptr);
}

// ---- system colours ----

TEST(GdiSysColor, ComesFromTheApplicationPaletteAsBgr) {
    const QPalette saved = QGuiApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Window, QColor(0x11, 0x22, 0x33));
    palette.setColor(QPalette::Base, QColor(0x44, 0x55, 0x66));
    palette.setColor(QPalette::WindowText, QColor(0x77, 0x88, 0x99));
    palette.setColor(QPalette::Button, QColor(0xAA, 0xBB, 0xCC));
    QApplication::setPalette(palette);
    struct Row {
        const char* what;
        int index;
        COLORREF expected;
    } rows[] = {
        {"menu from Window", COLOR_MENU, 0x00332211},
        {"window from Base", COLOR_WINDOW, 0x00665544},
        {"menu text from WindowText", COLOR_MENUTEXT, 0x00998877},
        {"button face from Button", COLOR_BTNFACE, 0x00CCBBAA},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(GetSysColor(row.index), row.expected);
    }
    QApplication::setPalette(saved);
}

}  // namespace
}  // namespace platform
