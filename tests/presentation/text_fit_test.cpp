// Text that fits its box: the size and text FitStyledText chooses, the
// icon's text and the strip's captions drawn inside their boxes and nowhere
// else, and a narrow picture's frame widened for its captions.
#include <gtest/gtest.h>

#include <atomic>

#include <functional>
#include <string>
#include <vector>

#include "core/settings_store.h"
#include "presentation/docklet_display.h"
#include "presentation/strip_composition.h"
#include "presentation/text_render.h"
#include "tests/presentation/pixels.h"
#include "tests/support/test_instance.h"

using namespace zandelle;

namespace {

// The box covers x from 10 to 246 and y from 170 to 244 of the 256 by 256 overlay. The overlay
// test treats every pixel beyond it as outside, so it must agree with the box the icon's text is
// really drawn in.
constexpr Rect kIconBox{10, 170, 237, 75};
constexpr char16_t kEllipsis = u'\u2026';

// The white font matters to the drawing tests, which find text by counting white or nearly white
// pixels. The background is opaque but not white, so it adds nothing to those counts.
_TEXT_STYLE Style(int iPoints) {
    _TEXT_STYLE s{};
    lstrcpynW(s.szFontName, u"DejaVu Sans", 32);
    s.iFontSize = iPoints;
    s.crFontColor = 0xFFFFFF;
    s.byFontAlpha = 255;
    s.crBackgroundColor = 0x0000FF;
    s.byBackgroundAlpha = 255;
    s.bBackgroundFrame = TRUE;
    s.bRoundedCorners = TRUE;
    return s;
}

// A graphics to measure with, on a bitmap of its own.
struct Scratch {
    // Measuring leaves the pixels alone, so the bitmap's tiny size has no effect on the results.
    // The member initialiser runs before the constructor's body, which needs the bitmap to exist.
    GpBitmap* bitmap = Solid(4, 4, 0);
    GpGraphics* graphics = nullptr;
    Scratch() { GdipGetImageGraphicsContext(AsImage(bitmap), &graphics); }
    ~Scratch() {
        // The graphics draws on the bitmap, so it goes first.
        GdipDeleteGraphics(graphics);
        GdipDisposeImage(AsImage(bitmap));
    }
};

// What the layer says of the text at the size in the box: whether all of
// it lies wholly inside, and whether every word fits the width on its own
// (so no line broke inside one).
struct Check {
    bool whollyInside = false, noWordTooWide = true;
    int lines = 0;
};

// A second opinion, made with GDI+ directly instead of through FitStyledText. The size is in
// pixels, and the font is bold DejaVu Sans whatever the caller's style says, so a check speaks
// only for text in that face.
Check Measure(const std::u16string& text, float fEm, const Rect& box) {
    Scratch scratch;
    GpFontFamily* family = nullptr;
    GdipCreateFontFamilyFromName(u"DejaVu Sans", nullptr, &family);
    GpFont* font = nullptr;
    GdipCreateFont(family, fEm, FontStyleBold, UnitPixel, &font);
    // With the line limit, a line that would be cut by the bottom edge is not laid out at all. Its
    // characters are then missing from the fitted count, which is how text that is too tall shows
    // itself.
    GpStringFormat* lines = nullptr;
    GdipCreateStringFormat(StringFormatFlagsLineLimit, 0, &lines);
    // Without trimming no ellipsis is put in by the measurement, so the count concerns the text's
    // own characters.
    GdipSetStringFormatTrimming(lines, StringTrimmingNone);
    GpStringFormat* oneLine = nullptr;
    GdipCreateStringFormat(StringFormatFlagsNoWrap, 0, &oneLine);
    GdipSetStringFormatTrimming(oneLine, StringTrimmingNone);
    Check check;
    const RectF layout{0, 0, float(box.Width), float(box.Height)};
    int fitted = -1;
    // The length -1 makes GDI+ read up to the terminating null.
    GdipMeasureString(scratch.graphics, text.c_str(), -1, font, &layout, lines, nullptr, &fitted, &check.lines);
    check.whollyInside = fitted == static_cast<int>(text.size());
    // Words are what lies between spaces. In "Big Plans" the first pass measures 0 to 3, the
    // second 4 to 9, and the start then becomes 10, past the size of 9, which ends the loop.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(u' ', start);
        if (end == std::u16string::npos) end = text.size();
        // A layout of zero width and height sets no limit, so the word's natural width comes back.
        const RectF unbounded{0, 0, 0, 0};
        RectF word{};
        GdipMeasureString(scratch.graphics, text.c_str() + start, int(end - start), font, &unbounded, oneLine, &word,
                          nullptr, nullptr);
        // A word exactly as wide as the box still passes.
        if (word.Width > box.Width) check.noWordTooWide = false;
        start = end + 1;
    }
    GdipDeleteStringFormat(oneLine);
    GdipDeleteStringFormat(lines);
    GdipDeleteFont(font);
    GdipDeleteFontFamily(family);
    return check;
}

}  // namespace

