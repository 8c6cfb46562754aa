// The framed strip picture and its skin.
#include <QImage>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/qt_bridge.h"
#include "presentation/strip_composition.h"
#include "tests/presentation/pixels.h"
#include "tests/support/scoped_overrides.h"
#include "tests/support/test_instance.h"

using namespace zandelle;
namespace fs = std::filesystem;

namespace {

// Tests that compose a picture from a strip, eight skin elements and caption boxes, then check its
// size and sample pixels to see which part was drawn where. Skin and strip are solid fills in two
// distinct colours and caption boxes are red, so one pixel is enough to tell them apart. The
// fixture holds one instance; a test fills its skin, strip and settings first and composes
// afterwards, often several times with one thing changed between. The last test uses no fixture:
// it writes skin files to a temporary directory and checks what loading them yields and reports.
constexpr ARGB kFrame = 0xFF336699;
constexpr ARGB kStrip = 0xFFEEDDCC;

// Each test gets a fresh instance with opaque red caption boxes and captions switched off. The
// instance holds the skin and strip, while the fixture itself keeps and disposes the composed
// pictures.
class Composition : public ::testing::Test {
public:  // for the table rows' lambdas too
    void SetUp() override {
        lpData_->iStripData = 1;  // captions only where a test asks for them
        lstrcpynW(lpData_->stripStyle.szFontName, u"DejaVu Sans", 32);
        lpData_->stripStyle.iFontSize = 11;
        lpData_->stripStyle.byFontAlpha = 255;
        lpData_->stripStyle.crFontColor = 0xFFFFFF;
        lpData_->stripStyle.byBackgroundAlpha = 255;
        // A COLORREF is laid out 0x00BBGGRR, so 0x0000FF is red and reads back from a picture as
        // the ARGB value 0xFFFF0000.
        lpData_->stripStyle.crBackgroundColor = 0x0000FF;  // opaque red boxes, easy to find
    }
    // Eight elements: corners cw x ch, horizontal borders 1 x bh, vertical borders bw x 1.
    void Skin(int corner, int border) {
        GpBitmap** corners[] = {&lpData_->pLeftTopCorner, &lpData_->pRightTopCorner, &lpData_->pLeftBottomCorner,
                                &lpData_->pRightBottomCorner};
        // Plain assignment: whatever the field held before is not disposed. Call this on empty
        // fields, or free the old images first as the band table does.
        for (GpBitmap** p : corners) *p = Solid(corner, corner, kFrame);
        lpData_->pTopBorder = Solid(1, border, kFrame);
        lpData_->pBottomBorder = Solid(1, border, kFrame);
        lpData_->pLeftBorder = Solid(border, 1, kFrame);
        lpData_->pRightBorder = Solid(border, 1, kFrame);
    }
    // The picture stays valid until the fixture is destroyed, so a test may compose again and
    // still use earlier results. Callers must not dispose it themselves.
    GpBitmap* Compose() {
        GpBitmap* p = ComposeStripPicture(lpData_);
        composed_.push_back(p);
        return p;
    }
    // Takes the pointer by reference so that the field itself becomes null. That is how a test
    // simulates a missing element, and it also clears a field before a replacement is assigned.
    void Drop(GpBitmap*& p) {
        GdipDisposeImage(AsImage(p));
        p = nullptr;
    }
    // Runs before the members are destroyed, so the pictures go while the instance still exists.
    ~Composition() override {
        for (GpBitmap* p : composed_) GdipDisposeImage(AsImage(p));
    }
    testsupport::TestInstance instance_;
    // Initialised from instance_, so it must stay declared after it.
    _DOCKLET_STATE* const lpData_ = instance_;
    std::vector<GpBitmap*> composed_;
};

}  // namespace

