// Styled text, the dock icon's overlay and label, and the menu bitmap.
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/profiles.h"
#include "core/settings_store.h"
#include "presentation/docklet_display.h"
#include "presentation/text_render.h"
#include "tests/presentation/fake_dock.h"
#include "tests/presentation/pixels.h"
#include "tests/support/test_instance.h"

using namespace zandelle;

namespace {

// COLORREF keeps red in its lowest byte, so a caller's 0x0000FF means red and 0x00FF0000 blue.
// Fields not set here stay zero from the braces.
_TEXT_STYLE Style(COLORREF font, BYTE fontAlpha, COLORREF bg, BYTE bgAlpha, BOOL frame, BOOL rounded) {
    _TEXT_STYLE s{};
    lstrcpynW(s.szFontName, u"DejaVu Sans", 32);
    s.iFontSize = 11;
    s.crFontColor = font;
    s.byFontAlpha = fontAlpha;
    s.crBackgroundColor = bg;
    s.byBackgroundAlpha = bgAlpha;
    s.bBackgroundFrame = frame;
    s.bRoundedCorners = rounded;
    return s;
}

// Draws into a new 150 x 60 image with the callers' quality settings.
GpBitmap* Draw(LPCWSTR text, const _TEXT_STYLE& style, Rect box = {5, 5, 140, 50}, float em = 11) {
    // The caller owns the returned bitmap and must dispose of it; the graphics object is gone
    // before any pixel is read.
    GpBitmap* b = nullptr;
    // With stride 0 and no buffer, GDI+ allocates the pixels itself. They start fully transparent,
    // which is why the tests can take any non-zero pixel for something drawn.
    GdipCreateBitmapFromScan0(150, 60, 0, PixelFormat32bppARGB, nullptr, &b);
    GpGraphics* g = nullptr;
    GdipGetImageGraphicsContext(AsImage(b), &g);
    GdipSetInterpolationMode(g, InterpolationModeHighQuality);
    GdipSetSmoothingMode(g, SmoothingModeAntiAlias);
    DrawStyledText(g, text, style, em, box.X, box.Y, box.Width, box.Height);
    GdipDeleteGraphics(g);
    return b;
}

// The right and bottom limits are exclusive, so 0, 0, 150, 60 covers the whole of Draw's image.
int CountPixels(GpBitmap* b, int x0, int y0, int x1, int y1, bool (*test)(ARGB)) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += test(Pixel(b, x, y));
    return n;
}

}  // namespace

// A COLORREF is 0x00BBGGRR and an ARGB is 0xAARRGGBB. For 0x00123456 with alpha 1, red is 0x56,
// green 0x34 and blue 0x12, which gives 0x01563412. Having three different bytes, that row would
// also show a wrong rotation, which black and white cannot.
TEST(ColorRefToArgb, SwapsRedAndBlueUnderTheAlpha) {
    struct Row {
        COLORREF cr;
        BYTE alpha;
        ARGB argb;
    } rows[] = {
        {16777215, 255, 0xFFFFFFFF}, {0, 160, 0xA0000000}, {255, 255, 0xFFFF0000},
        {0x00FF0000, 0x80, 0x800000FF}, {0x00123456, 0x01, 0x01563412},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cr);
        EXPECT_EQ(ColorRefToArgb(row.cr, row.alpha), row.argb);
    }
}

// The empty string draws no glyphs, so a sampled pixel shows just the box, the frame or nothing.
// The default box covers columns 5 to 144 and rows 5 to 54, hence 75, 30 near its middle and 5, 30
// on its left edge.
TEST(DrawStyledText, BoxesAndFrames) {
    // The box covers pixels 5 and on; its 1-pixel frame runs through the
    // middle of pixel 5 and covers it whole.
    struct Row {
        const char* what;
        _TEXT_STYLE style;
        ARGB inside;  // at the box's middle (no text drawn)
        ARGB edge;    // on the box's left edge, half-way down
    } rows[] = {
        {"translucent black box in a white frame", Style(0xFFFFFF, 255, 0, 160, TRUE, TRUE), 0xA0000000,
         0xFFFFFFFF},
        {"unframed: the edge pixel is the box", Style(0xFFFFFF, 255, 0x0000FF, 255, FALSE, FALSE), 0xFFFF0000,
         0xFFFF0000},
        {"background alpha 0 leaves the frame alone", Style(0x00FF00, 255, 0, 0, TRUE, FALSE), 0x00000000,
         0xFF00FF00},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        GpBitmap* b = Draw(u"", row.style);
        // Small tolerances let blending and premultiplied storage round a channel by a few units;
        // pixels outside the box are compared exactly.
        EXPECT_TRUE(Near(Pixel(b, 75, 30), row.inside, 3)) << std::hex << Pixel(b, 75, 30);
        EXPECT_TRUE(Near(Pixel(b, 5, 30), row.edge, 4)) << std::hex << Pixel(b, 5, 30);
        EXPECT_EQ(Pixel(b, 3, 30), 0u) << "outside the box stays transparent";
        // Column 146 and row 57 lie just past the box's far edges, which end at 5 + 140 = 145 and
        // 5 + 50 = 55.
        EXPECT_EQ(Pixel(b, 146, 57), 0u);
        GdipDisposeImage(AsImage(b));
    }
}