TEST(FitStyledText, TheChosenSizeWhenItFitsElseSmallerElseCutAtAWord) {
    const std::u16string busy = TEXT_RETRIEVING_FEED;
    const std::u16string longTitle = u"Tue, 22 Dec: Big Plans for the whole family";
    const std::u16string link = u"http://127.0.0.1:45401/strips/2026-12-22.html";
    // Smaller means strictly between the two limits. Smallest is the lower limit itself, which can
    // equal the chosen size when that was small to begin with.
    enum Size { Chosen, Smaller, Smallest };
    // A cut text is the original up to a point, then an ellipsis.
    const auto cutAfterAWord = [](const std::u16string& original) {
        // The inner lambda keeps a copy. It is stored in the table and called long after the
        // string passed in, often a temporary, is gone, so a reference would dangle.
        return [original](const std::u16string& fitted) {
            // An assertion that fails leaves the lambda at once, so back() is not reached with an
            // empty string.
            ASSERT_FALSE(fitted.empty());
            EXPECT_EQ(fitted.back(), kEllipsis);
            const std::u16string kept = fitted.substr(0, fitted.size() - 1);
            EXPECT_EQ(original.rfind(kept, 0), 0u) << "a beginning of the text";
            // The space itself is not kept, so it must be the very next character of the original.
            // Were the whole text kept, this index would give the terminating null, and the check
            // would fail.
            EXPECT_EQ(original[kept.size()], u' ') << "cut where a word ends";
        };
    };
    // A link has no space to cut at, so only the beginning is compared. The count of more than ten
    // characters shows that the band was used and the text not dropped down to its ellipsis.
    const auto cutInsideTheWord = [](const std::u16string& original) {
        return [original](const std::u16string& fitted) {
            ASSERT_FALSE(fitted.empty());
            EXPECT_EQ(fitted.back(), kEllipsis);
            const std::u16string kept = fitted.substr(0, fitted.size() - 1);
            EXPECT_EQ(original.rfind(kept, 0), 0u);
            EXPECT_GT(kept.size(), 10u);
        };
    };
    const auto whole = [](const std::u16string& original) {
        return [original](const std::u16string& fitted) { EXPECT_EQ(fitted, original); };
    };
    struct Row {
        const char* what;
        std::u16string text;
        int points;
        // One for the captions and two for the icon, so 11 points are 11 pixels in a caption and
        // 22 on the icon.
        float pixelsPerPoint;
        Rect box;
        Size size;
        std::function<void(const std::u16string&)> checkText;
    } rows[] = {
        {"a short caption at its size", u"Monday", 11, 1, {0, 0, 200, 15}, Chosen, whole(u"Monday")},
        {"the busy text at the built-in size (11 points) on the icon", busy, 11, 2, kIconBox, Chosen, whole(busy)},
        {"the busy text at a new docklet's size (16 points)", busy, 16, 2, kIconBox, Smaller, whole(busy)},
        {"a 20-point docklet font: smaller, and no word split", busy, 20, 2, kIconBox, Smaller, whole(busy)},
        {"a 20-point docklet font: a long word is shrunk whole, not split over two lines", u"Extraordinary!", 20,
         2, kIconBox, Smaller, whole(u"Extraordinary!")},
        {"a short title at 20 points fits as it is", u"Big Plans", 20, 2, kIconBox, Chosen, whole(u"Big Plans")},
        {"a 16-point caption shrinks to its 15-pixel band", u"Tue, 22 Dec: Big Plans", 16, 1, {0, 0, 600, 15},
         Smaller, whole(u"Tue, 22 Dec: Big Plans")},
        {"a long caption in a narrow band: 7 points, cut after a word", longTitle, 11, 1, {0, 0, 120, 15},
         Smallest, cutAfterAWord(longTitle)},
        {"a link wider than its band at 7 points: cut at a character", link, 11, 1, {0, 0, 120, 15}, Smallest,
         cutInsideTheWord(link)},
        {"a size chosen below 7 points is kept, and the text cut", longTitle, 5, 1, {0, 0, 60, 15}, Smallest,
         cutAfterAWord(longTitle)},
        {"a long icon text: 7 points, cut after its last word that fits",
         u"Episode 1204: in which the cat makes big plans, the bird doubts them, the neighbours take sides and "
         u"nobody naps at all",
         11, 2, kIconBox, Smallest,
         cutAfterAWord(u"Episode 1204: in which the cat makes big plans, the bird doubts them, the neighbours take "
                       u"sides and nobody naps at all")},
        {"a first word wider than the icon at 7 points is cut, the rest follows",
         u"Pneumonoultramicroscopicsilicovolcanoconiosis strikes again", 11, 2, kIconBox, Smallest,
         [](const std::u16string& fitted) {
             // Here the ellipsis stands in the middle: a piece of the first word, the ellipsis,
             // then the remaining words unchanged.
             const size_t ellipsis = fitted.find(kEllipsis);
             ASSERT_NE(ellipsis, std::u16string::npos);
             EXPECT_EQ(fitted.substr(ellipsis + 1), u" strikes again");
             const std::u16string word = u"Pneumonoultramicroscopicsilicovolcanoconiosis";
             EXPECT_EQ(word.rfind(fitted.substr(0, ellipsis), 0), 0u) << "a beginning of the word";
         }},
    };
    Scratch scratch;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const _TEXT_STYLE style = Style(row.points);
        const float chosen = row.pixelsPerPoint * static_cast<float>(row.points);
        FITTED_TEXT fitted{};
        FitStyledText(scratch.graphics, row.text.c_str(), style, chosen, row.pixelsPerPoint, row.box, &fitted);
        // The minimum never enlarges a text. For the 5-point row the chosen size is below the
        // minimum, so 5 is the expected result.
        const float smallest = std::min(chosen, MIN_TEXT_POINTS * row.pixelsPerPoint);
        switch (row.size) {
            // An exact comparison of floats is meant: a size that fits must come back as it was
            // given.
            case Chosen: EXPECT_EQ(fitted.fEmSize, chosen); break;
            case Smaller:
                EXPECT_LT(fitted.fEmSize, chosen);
                EXPECT_GT(fitted.fEmSize, smallest);
                break;
            // Exact as well, so the steps down must end on the limit itself and not near it.
            case Smallest: EXPECT_EQ(fitted.fEmSize, smallest); break;
        }
        const std::u16string text(WideView(fitted.szText));
        row.checkText(text);
        // Text keeps its room from the box's sides.
        const int room = static_cast<int>(TEXT_SIDE_ROOM * row.pixelsPerPoint);
        // Room is taken from the left and right only; the full height stays available to the
        // lines. For icon rows the room is doubled along with the pixels per point.
        const Rect inner{row.box.X + room, row.box.Y, row.box.Width - 2 * room, row.box.Height};
        const Check check = Measure(text, fitted.fEmSize, inner);
        EXPECT_TRUE(check.whollyInside) << "lines: " << check.lines;
        EXPECT_TRUE(check.noWordTooWide);
        if (row.size == Smaller) {
            // Half a point larger it would not have fitted.
            const Check larger = Measure(text, fitted.fEmSize + TEXT_STEP_POINTS * row.pixelsPerPoint, inner);
            // Either failure is enough. A long word can be broken over two lines and still lie
            // wholly inside the box, so the word check is needed to explain why such a text was
            // made smaller.
            EXPECT_FALSE(larger.whollyInside && larger.noWordTooWide);
        }
    }

    // An unknown font, an empty box: the text as it was.
    _TEXT_STYLE unknown = Style(11);
    lstrcpynW(unknown.szFontName, u"NoSuchFontXyz123", 32);
    FITTED_TEXT fitted{};
    // The title is far too long for this 50-pixel box, so getting it back uncut at 11 shows that
    // no fitting was done.
    FitStyledText(scratch.graphics, longTitle.c_str(), unknown, 11, 1, Rect{0, 0, 50, 15}, &fitted);
    EXPECT_EQ(fitted.fEmSize, 11);
    EXPECT_EQ(std::u16string(WideView(fitted.szText)), longTitle);
    FitStyledText(scratch.graphics, longTitle.c_str(), Style(11), 11, 1, Rect{0, 0, 0, 15}, &fitted);
    EXPECT_EQ(std::u16string(WideView(fitted.szText)), longTitle);

    // Given up (the instance is stopping): the text as it was, and FALSE.
    const std::atomic<bool> stopping{true};
    // The font and the box are usable here, so the set flag alone accounts for the result. A
    // caller that ignores the return value would hold text that need not fit.
    EXPECT_FALSE(FitStyledText(scratch.graphics, longTitle.c_str(), Style(11), 11, 1, Rect{0, 0, 50, 15}, &fitted,
                               &stopping));
    EXPECT_EQ(fitted.fEmSize, 11);
    EXPECT_EQ(std::u16string(WideView(fitted.szText)), longTitle);
}