TEST_F(Composition, FrameAroundTheStripAtItsOwnSize) {
    Skin(35, 35);
    lpData_->pStripImage = Solid(600, 200, kStrip);
    GpBitmap* p = Compose();
    // 35 + 600 + 35 across and 35 + 200 + 35 down. The strip's last pixel is therefore at (35 +
    // 600 - 1, 35 + 200 - 1) = (634, 234).
    EXPECT_EQ(W(p), 670u);
    EXPECT_EQ(H(p), 270u);
    EXPECT_TRUE(Near(Pixel(p, 35, 35), kStrip)) << "the strip begins at (35, 35)";
    EXPECT_TRUE(Near(Pixel(p, 634, 234), kStrip));
    EXPECT_TRUE(Near(Pixel(p, 34, 34), kFrame));
    EXPECT_TRUE(Near(Pixel(p, 300, 5), kFrame)) << "the top border runs along the side";
    EXPECT_TRUE(Near(Pixel(p, 669, 269), kFrame));
    PixelFormat format = 0;
    GdipGetImagePixelFormat(AsImage(p), &format);
    EXPECT_EQ(format, PixelFormat32bppPARGB);
}

TEST_F(Composition, TranslucentSkinPixelsArePremultipliedInThePicture) {
    Skin(35, 35);
    Drop(lpData_->pLeftTopCorner);
    lpData_->pLeftTopCorner = Solid(35, 35, 0x80FF8040);
    lpData_->pStripImage = Solid(10, 10, kStrip);
    GpBitmap* p = Compose();
    const Rect corner{0, 0, 1, 1};
    BitmapData data{};
    // Locking as PARGB gives the premultiplied values, which Pixel does not show. This has to be
    // an ASSERT, because Scan0 is still null if the lock fails.
    ASSERT_EQ(GdipBitmapLockBits(p, &corner, ImageLockModeRead, PixelFormat32bppPARGB, &data), Ok);
    const ARGB premultiplied = *static_cast<const ARGB*>(data.Scan0);
    GdipBitmapUnlockBits(p, &data);
    // Each channel times 0x80/0xFF: FF becomes 80, 80 becomes 40 and 40 becomes 20, with alpha
    // left at 80.
    EXPECT_TRUE(Near(premultiplied, 0x80804020)) << std::hex << premultiplied;
    EXPECT_TRUE(Near(Pixel(p, 0, 0), 0x80FF8040)) << "read back straight";
}

// A band is as deep as the deepest element on its side, and a missing element counts as 35, unless
// the side has just one element left, whose size then decides. In the last row the left side keeps
// only its border, so it is 4 wide, while the top and bottom each lack a corner and become 35.
TEST_F(Composition, BandsFollowTheLoadedElements) {
    struct Row {
        const char* what;
        std::function<void(Composition*)> skin;
        UINT width, height;
        int stripX, stripY;
    } rows[] = {
        {"top corners 30 over a border of 20 make a band of 30",
         [](Composition* t) {
             t->Skin(30, 20);
         },
         30 + 100 + 30, 30 + 50 + 30, 30, 30},
        {"one missing corner makes its two bands 35",
         [](Composition* t) {
             t->Skin(10, 10);
             t->Drop(t->lpData_->pLeftTopCorner);
         },
         35 + 100 + 10, 35 + 50 + 10, 35, 35},
        {"a whole missing top row is a band of 35",
         [](Composition* t) {
             t->Skin(10, 10);
             t->Drop(t->lpData_->pLeftTopCorner);
             t->Drop(t->lpData_->pRightTopCorner);
             t->Drop(t->lpData_->pTopBorder);
         },
         35 + 100 + 35, 35 + 50 + 10, 35, 35},
        {"a side with one element takes its size",
         [](Composition* t) {
             t->Skin(10, 10);
             t->Drop(t->lpData_->pLeftTopCorner);
             t->Drop(t->lpData_->pLeftBottomCorner);
             t->Drop(t->lpData_->pLeftBorder);
             t->lpData_->pLeftBorder = Solid(4, 1, kFrame);
         },
         4 + 100 + 10, 35 + 50 + 35, 4, 35},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Releases the previous row's skin and strip, since Skin and the strip assignment below
        // overwrite the pointers.
        FreeInstanceImages(lpData_);
        row.skin(this);
        lpData_->pStripImage = Solid(100, 50, kStrip);
        GpBitmap* p = Compose();
        EXPECT_EQ(W(p), row.width);
        EXPECT_EQ(H(p), row.height);
        EXPECT_TRUE(Near(Pixel(p, row.stripX, row.stripY), kStrip));
        // Together with the check above, this pins the strip's left edge to exactly stripX.
        EXPECT_FALSE(Near(Pixel(p, row.stripX - 1, row.stripY), kStrip));
    }
}