// The verdict rests on the alpha of pixel 5, 5: above 128 the corner counts as filled, so a partly
// covered antialiased pixel falls on one side or the other. The box is opaque and unframed, so
// nothing else can colour that pixel.
TEST(DrawStyledText, RoundedCornersCutWhatSquareOnesFill) {
    struct Row {
        const char* what;
        BOOL rounded;
        Rect box;
        bool cornerFilled;  // the box's top-left pixel
    } rows[] = {
        {"radius 5 cuts the corner", TRUE, Rect{5, 5, 140, 50}, false},
        {"radius 1 is practically square", FALSE, Rect{5, 5, 140, 50}, true},
        {"a box lower than 10 pixels rounds with its height", TRUE, Rect{5, 5, 140, 4}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        GpBitmap* b = Draw(u"", Style(0xFFFFFF, 255, 0x0000FF, 255, FALSE, row.rounded), row.box);
        EXPECT_EQ(Alpha(Pixel(b, 5, 5)) > 128, row.cornerFilled) << std::hex << Pixel(b, 5, 5);
        // In the box of height 4, which covers rows 5 to 8, row 7 is still inside, so the same
        // probe serves all three rows. It shows that rounding trims the corner and not the body.
        EXPECT_TRUE(Near(Pixel(b, 8, 7), 0xFFFF0000, 4)) << "just inside the corner the box is whole";
        GdipDisposeImage(AsImage(b));
    }
}

// COLORREF 255 is red, so a glyph's fully covered pixel reads 0xFFFF0000. The box has alpha 0 and
// no frame, so whatever is visible must come from the text.
TEST(DrawStyledText, TextIsFilledInItsColourInsideTheBox) {
    // Pure red text over an invisible, unframed box.
    GpBitmap* b = Draw(u"Sample Text", Style(255, 255, 0, 0, FALSE, FALSE), Rect{5, 5, 140, 50}, 16);
    // Antialiased glyph edges have a lower alpha and are not counted. The threshold of 30 asks for
    // real strokes without tying the test to one rasteriser's exact count.
    const int red = CountPixels(b, 0, 0, 150, 60, [](ARGB c) { return Alpha(c) == 255 && c == 0xFFFF0000; });
    EXPECT_GT(red, 30);
    // These are the strips above row 5 and from row 55 down, where text that escaped the box
    // vertically would show.
    const int outside = CountPixels(b, 0, 0, 150, 5, [](ARGB c) { return Alpha(c) != 0; }) +
                        CountPixels(b, 0, 55, 150, 60, [](ARGB c) { return Alpha(c) != 0; });
    EXPECT_EQ(outside, 0);
    GdipDisposeImage(AsImage(b));

    // An unknown font leaves the box alone.
    _TEXT_STYLE s = Style(255, 255, 0, 0, FALSE, FALSE);
    // The name is overwritten after Style has filled in the usual font. As the box is invisible
    // too, a single visible pixel would mean that a substitute font had been used.
    lstrcpynW(s.szFontName, u"NoSuchFontXyz123", 32);
    b = Draw(u"Sample Text", s);
    EXPECT_EQ(CountPixels(b, 0, 0, 150, 60, [](ARGB c) { return Alpha(c) != 0; }), 0);
    GdipDisposeImage(AsImage(b));
}

// Works on a fresh docklet state with built-in defaults. The tests set the masks and flags
// directly, then call the text rule, the refresh or the overlay builder and look at the result.
class Display : public ::testing::Test {
protected:
    void SetUp() override {
        // The defaults go in first, because they would otherwise overwrite the font and the two
        // indices set below.
        SetBuiltInDefaults(lpData_);
        lstrcpynW(lpData_->dockletStyle.szFontName, u"DejaVu Sans", 32);
        // Index -1 stands for no current strip or profile; AddStrip moves the strip index to 0.
        lpData_->iCurrentStrip = -1;
        lpData_->iCurrentProfile = -1;
        // The fake dock is one global shared by the tests, so labels left by an earlier test have
        // to go before a test counts them.
        gFakeDock.labels.clear();
    }
    // The new strip is handed to the list and not deleted here. The current index is set to 0 on
    // each call, so after several calls the first strip added is still the current one.
    void AddStrip(const char16_t* title, const char16_t* link) {
        auto* s = new _COMIC_DATA{};
        lstrcpynW(s->szComicTitle, title, 501);
        lstrcpynW(s->szComicLink, link, 2049);
        AppendStrip(lpData_, s);
        lpData_->iCurrentStrip = 0;
    }
    // Must stay above lpData_: members are initialised in order of declaration, and the pointer is
    // taken from this instance.
    testsupport::TestInstance instance_;
    _DOCKLET_STATE* const lpData_ = instance_;
};

// Each row gives a mask, the two retrieving flags and whether a strip and a profile are current.
// The rows pin the precedence: mask 5 holds bits 1 and 4 and yields nothing even during a feed
// update, and mask 6 holds 2 and 4 and yields the title, not the strip's.
TEST_F(Display, TextRuleInOrder) {
    struct Row {
        const char* what;
        int mask;
        bool feed, strip, haveStrip, haveProfile;
        std::u16string text;
    } rows[] = {
        {"bit 1 is nothing, even while updating", 1 | 4, true, false, true, true, u""},
        {"the update's text first", 4, true, true, true, true, u"Retrieving comic strip RSS Feed..."},
        {"then the strip download's", 2, false, true, true, true, u"Retrieving comic strip..."},
        {"6 shows the title: 2 before 4", 6, false, false, true, true, u"Zandelle"},
        {"16 shows the profile title", 16, false, false, true, true, u"Quillby Daily Strip"},
        {"16 without a current profile shows the title", 16, false, false, true, false, u"Zandelle"},
        {"4 without strips", 4, false, false, false, true, u"Strips not available"},
        {"4 shows the strip title", 4, false, false, true, true, u"Monday"},
        {"8 shows the strip link", 8, false, false, true, true, u"http://w.example/mon"},
        {"0 shows nothing", 0, false, false, true, true, u""},
    };
    // One profile serves all the rows; a row without a current profile just sets the index to -1.
    // The count is kept by hand beside the list.
    lpData_->profiles.Append(CreateDefaultProfile());
    lpData_->iProfiles = 1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The strips of the previous row go first, so that a row without a strip really has an
        // empty list and not just no current index.
        FreeStrips(lpData_);
        lpData_->iCurrentStrip = -1;
        if (row.haveStrip) AddStrip(u"Monday", u"http://w.example/mon");
        lpData_->iCurrentProfile = row.haveProfile ? 0 : -1;
        lpData_->bRetrievingFeed = row.feed;
        lpData_->bRetrievingStrip = row.strip;
        EXPECT_EQ(DisplayText(lpData_, row.mask), row.text);
    }
}