// The overlay starts fully transparent: every pixel outside the info box
// stays so, whatever the size of the docklet font.
TEST(FittedIconText, TheBusyTextStaysInsideItsBox) {
    for (int points : {11, 16, 20, 40}) {
        SCOPED_TRACE(points);
        testsupport::TestInstance instance;
        // The defaults go in first, so that the style and state set below are the ones that
        // remain.
        SetBuiltInDefaults(instance);
        instance->dockletStyle = Style(points);
        instance->iDockletData = 4;
        instance->bRetrievingFeed = TRUE;
        GpBitmap* overlay = BuildOverlayImage(instance);
        ASSERT_NE(overlay, nullptr);
        int outside = 0, white = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const ARGB c = Pixel(overlay, x, y);
                const bool inBox = x >= kIconBox.X && x < kIconBox.X + kIconBox.Width && y >= kIconBox.Y &&
                                   y < kIconBox.Y + kIconBox.Height;
                // The whole ARGB value is compared with zero, so even a faint antialiased pixel
                // beyond the box counts as an overrun.
                if (!inBox && c != 0) ++outside;
                // Only fully opaque white counts; the partly covered edges of letters do not.
                if (inBox && c == 0xFFFFFFFF) ++white;
            }
        EXPECT_EQ(outside, 0);
        EXPECT_GT(white, 300) << "the text is drawn";
        GdipDisposeImage(AsImage(overlay));

        // A stopping instance's text is not drawn: nobody will see it.
        instance->bStopRequested = true;
        overlay = BuildOverlayImage(instance);
        ASSERT_NE(overlay, nullptr);
        int drawn = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) drawn += Pixel(overlay, x, y) != 0;
        // The count covers the box too, so the text's background and frame must be missing along
        // with its letters.
        EXPECT_EQ(drawn, 0);
        GdipDisposeImage(AsImage(overlay));
        instance->bStopRequested = false;
    }
}