TEST_F(Composition, BordersAlignToThePictureAndAbsolutePlacementMovesCorners) {
    Skin(30, 20);
    lpData_->pStripImage = Solid(100, 50, kStrip);
    // Default: the top border (20 high) ends where the picture begins: y 10..29.
    GpBitmap* p = Compose();
    // The corners make the top band 30 deep, so a border of 20 leaves rows 0 to 9 uncovered.
    EXPECT_EQ(Alpha(Pixel(p, 80, 9)), 0) << "above a thinner border the band is transparent";
    EXPECT_TRUE(Near(Pixel(p, 80, 10), kFrame));
    EXPECT_TRUE(Near(Pixel(p, 0, 29), kFrame)) << "the default border spans the whole canvas";

    lpData_->bAbsoluteDimensions = TRUE;
    p = Compose();
    EXPECT_TRUE(Near(Pixel(p, 80, 10), kFrame)) << "inside the picture's span";
    EXPECT_TRUE(Near(Pixel(p, 2, 2), kFrame)) << "the corner moved 2 pixels in";
    EXPECT_EQ(Alpha(Pixel(p, 1, 25)), 0) << "left of the moved corner";
    EXPECT_EQ(Alpha(Pixel(p, 1, 1)), 0);
    // Row 15 lies within the border's rows 10 to 29, but the picture spans x 30 to 129 and the
    // moved corner starts at x 2, so nothing covers x 1.
    EXPECT_EQ(Alpha(Pixel(p, 1, 15)), 0) << "the top border spans only the picture's width";
}