TEST_F(Display, RefreshSetsTheLabelAndAFreshOverlay) {
    // Mask 1 means no text, so even during an update the label is empty. It is still sent, once,
    // which is what clears an older label on the dock.
    lpData_->iLabelData = 1;
    lpData_->bRetrievingFeed = TRUE;
    RefreshDockletDisplay(lpData_);
    ASSERT_EQ(gFakeDock.labels.size(), 1u);
    EXPECT_EQ(gFakeDock.labels[0], "");

    // A label longer than 500 bytes is cut on a character boundary.
    lpData_->bRetrievingFeed = FALSE;
    lpData_->iLabelData = 8;
    // The prefix is 17 bytes and each following character takes two in UTF-8, 1217 bytes in all.
    // The 242nd of them occupies bytes 500 and 501, so a plain cut after 500 bytes would split it.
    std::u16string link = u"http://w.example/" + std::u16string(600, u'\u00E9');
    AddStrip(u"t", link.c_str());
    RefreshDockletDisplay(lpData_);
    EXPECT_LE(gFakeDock.labels.back().size(), 500u);
    // Half a character would decode to the replacement character U+FFFD, so its absence shows that
    // the cut fell between characters.
    EXPECT_EQ(Utf8ToUtf16(gFakeDock.labels.back()).find(u'\uFFFD'), std::u16string::npos);
}