// Text drawn unfitted (the font page's sample at a large size) is cut at
// its box's edges.
TEST(DrawStyledText, AnUnfittedTextIsCutAtItsBox) {
    GpBitmap* b = Solid(150, 60, 0);
    GpGraphics* g = nullptr;
    GdipGetImageGraphicsContext(AsImage(b), &g);
    GdipSetSmoothingMode(g, SmoothingModeAntiAlias);
    _TEXT_STYLE style = Style(60);
    // With neither background nor frame, any pixel that is not zero comes from the letters.
    style.byBackgroundAlpha = 0;
    style.bBackgroundFrame = FALSE;
    // The text is 60 pixels high in a box of 20, so without clipping it would show above and below
    // the box as well as beside it.
    DrawStyledText(g, u"Sample Text", style, 60, 5, 20, 140, 20);
    GdipDeleteGraphics(g);
    int inside = 0, outside = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 150; ++x) {
            if (Pixel(b, x, y) == 0) continue;
            // The right and bottom edges are exclusive: the box holds x 5 to 144 and y 20 to 39.
            const bool inBox = x >= 5 && x < 145 && y >= 20 && y < 40;
            ++(inBox ? inside : outside);
        }
    // Guards against a clip that removes everything, which would satisfy the outside check too.
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
    GdipDisposeImage(AsImage(b));
}