TEST_F(Composition, CaptionsInTheirBands) {
    Skin(35, 35);
    lpData_->pStripImage = Solid(200, 60, kStrip);
    auto* strip = new _COMIC_DATA{};
    lstrcpynW(strip->szComicTitle, u"Monday", 501);
    lstrcpynW(strip->szComicLink, u"http://w.example/mon", 2049);
    AppendStrip(lpData_, strip);
    lpData_->iCurrentStrip = 0;

    struct Row {
        const char* what;
        // Bit 4 shows the title, bit 8 the link, and bit 1 suppresses both: 13 is 1 + 4 + 8.
        int mask;
        bool title, link;
    } rows[] = {
        {"12: title above and link below", 12, true, true},
        {"4: the title alone", 4, true, false},
        {"8: the link alone", 8, false, true},
        {"1 overrides the others", 13, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        lpData_->iStripData = row.mask;
        GpBitmap* p = Compose();
        // The boxes are opaque red: their middles, clear of the text, say where they are.
        EXPECT_EQ(Near(Pixel(p, 37, 27), 0xFFFF0000, 8), row.title) << std::hex << Pixel(p, 37, 27);
        // The strip covers rows 35 to 94, so row 102 is the eighth below it, just as row 27 is the
        // eighth above. When a caption is off, the same pixel shows the skin colour and the
        // comparison is false.
        EXPECT_EQ(Near(Pixel(p, 37, 35 + 60 + 7), 0xFFFF0000, 8), row.link) << std::hex << Pixel(p, 37, 102);
    }
}

// At a device pixel ratio the skin and the captions are drawn at the ratio
// and the strip at its own pixels (a pattern of single pixels survives
// unblurred); a bound on the size scales the strip alone.
TEST_F(Composition, AtADevicePixelRatioTheFrameAndCaptionsScaleAndTheStripKeepsItsPixels) {
    Skin(35, 35);
    lpData_->iStripData = DISPLAY_STRIP_TITLE;
    lpData_->stripStyle.byFontAlpha = 0;  // the box alone
    struct Row {
        const char* what;
        int stripWidth, stripHeight;
        // A zero leaves that direction unbounded. In the last row the bands take 140 of the 400,
        // leaving 260 for the strip, whose height becomes 50 * 260 / 600 = 21.67, cut to 21.
        SIZE max;
        float ratio;
        UINT width, height;  // of the picture
    } rows[] = {
        // Wide enough (in the window's own units too) that the caption does
        // not widen the frame.
        {"ratio 1: as ever", 400, 50, {0, 0}, 1.0f, 70 + 400, 70 + 50},
        {"ratio 2: bands of 70 around the strip's own pixels", 400, 50, {0, 0}, 2.0f, 140 + 400, 140 + 50},
        {"ratio 2 bounded to 400 across: the strip scaled to 260, the bands kept", 600, 50, {400, 0}, 2.0f, 400,
         140 + 21},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QImage checker(row.stripWidth, row.stripHeight, QImage::Format_ARGB32);
        for (int y = 0; y < row.stripHeight; ++y)
            for (int x = 0; x < row.stripWidth; ++x) checker.setPixel(x, y, (x + y) % 2 ? kStrip : 0xFF000000);
        // Only the strip is replaced between rows; the skin is set once and must survive every
        // composition.
        if (lpData_->pStripImage != nullptr) Drop(lpData_->pStripImage);
        lpData_->pStripImage = AsBitmap(platform::ImageFromQImage(checker));
        GpBitmap* p = ComposeStripPicture(lpData_, row.max, row.ratio);
        composed_.push_back(p);
        EXPECT_EQ(W(p), row.width);
        EXPECT_EQ(H(p), row.height);
        float dpi = 0;
        GdipGetImageHorizontalResolution(AsImage(p), &dpi);
        // The picture carries the ratio as its resolution, 96 dpi at ratio 1 and 192 at ratio 2.
        EXPECT_FLOAT_EQ(dpi, 96 * row.ratio);
        const int band = static_cast<int>(35 * row.ratio);
        EXPECT_TRUE(Near(Pixel(p, band - 1, band - 1), kFrame)) << "the skin, at the ratio";
        // Scaling blends neighbouring pixels of the checkerboard, so exact colours can be expected
        // only when the size is unbounded.
        if (row.max.cx == 0) {
            EXPECT_EQ(Pixel(p, band, band), 0xFF000000u) << "the strip, pixel for pixel";
            EXPECT_EQ(Pixel(p, band + 1, band), kStrip);
            EXPECT_EQ(Pixel(p, band + 1, band + 1), 0xFF000000u);
        }
        // The box is 15 units high and sits directly on the strip. At ratio 2 its top row is 70 -
        // 30 = 40, and row 39 still shows the skin.
        const int caption = static_cast<int>(15 * row.ratio);
        const int middle = static_cast<int>(W(p)) / 2;
        EXPECT_TRUE(Near(Pixel(p, middle, band - caption), 0xFFFF0000, 8)) << "the title box, at the ratio";
        EXPECT_TRUE(Near(Pixel(p, middle, band - caption - 1), kFrame));
    }
}

TEST_F(Composition, ThinBandsCutTheCaptionBoxesAndNoPictureLeavesOnlyBands) {
    Skin(5, 5);
    lpData_->pStripImage = Solid(100, 40, kStrip);
    lpData_->iStripData = 12;
    // The samples below are one pixel in from the strip's left edge and on the canvas's outermost
    // rows, where a rounded corner could leave the box's colour out.
    lpData_->stripStyle.bRoundedCorners = FALSE;
    GpBitmap* p = Compose();
    EXPECT_EQ(H(p), 50u);
    EXPECT_TRUE(Near(Pixel(p, 6, 0), 0xFFFF0000, 8)) << "the title box reaches up past the canvas";
    EXPECT_TRUE(Near(Pixel(p, 6, 49), 0xFFFF0000, 8)) << "the link box down past it";

    Drop(lpData_->pStripImage);
    p = Compose();
    // The strip now contributes nothing, so only the two bands of 5 remain in each direction.
    EXPECT_EQ(W(p), 10u);
    EXPECT_EQ(H(p), 10u);
}

TEST(SkinFiles, ElementNamesAndLoadingReportsWhatIsMissing) {
    const char16_t* names[] = {u"ltcorner.png", u"rtcorner.png", u"lbcorner.png", u"rbcorner.png",
                               u"tborder.png",  u"bborder.png",  u"lborder.png",  u"rborder.png"};
    // The index order matters: names and the path fields below are paired by the same index, so
    // entry 2 is the left-bottom corner in both.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(std::u16string(SkinElementFileName(i)), names[i]);
    EXPECT_EQ(SkinElementFileName(8), nullptr);
    EXPECT_EQ(SkinElementFileName(-1), nullptr);

    const fs::path dir = fs::temp_directory_path() / ("zandelle-skin-" + std::to_string(getpid()));
    fs::create_directories(dir);
    QImage element(12, 12, QImage::Format_ARGB32);
    element.fill(QColor(10, 20, 30, 128));
    testsupport::TestInstance s;
    // Pointers to the instance's 270-character path arrays, which is why the copies below are
    // bounded by 270.
    WCHAR(_DOCKLET_STATE::*fields[])[270] = {&_DOCKLET_STATE::szLeftTopCorner,    &_DOCKLET_STATE::szRightTopCorner,
                                             &_DOCKLET_STATE::szLeftBottomCorner, &_DOCKLET_STATE::szRightBottomCorner,
                                             &_DOCKLET_STATE::szTopBorder,        &_DOCKLET_STATE::szBottomBorder,
                                             &_DOCKLET_STATE::szLeftBorder,       &_DOCKLET_STATE::szRightBorder};
    for (int i = 0; i < 8; ++i) {
        const fs::path file = dir / Utf16ToUtf8(names[i]);
        if (i != 2) element.save(QString::fromStdString(file.string()));  // the left-bottom corner is missing
        lstrcpynW(s->*fields[i], Utf8ToUtf16(file.string()).c_str(), 270);
    }
    lstrcpynW(s->szNotFound, Utf8ToUtf16((dir / "notfound.png").string()).c_str(), 270);  // missing too

    std::vector<std::string> boxes;
    {
        // Answers each message box with OK and records its text, so loading does not wait for a
        // user. It is scoped to the LoadSkin call alone.
        testsupport::ScopedMessageBoxResponder answer([&](std::u16string_view, std::u16string_view text, UINT) {
            boxes.push_back(Utf16ToUtf8(text));
            return IDOK;
        });
        // The result is 0 even though two files are missing; the failures show up as message boxes
        // and null image fields.
        EXPECT_EQ(LoadSkin(s), 0);
    }
    // Stops here on a wrong count, since both entries are indexed next.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], (dir / "lbcorner.png").string() +
                            " failed with error 2: The system cannot find the file specified.");
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(boxes[1].rfind((dir / "notfound.png").string() + " failed with error 2", 0), 0u);
    EXPECT_NE(s->pLeftTopCorner, nullptr);
    EXPECT_EQ(s->pLeftBottomCorner, nullptr);
    EXPECT_EQ(s->pNotFound, nullptr);
    PixelFormat format = 0;
    GdipGetImagePixelFormat(AsImage(s->pRightBorder), &format);
    EXPECT_EQ(format, PixelFormat32bppARGB);
    // The colour (10, 20, 30) at alpha 128 is 0x800A141E unmultiplied, so the loaded element keeps
    // straight alpha, unlike the composed picture.
    EXPECT_TRUE(Near(Pixel(s->pRightBorder, 3, 3), 0x800A141E));
    fs::remove_all(dir);
}