TEST_F(Display, OverlayHoldsTheInfoBoxOrNothing) {
    lpData_->iDockletData = 1;
    // The caller owns the image built and disposes of it. With mask 1 it still has the full 256 x
    // 256 size, merely with nothing on it.
    GpBitmap* empty = BuildOverlayImage(lpData_);
    UINT w = 0, h = 0;
    GdipGetImageWidth(AsImage(empty), &w);
    GdipGetImageHeight(AsImage(empty), &h);
    EXPECT_EQ(w, 256u);
    EXPECT_EQ(h, 256u);
    EXPECT_EQ(CountPixels(empty, 0, 0, 256, 256, [](ARGB c) { return c != 0; }), 0) << "fully transparent";
    GdipDisposeImage(AsImage(empty));

    lpData_->iDockletData = 4;  // no strips: "Strips not available" in the default style
    GpBitmap* box = BuildOverlayImage(lpData_);
    // Column 12, row 240 lies in the box but clear of the glyphs, so it shows the default
    // background, black at alpha 160 (0xA0).
    EXPECT_TRUE(Near(Pixel(box, 12, 240), 0xA0000000, 3)) << std::hex << Pixel(box, 12, 240);
    EXPECT_EQ(Pixel(box, 128, 100), 0u) << "above the box";
    EXPECT_EQ(Pixel(box, 5, 200), 0u) << "left of the box";
    EXPECT_GT(CountPixels(box, 10, 170, 247, 245, [](ARGB c) { return c == 0xFFFFFFFF; }), 50) << "white text";
    GdipDisposeImage(AsImage(box));
}

// The source is twice as tall as wide, so a loader that kept the aspect or the original size would
// fail the 16 x 16 check.
TEST(MenuIcon, AnyImageBecomesSixteenBySixteen) {
    const std::string file = (std::filesystem::temp_directory_path() / "zandelle-menu-32x64.png").string();
    QImage tall(32, 64, QImage::Format_ARGB32);
    tall.fill(Qt::red);
    ASSERT_TRUE(tall.save(QString::fromStdString(file)));
    HBITMAP hbmp = LoadMenuIconBitmap(Utf8ToUtf16(file).c_str());
    ASSERT_NE(hbmp, nullptr);
    SIZE size{};
    EXPECT_TRUE(GetBitmapSize(hbmp, &size));
    EXPECT_EQ(size.cx, 16);
    EXPECT_EQ(size.cy, 16);
    DeleteObject(hbmp);
    std::filesystem::remove(file);
    // A file that cannot be loaded gives a null handle, not an empty bitmap.
    EXPECT_EQ(LoadMenuIconBitmap(u"/nonexistent/menu.png"), nullptr);
}

// The first strip in the list counts as the newest, so Monday at index 0 is the newest and Sunday
// at index 1 the older one. The badge goes away when the newest strip's link is noted as seen in
// the current profile; showing an older one changes nothing.
TEST_F(Display, TheBadgeShowsWhileTheNewestStripIsUnseen) {
    lpData_->profiles.Append(CreateDefaultProfile());
    lpData_->iProfiles = 1;
    lpData_->iCurrentProfile = 0;
    lpData_->iDockletData = 1;  // no text: the badge alone
    AddStrip(u"Monday", u"http://w.example/mon");
    AddStrip(u"Sunday", u"http://w.example/sun");
    // Returns 1 for a complete badge, 0 for none and -1 for a mixture, such as a centre without
    // its ring. A half-drawn badge thus fails whichever answer is expected.
    auto badge = [&] {
        GpBitmap* overlay = BuildOverlayImage(lpData_);
        const ARGB centre = Pixel(overlay, NEW_STRIP_BADGE_CENTER_X, NEW_STRIP_BADGE_CENTER_Y);
        const ARGB ring = Pixel(overlay, NEW_STRIP_BADGE_CENTER_X, NEW_STRIP_BADGE_CENTER_Y - NEW_STRIP_BADGE_RADIUS - 2);
        // Counts the drawn pixels of the whole overlay and takes off those in columns 190 to 253
        // and rows 2 to 65, the square the badge may use.
        const int elsewhere = CountPixels(overlay, 0, 0, 256, 256, [](ARGB c) { return c != 0; }) -
                              CountPixels(overlay, 190, 2, 254, 66, [](ARGB c) { return c != 0; });
        GdipDisposeImage(AsImage(overlay));
        EXPECT_EQ(elsewhere, 0) << "only the badge's corner is drawn on";
        if (centre == NEW_STRIP_BADGE_COLOR && ring == NEW_STRIP_RING_COLOR) return 1;
        return centre == 0 && ring == 0 ? 0 : -1;
    };
    EXPECT_EQ(badge(), 1) << "a list never seen";
    // Works on a copy, as the strip's data and not its place in the list is what gets passed on.
    _COMIC_DATA older = *lpData_->strips.Item(1);
    EXPECT_FALSE(NoteStripSeen(lpData_, older));
    EXPECT_EQ(badge(), 1) << "an older strip shown";
    _COMIC_DATA newest = *lpData_->strips.Item(0);
    EXPECT_TRUE(NoteStripSeen(lpData_, newest));
    EXPECT_EQ(badge(), 0) << "the newest shown";
    EXPECT_EQ(std::u16string(WideView(lpData_->profiles.Item(0)->szLastSeen)), u"http://w.example/mon");
}