namespace {

// The frame and picture colours differ, so a sampled pixel tells which one it belongs to. Neither
// can pass for white text: the strip's closest channel, 0xEE, is 17 below 0xFF, and the test
// allows 8.
constexpr ARGB kFrame = 0xFF336699;
constexpr ARGB kStrip = 0xFFEEDDCC;

// Gives each test an instance with a plain frame 35 pixels thick on every side, so a composed
// picture is 70 pixels wider than the space inside its frame.
class FittedCaptions : public ::testing::Test {
protected:
    void SetUp() override {
        GpBitmap** corners[] = {&lpData_->pLeftTopCorner, &lpData_->pRightTopCorner, &lpData_->pLeftBottomCorner,
                                &lpData_->pRightBottomCorner};
        for (GpBitmap** p : corners) *p = Solid(35, 35, kFrame);
        // Borders are a single pixel long in the direction they run, which is enough for a flat
        // colour.
        lpData_->pTopBorder = Solid(1, 35, kFrame);
        lpData_->pBottomBorder = Solid(1, 35, kFrame);
        lpData_->pLeftBorder = Solid(35, 1, kFrame);
        lpData_->pRightBorder = Solid(35, 1, kFrame);
        lpData_->iStripData = 12;
    }
    // Replaces the whole list by one strip and makes it current. The picture is not set here; the
    // test has to put its own in pStripImage before composing.
    void Strip(const char16_t* title, const char16_t* link) {
        FreeStrips(lpData_);
        auto* strip = new _COMIC_DATA{};
        // The limits count the terminating null, so at most 500 characters of title and 2048 of
        // link are kept.
        lstrcpynW(strip->szComicTitle, title, 501);
        lstrcpynW(strip->szComicLink, link, 2049);
        AppendStrip(lpData_, strip);
        lpData_->iCurrentStrip = 0;
    }
    testsupport::TestInstance instance_;
    // Declared after instance_ because members are initialised in this order, and the pointer is
    // taken from the instance.
    _DOCKLET_STATE* const lpData_ = instance_;
};

}  // namespace

// Each picture is composed twice: with its captions, and with captions
// drawn in nothing at all (every alpha 0), which frames and places it the
// same. Outside the two caption bands the pictures are the same pixel for
// pixel; inside each band the caption's white text is drawn, on one line.
TEST_F(FittedCaptions, CaptionsStayInsideTheirBandsAndANarrowPictureWidensTheFrame) {
    struct Row {
        const char* what;
        int pictureWidth, pictureHeight, points;
        const char16_t *title, *link;
        std::function<void(UINT width, int insideWidth)> checkWidth;
    } rows[] = {
        {"a 16-point caption over a 600 x 200 strip", 600, 200, 16, u"Tue, 22 Dec: Big Plans",
         u"http://127.0.0.1:45401/strips/2026-12-22.html", [](UINT width, int) { EXPECT_EQ(width, 670u); }},
        {"a 1 x 1 strip: the frame widens for its captions", 1, 1, 11, u"Tue, 22 Dec: Big Plans",
         u"http://127.0.0.1:45401/strips/2026-12-22.html",
         [](UINT, int inside) {
             // The frame would be one pixel wide inside if only the picture counted.
             EXPECT_GT(inside, 100) << "a line of text, not a column of letters";
             EXPECT_LE(inside, CAPTION_MAX_MINIMUM_WIDTH + 2 * TEXT_SIDE_ROOM);
         }},
        {"a 40-pixel strip with a short title widens to the title alone", 40, 30, 11, u"Monday", u"",
         [](UINT, int inside) {
             // The link is empty and asks for no width, so "Monday" alone decides how far the
             // frame grows past the picture's 40 pixels.
             EXPECT_GT(inside, 40);
             EXPECT_LT(inside, 80);
         }},
        {"a 20-point caption over a narrow strip is shrunk and cut", 120, 40, 20,
         u"Tue, 22 Dec: Big Plans for the whole family and then some",
         u"http://127.0.0.1:45401/strips/2026-12-22.html", [](UINT width, int) { EXPECT_GE(width, 190u); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Strip(row.title, row.link);
        // The picture of the previous row is released before its pointer is overwritten.
        if (lpData_->pStripImage != nullptr) GdipDisposeImage(AsImage(lpData_->pStripImage));
        lpData_->pStripImage = Solid(row.pictureWidth, row.pictureHeight, kStrip);
        lpData_->stripStyle = Style(row.points);
        GpBitmap* p = ComposeStripPicture(lpData_);
        // Only the alphas change between the two compositions; the texts, font and size stay, and
        // with them the geometry. The next row starts from a new Style, so the zeros do not carry
        // over.
        lpData_->stripStyle.byFontAlpha = 0;
        lpData_->stripStyle.byBackgroundAlpha = 0;
        GpBitmap* reference = ComposeStripPicture(lpData_);
        ASSERT_NE(p, nullptr);
        // The loop below reads both pictures at the same coordinates, so their sizes must agree
        // first.
        ASSERT_EQ(W(p), W(reference));
        ASSERT_EQ(H(p), H(reference));
        const int inside = static_cast<int>(W(p)) - 70;
        row.checkWidth(W(p), inside);
        // Half of the spare width goes to the left, rounded down. The 600-pixel strip has none and
        // starts at 35; a 1-pixel strip with 121 pixels inside would start at 35 + 60 = 95.
        const int picture = 35 + (inside - row.pictureWidth) / 2;
        EXPECT_TRUE(Near(Pixel(p, picture, 35), kStrip)) << "the picture, centred inside the frame";
        // The opposite corner, which shows that the picture is neither scaled nor covered. For the
        // 1 x 1 strip it is the same pixel as the first.
        EXPECT_TRUE(Near(Pixel(p, picture + row.pictureWidth - 1, 35 + row.pictureHeight - 1), kStrip));

        // The title takes the last 15 rows of the top border, y 20 to 34, and the link the first
        // 15 below the picture, y 235 to 249 for a height of 200. Both span the full inside width,
        // not just the picture's.
        const Rect bands[2] = {{35, 20, inside, 15}, {35, 35 + row.pictureHeight, inside, 15}};
        int changedOutside = 0;
        int white[2] = {0, 0};
        for (int y = 0; y < static_cast<int>(H(p)); ++y)
            for (int x = 0; x < static_cast<int>(W(p)); ++x) {
                int band = -1;
                // The bands cannot overlap, since at least one row of picture lies between them,
                // so the order of this search does not matter.
                for (int b = 0; b < 2; ++b)
                    if (x >= bands[b].X && x < bands[b].X + bands[b].Width && y >= bands[b].Y &&
                        y < bands[b].Y + bands[b].Height)
                        band = b;
                const ARGB c = Pixel(p, x, y);
                if (band == -1) {
                    // An exact comparison: a caption may not alter a border or picture pixel even
                    // by one shade.
                    if (c != Pixel(reference, x, y)) ++changedOutside;
                } else if (Near(c, 0xFFFFFFFF, 8) && x > bands[band].X + 1 && x < bands[band].X + inside - 2 &&
                           y > bands[band].Y + 1 && y < bands[band].Y + 13) {
                    // The limits leave out two pixels at the left, right, top and bottom, and of
                    // the 15 rows only the third to the thirteenth count. A band holding nothing
                    // but its frame would therefore give no count.
                    ++white[band];  // text, inside the box's white frame
                }
            }
        EXPECT_EQ(changedOutside, 0);
        for (int b = 0; b < 2; ++b) {
            // An empty link has nothing to draw, so its band is not required to hold text.
            if (b == 1 && row.link[0] == 0) continue;
            SCOPED_TRACE(b == 0 ? "title" : "link");
            EXPECT_GT(white[b], 20) << "the caption is drawn";
        }
        GdipDisposeImage(AsImage(p));
        GdipDisposeImage(AsImage(reference));
    }
}

// The caption's minimum: its one line at its size, no more than 160 pixels,
// with room on both sides; nothing for an empty caption.
TEST(CaptionMinimumWidth, ShortCaptionsWholeLongOnesAtMostTheCap) {
    Scratch scratch;
    const _TEXT_STYLE style = Style(11);
    const int shortOne = CaptionMinimumWidth(scratch.graphics, u"Monday", style, 11, 1);
    EXPECT_GT(shortOne, 30);
    EXPECT_LT(shortOne, 80);
    FITTED_TEXT fitted{};
    // A round trip: a box of exactly the returned width must hold the caption unshrunk. If the
    // minimum left out the side room that fitting takes away, the caption would come back smaller.
    FitStyledText(scratch.graphics, u"Monday", style, 11, 1, Rect{0, 0, shortOne, 15}, &fitted);
    EXPECT_EQ(fitted.fEmSize, 11) << "in its minimum the caption keeps its size";
    EXPECT_EQ(std::u16string(WideView(fitted.szText)), u"Monday");
    // The link's own line is longer than the cap, so the result is exactly the cap plus the room
    // on both sides.
    EXPECT_EQ(CaptionMinimumWidth(scratch.graphics, u"http://127.0.0.1:45401/strips/2026-12-22.html", style, 11, 1),
              CAPTION_MAX_MINIMUM_WIDTH + 2 * TEXT_SIDE_ROOM);
    EXPECT_EQ(CaptionMinimumWidth(scratch.graphics, u"http://127.0.0.1:45401/strips/2026-12-22.html", style, 22, 2),
              2 * (CAPTION_MAX_MINIMUM_WIDTH + 2 * TEXT_SIDE_ROOM))
        << "twice the pixels at two pixels a point";
    // Not even the side room is asked for, so a strip without a link is not widened on its
    // account.
    EXPECT_EQ(CaptionMinimumWidth(scratch.graphics, u"", style, 11, 1), 0);
}
