// Draws "Cat & Bird", the demo comic, and the small web site that offers it
// to the docklet both ways a profile can read strips:
//
//   zandelle_generate_demo <output folder> <base URL> <YYYY-MM-DD>
//
// <base URL> is where the folder will be served (http://127.0.0.1:PORT) and
// the date is "today": the caller passes it, so this program reads no clock
// and the same arguments give the same site. It writes
//
//   strips/cat-bird-<date>.gif|png   one strip a day, today and the nine
//                                    days before (odd days GIF, even PNG)
//   strips/<date>.html               a page per strip (the items' links)
//   dated/<yyyy>/catbird<yymmdd>.gif the same strips for a date-pattern
//                                    profile; a pattern names one extension,
//                                    so every one of them is a GIF
//   feed.xml                         RSS 2.0, newest first
//   index.html                       everything, for a browser
//
// Qt cannot write GIF, so giflib does (GIF89a, one frame, our own palette):
// the docklet has to decode both formats, as real comic sites serve both.

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QStringList>

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Builds a ten-day comic site from three arguments. main lists the days newest first as Day
// records, and DrawStrip paints each one from its date alone with DrawCat, DrawBird and
// DrawBubble. EncodeGif turns the picture into GIF bytes, and Write stores them beside the HTML
// pages and the feed, which are built from the same list. The Julian day number ties the two
// halves together: main and DrawStrip each take it modulo the episode count, so the titles in the
// pages match the drawings only while both formulas agree.
constexpr int kDays = 10;

// ------------------------------------------------------------------- GIF ---

// giflib's writer hands each block of bytes to this, for the buffer the
// caller passed EGifOpen.
int AppendToBuffer(GifFileType* gif, const GifByteType* bytes, int length) {
    // UserData holds the pointer given to EGifOpen, here EncodeGif's output array, which has to
    // outlive the GIF handle. Returning the full length tells giflib the block was taken; a
    // smaller count would count as a failed write.
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), length);
    return length;
}

// A GIF89a of one frame with a global table of 256 colours; empty when
// giflib refuses.
QByteArray EncodeGif(const QImage& source) {
    // In this format each pixel is one 32-bit QRgb, which is what makes the scan line casts below
    // valid. The top byte is masked off afterwards, so the colour keys are plain 0x00RRGGBB
    // values.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width(), h = image.height();

    // The palette: the 256 most frequent colours. The strips are flat
    // colours plus their antialiased edges, so nearly every pixel is in it
    // exactly and the rest take the nearest entry.
    std::unordered_map<QRgb, int> counts;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) ++counts[row[x] & 0xFFFFFF];
    }
    // Copied to a vector because a hash map has no order to rely on. Each colour occurs once here,
    // so count and then colour give one definite order.
    std::vector<std::pair<QRgb, int>> byCount(counts.begin(), counts.end());
    // Ties broken by colour, so the same picture gives the same bytes.
    std::sort(byCount.begin(), byCount.end(),
              [](const auto& a, const auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
    // At most 256 entries stay, so each position fits the 8-bit index. A picture with fewer
    // colours keeps its shorter list.
    byCount.resize(std::min<std::size_t>(byCount.size(), 256));
    std::unordered_map<QRgb, std::uint8_t> index;
    for (std::size_t i = 0; i < byCount.size(); ++i) index[byCount[i].first] = static_cast<std::uint8_t>(i);
    // Gives a colour's palette position. A colour outside the palette is compared with each entry
    // by squared RGB distance, and the answer is stored in index, so the search runs once per
    // distinct colour. The largest possible distance is 3 * 255 * 255 = 195075, far below the
    // starting 1 << 30, so the first entry is accepted at once. On equal distances the earlier,
    // more frequent colour stays.
    auto lookup = [&](QRgb c) {
        if (auto found = index.find(c); found != index.end()) return found->second;
        int best = 0, bestDistance = 1 << 30;
        for (std::size_t i = 0; i < byCount.size(); ++i) {
            const QRgb p = byCount[i].first;
            const int dr = qRed(p) - qRed(c), dg = qGreen(p) - qGreen(c), db = qBlue(p) - qBlue(c);
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) {
                bestDistance = d;
                best = static_cast<int>(i);
            }
        }
        return index[c] = static_cast<std::uint8_t>(best);
    };
    // One palette position per pixel, rows back to back with no padding, so row y begins at y * w;
    // the EGifPutLine loop depends on that.
    std::vector<std::uint8_t> pixels;
    pixels.reserve(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) pixels.push_back(lookup(row[x] & 0xFFFFFF));
    }

    // Zero-filled, so positions past the last used colour are black. The table keeps its full 256
    // entries because giflib accepts only powers of two as a colour count.
    GifColorType colours[256] = {};
    for (std::size_t i = 0; i < byCount.size(); ++i) {
        const QRgb c = byCount[i].first;
        colours[i] = {static_cast<GifByteType>(qRed(c)), static_cast<GifByteType>(qGreen(c)),
                      static_cast<GifByteType>(qBlue(c))};
    }
    ColorMapObject* map = GifMakeMapObject(256, colours);
    QByteArray out;
    int error = 0;
    GifFileType* gif = map != nullptr ? EGifOpen(&out, AppendToBuffer, &error) : nullptr;
    bool ok = gif != nullptr;
    if (ok) {
        // Has to come before the screen descriptor, since that call writes the file's signature
        // with the version in it.
        EGifSetGifVersion(gif, true);
        // 8 bits a channel, background 0; the image at 0,0 fills the screen,
        // with no table of its own, not interlaced.
        ok = EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < h; ++y)
            ok = EGifPutLine(gif, pixels.data() + static_cast<std::size_t>(y) * w, w) == GIF_OK;
        // Closing writes the trailer and releases the handle, so it is also needed after a failed
        // step. It stands left of the && for that reason: with ok first, a failure would skip the
        // call.
        ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    }
    GifFreeMapObject(map);
    if (!ok) {
        std::fprintf(stderr, "giflib could not write a GIF: %s\n", GifErrorString(error));
        // An empty array is the failure signal; main tests for it with isEmpty.
        return {};
    }
    return out;
}

// --------------------------------------------------------------- the strip --

struct Say {
    bool cat;  // who speaks: the cat, or the bird
    // UTF-8, decoded with QString::fromUtf8 when drawn. It is a bare pointer, so it must refer to
    // text that lives as long as the episode table, as string literals do.
    const char* text;
    bool sleepy = false;  // the cat says it with its eyes shut
};

// The number of panels sets how many DrawStrip lays out. Three of its four layouts widen one
// panel, and one of them writes to the second panel's weight, so an episode needs at least two
// panels; those in the table have three or four.
struct Episode {
    const char* title;
    bool night;
    std::vector<std::vector<Say>> panels;  // each panel's bubbles, in order
};

// Built on the first call and kept until the program ends, so the Episode pointers stored in Day
// stay valid. Adding or removing an entry changes the modulus and with it the episode that each
// date gets.
const std::vector<Episode>& Episodes() {
    // Inside an episode the braces nest as panel list, panel, bubble. Two bubbles in one panel are
    // stacked in the order written, as in the last panel of "Rain". A night episode also gets a
    // shooting star in its first panel, whatever its text says.
    static const std::vector<Episode> episodes = {
        {"The Early Bird", false,
         {{{false, "Good morning!"}},
          {{true, "It is five o'clock.", true}},
          {{false, "The early bird gets the worm!"}},
          {{true, "The late cat gets the sofa."}}}},
        {"Rain", false,
         {{{false, "Looks like rain."}},
          {{true, "I hate rain."}},
          {{false, "Free bath!"}, {true, "Exactly."}}}},
        {"The Diet", false,
         {{{true, "I'm on a diet."}},
          {{false, "Good for you!"}},
          {{true, "Only birds on the menu."}},
          {{false, "I'll be going, then."}}}},
        {"Encore", false,
         {{{false, "Tweet! Tweet!"}},
          {{true, "Not today, please."}},
          {{false, "Tweet?"}, {true, "...Fine. One more.", true}}}},
        {"Mondays", false,
         {{{true, "Is it Monday again?"}},
          {{false, "For you, every day is Monday."}},
          {{true, "That explains a lot."}}}},
        {"Flying Lessons", false,
         {{{true, "Teach me to fly."}},
          {{false, "Flap your paws!"}},
          {{true, "...", true}},
          {{false, "Maybe tomorrow."}}}},
        {"The Box", false,
         {{{true, "A box!"}},
          {{false, "It's empty."}},
          {{true, "Not any more."}}}},
        {"Big Plans", false,
         {{{false, "What are you doing?"}},
          {{true, "Planning a nap."}},
          {{false, "And after that?"}},
          {{true, "A second nap."}}}},
        {"Rivals", false,
         {{{true, "Do birds eat fish?"}},
          {{false, "Some do."}},
          {{true, "Then we are rivals!"}, {false, "I eat seeds."}}}},
        {"Wishes", true,
         {{{false, "A shooting star!"}},
          {{true, "I wish for tuna."}},
          {{false, "I wish for quiet."}},
          {{true, "Tuna it is."}}}},
    };
    return episodes;
}

// Takes 0xRRGGBB and adds full opacity: 0xf2a541 becomes 0xFFF2A541.
QColor Hex(int rgb) { return QColor(QRgb(0xFF000000u | static_cast<unsigned>(rgb))); }

// Page's style sheet repeats this colour as a literal of its own, so changing only one of them
// makes the pages' text differ from the drawings' lines.
const QColor kInk = Hex(0x22252b);

// Round joins keep sharp corners such as the ears and the beak from growing spikes beyond their
// points.
QPen Ink(double width) {
    QPen pen(kInk, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// The cat stands with its paws at `feet`; r is its head's radius.
void DrawCat(QPainter& p, QPointF feet, double r, bool facingRight, bool sleepy) {
    // Mirrors the figure: offsets multiplied by dir swap sides with the facing direction, while
    // paired parts use side and stay symmetrical.
    const double dir = facingRight ? 1 : -1;
    const double x = feet.x();
    // The head's centre is 2.15 r above the feet and the ear tips 1.25 r above that, 3.4 r in all.
    // DrawStrip uses the same 3.4 to aim the bubbles, so a change of proportions here has to be
    // carried over there.
    const QPointF head(x, feet.y() - 2.15 * r);
    const QColor fur = Hex(0xf2a541), light = Hex(0xfde2b0), pink = Hex(0xf49aa4);
    const double line = std::max(2.0, r * 0.07);

    QPainterPath tail;
    tail.moveTo(x - dir * 0.6 * r, feet.y() - 0.35 * r);
    tail.cubicTo(x - dir * 1.6 * r, feet.y() - 0.3 * r, x - dir * 1.5 * r, feet.y() - 1.5 * r,
                 x - dir * 1.15 * r, feet.y() - 1.7 * r);
    // The tail is an open curve, which a brush would fill as a solid shape. It is stroked twice:
    // first in ink, two line widths thicker, then in fur, which leaves one line width of ink on
    // either side as its outline.
    p.setBrush(Qt::NoBrush);
    p.setPen(Ink(r * 0.3 + 2 * line));
    p.drawPath(tail);
    QPen furPen(fur, r * 0.3);
    furPen.setCapStyle(Qt::RoundCap);
    p.setPen(furPen);
    p.drawPath(tail);

    // Parts are painted from back to front, with no other depth control. The body hides the root
    // of the tail, the paws go over the body, and the head drawn after the ears covers their lower
    // edges.
    p.setPen(Ink(line));
    p.setBrush(fur);
    p.drawEllipse(QPointF(x, feet.y() - 0.8 * r), 0.78 * r, 0.88 * r);
    p.setPen(Qt::NoPen);
    p.setBrush(light);
    p.drawEllipse(QPointF(x + dir * 0.08 * r, feet.y() - 0.7 * r), 0.45 * r, 0.6 * r);
    p.setPen(Ink(line));
    p.setBrush(fur);
    for (double side : {-1.0, 1.0}) p.drawEllipse(QPointF(x + side * 0.38 * r, feet.y() - 0.08 * r), 0.3 * r, 0.14 * r);

    for (double side : {-1.0, 1.0}) {
        const QPolygonF ear{head + QPointF(side * 0.88 * r, -0.35 * r), head + QPointF(side * 0.78 * r, -1.25 * r),
                            head + QPointF(side * 0.18 * r, -0.88 * r)};
        p.setPen(Ink(line));
        p.setBrush(fur);
        p.drawPolygon(ear);
        const QPolygonF inner{head + QPointF(side * 0.74 * r, -0.5 * r), head + QPointF(side * 0.7 * r, -1.02 * r),
                              head + QPointF(side * 0.36 * r, -0.8 * r)};
        p.setPen(Qt::NoPen);
        p.setBrush(pink);
        p.drawPolygon(inner);
    }
    p.setPen(Ink(line));
    p.setBrush(fur);
    p.drawEllipse(head, r, 0.92 * r);
    // Three stripes on the forehead.
    p.setPen(Ink(line));
    for (double dx : {-0.22, 0.0, 0.22})
        p.drawLine(head + QPointF(dx * r, -0.9 * r), head + QPointF(dx * r * 0.8, -0.62 * r));

    // Shifts eyes, nose, mouth and whiskers 0.12 r towards the facing side, which turns the face
    // without redrawing the head.
    const double look = dir * 0.12 * r;
    for (double side : {-1.0, 1.0}) {
        const QPointF eye = head + QPointF(side * 0.38 * r + look, -0.08 * r);
        if (sleepy) {
            p.setPen(Ink(line * 1.2));
            p.drawLine(eye - QPointF(0.16 * r, 0), eye + QPointF(0.16 * r, 0));
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(kInk);
            p.drawEllipse(eye, 0.13 * r, 0.2 * r);
            // The highlight's offset is not multiplied by dir, so the light stays on the same side
            // whichever way the cat faces.
            p.setBrush(Qt::white);
            p.drawEllipse(eye + QPointF(0.04 * r, -0.08 * r), 0.045 * r, 0.045 * r);
        }
    }
    const QPointF nose = head + QPointF(look, 0.22 * r);
    p.setPen(Qt::NoPen);
    p.setBrush(pink);
    p.drawPolygon(QPolygonF{nose + QPointF(-0.1 * r, -0.06 * r), nose + QPointF(0.1 * r, -0.06 * r),
                            nose + QPointF(0, 0.07 * r)});
    p.setPen(Ink(line));
    p.setBrush(Qt::NoBrush);
    QPainterPath mouth;
    mouth.moveTo(nose + QPointF(-0.2 * r, 0.14 * r));
    mouth.quadTo(nose + QPointF(-0.1 * r, 0.24 * r), nose + QPointF(0, 0.08 * r));
    mouth.quadTo(nose + QPointF(0.1 * r, 0.24 * r), nose + QPointF(0.2 * r, 0.14 * r));
    p.drawPath(mouth);
    p.setPen(Ink(line * 0.7));
    // Three whiskers a side. The dy values are scaled by 0.3 at the inner end and taken whole at
    // the outer one, so the starts lie within 0.072 r and the tips spread over 0.24 r like a fan.
    for (double side : {-1.0, 1.0})
        for (double dy : {-0.1, 0.02, 0.14})
            p.drawLine(head + QPointF(side * 0.42 * r + look, 0.2 * r + dy * 0.3 * r),
                       head + QPointF(side * 1.15 * r + look, 0.12 * r + dy * r));
}

// DrawStrip casts (day + i) % 3 to this type, so the values must stay 0 to 2 in this order; a
// fourth pose would also need a larger modulus there.
enum class Pose { Standing, Perched, Flying };

// The bird stands with its feet at `feet` (or hovers there); b is its
// body's radius.
void DrawBird(QPainter& p, QPointF feet, double b, bool facingRight, Pose pose) {
    const double dir = facingRight ? 1 : -1;
    const QColor feathers = Hex(0x4aa3df), belly = Hex(0xcdeafb), wing = Hex(0x2f7fb8), beak = Hex(0xf7b733);
    const double line = std::max(2.0, b * 0.09);
    // The head's top is 1.05 b + 0.95 b + 0.62 b = 2.62 b above the feet. DrawStrip aims bubbles
    // at 2.8 b, a little above it, so the two belong together.
    const QPointF body(feet.x(), feet.y() - 1.05 * b);
    const QPointF head = body + QPointF(dir * 0.75 * b, -0.95 * b);

    // The legs are drawn before the body because the hips lie inside its ellipse, which then
    // covers their upper ends. In flight the feet point is just a reference height and no legs are
    // drawn.
    if (pose != Pose::Flying) {
        p.setPen(Ink(line));
        for (double side : {-0.3, 0.25}) {
            const QPointF hip = body + QPointF(side * b, 0.7 * b);
            const QPointF toe(hip.x(), feet.y());
            p.drawLine(hip, toe);
            p.drawLine(toe, toe + QPointF(dir * 0.28 * b, 0));
        }
    }
    p.setPen(Ink(line));
    p.setBrush(wing);
    p.drawPolygon(QPolygonF{body + QPointF(-dir * 0.8 * b, -0.1 * b), body + QPointF(-dir * 1.7 * b, -0.5 * b),
                            body + QPointF(-dir * 1.6 * b, 0.15 * b)});
    p.setBrush(feathers);
    p.drawEllipse(body, 1.1 * b, 0.9 * b);
    p.setPen(Qt::NoPen);
    p.setBrush(belly);
    p.drawEllipse(body + QPointF(dir * 0.3 * b, 0.25 * b), 0.6 * b, 0.5 * b);
    p.setPen(Ink(line));
    p.setBrush(feathers);
    p.drawEllipse(head, 0.62 * b, 0.62 * b);
    const QPointF tip = head + QPointF(dir * 1.1 * b, 0.1 * b);
    p.setBrush(beak);
    p.drawPolygon(QPolygonF{head + QPointF(dir * 0.5 * b, -0.16 * b), tip, head + QPointF(dir * 0.5 * b, 0.22 * b)});
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    const QPointF eye = head + QPointF(dir * 0.22 * b, -0.12 * b);
    p.drawEllipse(eye, 0.12 * b, 0.14 * b);
    p.setBrush(Qt::white);
    p.drawEllipse(eye + QPointF(0.04 * b, -0.05 * b), 0.04 * b, 0.04 * b);

    // The wing on the near side: folded, or raised in flight.
    p.setPen(Ink(line));
    p.setBrush(wing);
    // Two curves, out along one edge and back along the other. The raised wing ends away from its
    // start and needs closing; the folded one returns to its starting point by itself.
    QPainterPath near;
    if (pose == Pose::Flying) {
        near.moveTo(body + QPointF(dir * 0.2 * b, -0.45 * b));
        near.cubicTo(body + QPointF(-dir * 0.2 * b, -1.5 * b), body + QPointF(-dir * 1.0 * b, -1.9 * b),
                     body + QPointF(-dir * 1.5 * b, -1.6 * b));
        near.cubicTo(body + QPointF(-dir * 1.2 * b, -1.1 * b), body + QPointF(-dir * 0.9 * b, -0.5 * b),
                     body + QPointF(-dir * 0.6 * b, -0.35 * b));
        near.closeSubpath();
    } else {
        near.moveTo(body + QPointF(dir * 0.3 * b, -0.3 * b));
        near.cubicTo(body + QPointF(-dir * 0.4 * b, -0.55 * b), body + QPointF(-dir * 1.2 * b, -0.2 * b),
                     body + QPointF(-dir * 1.25 * b, 0.2 * b));
        near.cubicTo(body + QPointF(-dir * 0.6 * b, 0.35 * b), body + QPointF(dir * 0.1 * b, 0.1 * b),
                     body + QPointF(dir * 0.3 * b, -0.3 * b));
    }
    p.drawPath(near);
}

// Where a speaker's bubble points: just above the head.
struct Actor {
    QPointF mouth;
    double top;  // the highest point of the figure
};

// nextTop is read and then advanced: the bubble starts there, and afterwards it points below the
// bubble plus a gap. The caller sets it once a panel and calls in speaking order, so later bubbles
// land underneath earlier ones.
void DrawBubble(QPainter& p, const QRectF& panel, double& nextTop, const Say& say, const Actor& speaker,
                const QFont& font) {
    const QFontMetricsF metrics(font);
    const double pad = font.pixelSize() * 0.55;
    // Text wraps so that the box takes about 82% of the panel. The clamp below needs the box to be
    // at least 12 pixels narrower than the panel, or its lower bound would exceed the upper one; a
    // single word too long to wrap counts against that too.
    const double maxWidth = panel.width() * 0.82 - 2 * pad;
    QRectF text = metrics.boundingRect(QRectF(0, 0, maxWidth, 1000), Qt::AlignCenter | Qt::TextWordWrap,
                                       QString::fromUtf8(say.text));
    QRectF box(0, 0, text.width() + 2 * pad, text.height() + 1.4 * pad);
    const double cx = std::clamp(speaker.mouth.x(), panel.left() + box.width() / 2 + 6,
                                 panel.right() - box.width() / 2 - 6);
    box.moveCenter(QPointF(cx, nextTop + box.height() / 2));
    nextTop = box.bottom() + pad * 0.8;

    // The tail runs two thirds of the way to the speaker, and never starts
    // outside the bubble.
    const QPointF root(std::clamp(speaker.mouth.x(), box.left() + box.height() * 0.6, box.right() - box.height() * 0.6),
                       box.bottom() - 2);
    // The tail stops short of the speaker, at 0.65 of the distance. With the root at height 100
    // and the target at 200 it ends at 165.
    const QPointF end = root + (speaker.mouth - root) * 0.65;
    const double spread = std::min(box.width() * 0.12, font.pixelSize() * 0.6);
    QPainterPath shape;
    shape.addRoundedRect(box, std::min(box.height() / 2, pad * 1.6), std::min(box.height() / 2, pad * 1.6));
    QPainterPath tail;
    tail.moveTo(root - QPointF(spread, 0));
    tail.lineTo(end);
    tail.lineTo(root + QPointF(spread, 0));
    tail.closeSubpath();
    // Bubble and tail become one outline; stroked apart, the bubble's edge would cut across the
    // mouth of the tail. The root lies 2 pixels inside the box so that the shapes overlap.
    shape = shape.united(tail);
    p.setPen(Ink(std::max(2.0, font.pixelSize() * 0.11)));
    p.setBrush(Qt::white);
    p.drawPath(shape);
    p.setPen(kInk);
    p.setFont(font);
    text.moveCenter(box.center());
    // The measured rectangle fits the text exactly, so a rounding difference while drawing could
    // push a word onto another line. Two pixels of slack on each side prevent that.
    p.drawText(text.adjusted(-2, 0, 2, 0), Qt::AlignCenter | Qt::TextWordWrap, QString::fromUtf8(say.text));
}

// Picked by (day + i) % 7, so the panels of one strip, four at most, have different skies, and
// each day starts one colour further on. Night episodes ignore the list.
const int kSkies[] = {0xbfe6ff, 0xffe9b8, 0xd9f2c7, 0xf9d3e2, 0xe2dcff, 0xfff4c4, 0xc8f0ec};

// One day's strip. The date picks the episode and, apart from it, the
// layout: panel widths, who stands where, how the bird waits, the colours.
QImage DrawStrip(const QDate& date, QSize size) {
    // Grows by one a day without a jump at month or year ends, so the choices below cycle evenly.
    // Take day 2460001: episode 1 ("Rain"), layout 0 with equal panels, the cat on the left, and
    // the bird perched in the first panel, flying in the second and standing in the third.
    const qint64 day = date.toJulianDay();
    const Episode& episode = Episodes()[static_cast<std::size_t>(day % static_cast<qint64>(Episodes().size()))];
    const int layout = static_cast<int>((day / 3) % 4);
    const bool catOnLeft = (day / 2) % 2 == 0;

    QImage image(size, QImage::Format_RGB32);
    // A new QImage holds undefined pixels. This also supplies the white of the margins and gaps,
    // which nothing paints later.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const int n = static_cast<int>(episode.panels.size());
    // Relative widths, divided by their total further down. A 900 x 300 strip with three panels
    // has 900 - 21 - 18 = 861 pixels to share; with weights 1, 1.45 and 1 the middle panel gets
    // about 362 and the others about 250 each.
    std::vector<double> weights(static_cast<std::size_t>(n), 1.0);
    if (layout == 1) weights[1] = 1.45;                              // a wide middle panel
    if (layout == 2) weights[0] = 1.35;                              // a wide opening panel
    if (layout == 3) weights[static_cast<std::size_t>(n - 1)] = 1.4;  // a wide punch line
    double total = 0;
    for (double w : weights) total += w;

    const double margin = size.height() * 0.035, gap = size.height() * 0.03;
    const double panelHeight = size.height() - 2 * margin;
    const double usable = size.width() - 2 * margin - (n - 1) * gap;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // Sized in pixels and not points, so the result does not depend on a screen's resolution. A
    // 300 pixel strip has panels 279 high and text of 19 pixels.
    font.setPixelSize(static_cast<int>(std::lround(panelHeight * 0.068)));

    double left = margin;
    for (int i = 0; i < n; ++i) {
        const QRectF panel(left, margin, usable * weights[static_cast<std::size_t>(i)] / total, panelHeight);
        left = panel.right() + gap;
        p.save();
        p.setClipRect(panel);

        const int sky = kSkies[(day + i) % static_cast<qint64>(std::size(kSkies))];
        p.fillRect(panel, episode.night ? Hex(0x1f2a55) : Hex(sky));
        const double groundY = panel.bottom() - panelHeight * 0.11;
        if (episode.night) {
            p.setPen(Qt::NoPen);
            p.setBrush(Hex(0xfff3b0));
            // Scattered by fixed steps whose fractions are kept, not by random numbers, so a date
            // gives the same sky each run. In the first panel star 3 lies at 0.13 + 1.131 = 1.261,
            // kept as 0.261 of the width. The heights stay between 0.06 and 0.56 of the panel,
            // above the ground.
            for (int s = 0; s < 9; ++s) {
                const double sx = panel.left() + panel.width() * std::fmod(0.13 + s * 0.377 + i * 0.21, 1.0);
                const double sy = panel.top() + panelHeight * (0.06 + 0.5 * std::fmod(s * 0.61 + i * 0.3, 1.0));
                p.drawEllipse(QPointF(sx, sy), panelHeight * 0.008, panelHeight * 0.008);
            }
            p.drawEllipse(QPointF(panel.right() - panelHeight * 0.12, panel.top() + panelHeight * 0.12),
                          panelHeight * 0.05, panelHeight * 0.05);
            if (i == 0) {
                // The shooting star the bird has seen.
                const QPointF star(panel.left() + panel.width() * 0.7, panel.top() + panelHeight * 0.42);
                QPen trail(Hex(0xfff3b0), panelHeight * 0.012);
                trail.setCapStyle(Qt::RoundCap);
                p.setPen(trail);
                p.drawLine(star, star - QPointF(panel.width() * 0.25, panelHeight * 0.1));
                p.setPen(Qt::NoPen);
                p.drawEllipse(star, panelHeight * 0.02, panelHeight * 0.02);
            }
        } else if ((day + i) % 3 == 0) {
            // A cloud.
            p.setPen(Qt::NoPen);
            // This branch has the same condition as the standing pose below, so clouds share a
            // panel only with a bird on the ground. A flying bird's head would reach about 0.41 of
            // the panel's height, into the cloud at 0.46.
            p.setBrush(Qt::white);
            const QPointF c(panel.left() + panel.width() * 0.78, panel.top() + panelHeight * 0.46);
            for (auto [dx, dy, rr] : {std::tuple{0.0, 0.0, 0.07}, {0.07, 0.02, 0.05}, {-0.07, 0.02, 0.05}})
                p.drawEllipse(c + QPointF(dx * panelHeight, dy * panelHeight), rr * panelHeight, rr * panelHeight);
        }
        p.setPen(Ink(2));
        p.setBrush(episode.night ? Hex(0x3d6b4a) : Hex(0x8cc978));
        // Reaches 5 pixels past the panel on three sides, so the clip hides those outlines and
        // only the horizon line shows.
        p.drawRect(QRectF(panel.left() - 5, groundY, panel.width() + 10, panel.bottom() - groundY + 5));

        // Who stands where.
        const double catR = panelHeight * 0.12, birdB = panelHeight * 0.07;
        // In the last panel both move over a little for the title tag.
        const double room = i == n - 1 ? 0.86 : 1.0;
        // The mirrored fractions put cat and bird on opposite sides, and the facing flags passed
        // later turn them towards each other. In the last panel a cat at 0.7 moves to 0.7 * 0.86 =
        // 0.602 of the width.
        const double catX = panel.left() + panel.width() * room * (catOnLeft ? 0.3 : 0.7);
        const double birdX = panel.left() + panel.width() * room * (catOnLeft ? 0.74 : 0.26);
        const Pose pose = static_cast<Pose>((day + i) % 3);
        double birdFeetY = groundY;
        if (pose == Pose::Perched) birdFeetY = groundY - panelHeight * 0.2;
        if (pose == Pose::Flying) birdFeetY = groundY - panelHeight * 0.28;
        if (pose == Pose::Perched) {
            // A fence post to sit on.
            p.setPen(Ink(2));
            p.setBrush(Hex(0xb07a4a));
            p.drawRect(QRectF(birdX - birdB * 0.7, birdFeetY, birdB * 1.4, groundY - birdFeetY + 4));
        }
        // The cat is drawn once a panel, so one sleepy line of its own shuts its eyes for all the
        // bubbles there.
        bool sleepy = false;
        for (const Say& say : episode.panels[static_cast<std::size_t>(i)]) sleepy = sleepy || (say.cat && say.sleepy);
        DrawCat(p, QPointF(catX, groundY + catR * 0.05), catR, catOnLeft, sleepy);
        DrawBird(p, QPointF(birdX, birdFeetY), birdB, !catOnLeft, pose);
        const Actor cat{QPointF(catX, groundY - 3.4 * catR), groundY - 3.4 * catR};
        const Actor bird{QPointF(birdX, birdFeetY - 2.8 * birdB), birdFeetY - 2.8 * birdB};

        // Starts afresh in each panel. The bubbles come after both figures so that they lie on top
        // of them.
        double nextTop = panel.top() + panelHeight * 0.04;
        for (const Say& say : episode.panels[static_cast<std::size_t>(i)])
            DrawBubble(p, panel, nextTop, say, say.cat ? cat : bird, font);

        if (i == n - 1) {
            // The title and the date, in the last panel's lower corner: two
            // short lines, so the tag fits the narrow panels too.
            QFont small(font);
            small.setPixelSize(std::max(9, static_cast<int>(std::lround(panelHeight * 0.045))));
            const QString title = QStringLiteral("CAT & BIRD"), when = date.toString(Qt::ISODate);
            const QFontMetricsF metrics(small);
            const double lineHeight = metrics.height();
            QRectF tag(0, 0, std::max(metrics.horizontalAdvance(title), metrics.horizontalAdvance(when)) +
                                 small.pixelSize(),
                       2 * lineHeight + small.pixelSize() * 0.5);
            tag.moveBottomRight(panel.bottomRight() - QPointF(small.pixelSize() * 0.4, small.pixelSize() * 0.3));
            p.setPen(Ink(1.5));
            p.setBrush(Hex(0xfffdf3));
            p.drawRoundedRect(tag, 4, 4);
            p.setFont(small);
            p.setPen(kInk);
            // The tag is two lines high plus half the font size; taking a quarter off the top and
            // bottom leaves exactly the two line heights used below.
            const QRectF inner = tag.adjusted(0, small.pixelSize() * 0.25, 0, -small.pixelSize() * 0.25);
            p.drawText(QRectF(inner.left(), inner.top(), inner.width(), lineHeight), Qt::AlignCenter, title);
            p.drawText(QRectF(inner.left(), inner.top() + lineHeight, inner.width(), lineHeight), Qt::AlignCenter,
                       when);
        }
        // Lifts the clip before the frame is drawn. The frame's pen is centred on the panel's
        // edge, so under the clip its outer half would be lost.
        p.restore();
        p.setPen(Ink(std::max(2.0, size.height() * 0.01)));
        p.setBrush(Qt::NoBrush);
        p.drawRect(panel);
    }
    return image;
}

// ---------------------------------------------------------------- the site --

struct Day {
    QDate date;
    QString iso;        // 2026-12-22
    QString imageName;  // cat-bird-2026-12-22.gif
    QString datedPath;  // dated/2026/catbird261222.gif
    QSize size;
    // Not owned: points into the table held by Episodes(), which lasts as long as the program.
    const Episode* episode;
};

// Replaces an existing file and reports a failure by name. It makes no folders, so main creates
// them before calling.
bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// For plain text going into HTML or XML, attributes in double quotes included. Text that is
// already markup must not pass through again, or its &amp; turns into &amp;amp;.
QString Esc(const QString& s) { return s.toHtmlEscaped(); }

// RFC 822, in English whatever the locale.
QString PubDate(const QDate& d) {
    static const char* const kWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Qt counts weekdays from Monday = 1 and months from 1, hence the - 1 on both. 2026-12-22
    // gives "Tue, 22 Dec 2026 07:00:00 +0000".
    return QStringLiteral("%1, %2 %3 %4 07:00:00 +0000")
        .arg(QLatin1String(kWeekdays[d.dayOfWeek() - 1]))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(kMonths[d.month() - 1]))
        .arg(d.year());
}

QString ItemTitle(const Day& day) {
    // The first 11 characters are the weekday, day and month, as in "Tue, 22 Dec". The cut relies
    // on PubDate padding the day to two digits.
    return QStringLiteral("%1: %2").arg(PubDate(day.date).left(11), QString::fromUtf8(day.episode->title));
}

QString Page(const QString& title, const QString& body) {
    // The title is escaped here, while the body is inserted as it is and must already be HTML.
    // Both go in through one arg call, so a percent marker inside either is not replaced in turn.
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>%1</title>\n"
               "<style>body{font-family:sans-serif;margin:2em;background:#fbf8f0;color:#22252b}"
               "img{max-width:100%;border:1px solid #ccc}td,th{padding:.2em .8em;text-align:left}</style>"
               "</head>\n<body>\n%2</body></html>\n")
        .arg(Esc(title), body);
}

// The image tag as comic feeds carry it: HTML inside the description, on
// odd items escaped as text, on even ones in a CDATA section, the address
// always with a query string after the file name.
QString Description(const Day& day, const QString& base, int k) {
    const QString image = QStringLiteral("%1/strips/%2?w=%3").arg(base, day.imageName).arg(day.size.width());
    const QString alt = QStringLiteral("Cat and Bird, %1").arg(day.iso);
    if (k % 2 == 1) {
        const QString html = QStringLiteral("<p><a href=\"%1/strips/%2.html\"><img src=\"%3\" alt=\"%4\"></a></p>")
                                 .arg(base, day.iso, image, alt);
        // Feed inserts the description unescaped, so this is the step that makes the markup valid
        // XML text; a feed reader's parser turns it back into HTML.
        return Esc(html);
    }
    // An XML parser leaves CDATA untouched, so &amp; reaches the HTML reader as written and
    // becomes & only there: the address ends in ?w=900&h=300 for an ordinary strip.
    return QStringLiteral("<![CDATA[<p><img src=\"%1&amp;h=%2\" alt=\"%3\" /></p><p>%4</p>]]>")
        .arg(image)
        .arg(day.size.height())
        .arg(alt, Esc(QString::fromUtf8(day.episode->title)));
}

QByteArray Feed(const std::vector<Day>& days, const QString& base) {
    QString xml = QStringLiteral(
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\">\n<channel>\n"
                      "<title>Cat &amp; Bird</title>\n<link>%1/index.html</link>\n"
                      "<description>A cat, a bird, and a strip a day.</description>\n<language>en</language>\n")
                      .arg(base);
    for (std::size_t k = 0; k < days.size(); ++k) {
        const Day& day = days[k];
        // The guid is built from the date alone, so an item keeps its identity when the site is
        // generated for another base URL. The title is escaped here, while Description hands over
        // text that is ready for XML.
        xml += QStringLiteral(
                   "<item>\n<title>%1</title>\n<link>%2/strips/%3.html</link>\n"
                   "<guid isPermaLink=\"false\">cat-bird-%3</guid>\n<pubDate>%4</pubDate>\n"
                   "<description>%5</description>\n</item>\n")
                   .arg(Esc(ItemTitle(day)), base, day.iso, PubDate(day.date),
                        Description(day, base, static_cast<int>(k)));
    }
    xml += QStringLiteral("</channel>\n</rss>\n");
    return xml.toUtf8();
}

QByteArray StripPage(const std::vector<Day>& days, std::size_t k) {
    const Day& day = days[k];
    QString nav;
    // The list runs from newest to oldest, so k + 1 is the day before and k - 1 the day after. The
    // oldest page gets no left link and the newest no right one.
    if (k + 1 < days.size()) nav += QStringLiteral("<a href=\"%1.html\">&larr; %1</a> ").arg(days[k + 1].iso);
    nav += QStringLiteral("<a href=\"../index.html\">all strips</a>");
    if (k > 0) nav += QStringLiteral(" <a href=\"%1.html\">%1 &rarr;</a>").arg(days[k - 1].iso);
    const QString body = QStringLiteral("<h1>Cat &amp; Bird: %1</h1>\n<p>%2</p>\n<p><img src=\"%3\" alt=\"%1\"></p>\n"
                                        "<p>%4</p>\n")
                             .arg(Esc(QString::fromUtf8(day.episode->title)), day.iso, day.imageName, nav);
    return Page(QStringLiteral("Cat & Bird, %1").arg(day.iso), body).toUtf8();
}

QByteArray Index(const std::vector<Day>& days) {
    // Links are relative to the site's root, where index.html lies, so the page does not need the
    // base URL.
    QString rows;
    for (const Day& day : days)
        rows += QStringLiteral(
                    "<tr><td>%1</td><td><a href=\"strips/%1.html\">%2</a></td>"
                    "<td><a href=\"strips/%3\">%3</a> (%4&times;%5)</td><td><a href=\"%6\">%6</a></td></tr>\n")
                    .arg(day.iso, Esc(QString::fromUtf8(day.episode->title)), day.imageName)
                    .arg(day.size.width())
                    .arg(day.size.height())
                    .arg(day.datedPath);
    const QString body = QStringLiteral(
                             "<h1>Cat &amp; Bird</h1>\n<p>The demo comic of the Zandelle Docklet: "
                             "<a href=\"feed.xml\">the RSS feed</a>, and the same strips under dated names "
                             "in <a href=\"dated/\">dated/</a>.</p>\n"
                             "<table>\n<tr><th>date</th><th>episode</th><th>strip</th><th>dated copy</th></tr>\n"
                             "%1</table>\n")
                             .arg(rows);
    // The title is passed with a bare ampersand because Page escapes it; the heading inside the
    // body has to spell out &amp; itself.
    return Page(QStringLiteral("Cat & Bird"), body).toUtf8();
}

}  // namespace

int main(int argc, char** argv) {
    // Set before the application object exists, since its constructor picks the platform plugin.
    // Offscreen allows text to be drawn on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: %s <output folder> <base URL> <YYYY-MM-DD>\n", argv[0]);
        return 2;
    }
    const QString out = args[1];
    // Trailing slashes are cut because the feed joins the base with "/strips/" and "/index.html",
    // which would otherwise give double slashes.
    QString base = args[2];
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    // Gives an invalid date both for malformed text and for a day that does not exist, such as
    // 2026-02-30.
    const QDate today = QDate::fromString(args[3], Qt::ISODate);
    if (!today.isValid()) {
        std::fprintf(stderr, "not a date (YYYY-MM-DD): %s\n", qPrintable(args[3]));
        return 2;
    }

    std::vector<Day> days;
    for (int k = 0; k < kDays; ++k) {
        Day day;
        day.date = today.addDays(-k);
        day.iso = day.date.toString(Qt::ISODate);
        // The parity of the day of the month, not of k: after a 31st the 1st is odd again, so two
        // GIF days can follow each other.
        const bool gif = day.date.day() % 2 == 1;
        day.imageName = QStringLiteral("cat-bird-%1.%2").arg(day.iso, gif ? "gif" : "png");
        day.datedPath = QStringLiteral("dated/%1/catbird%2.gif").arg(day.date.year()).arg(day.date.toString("yyMMdd"));
        // Yesterday's is the big one, wider than many screens: the strip
        // window shows it at its own size, kept on the screen by its left edge.
        day.size = k == 1 ? QSize(1400, 420) : QSize(900, 300);
        // Must stay the same formula as in DrawStrip, which looks the episode up again from the
        // date.
        day.episode = &Episodes()[static_cast<std::size_t>(day.date.toJulianDay() %
                                                           static_cast<qint64>(Episodes().size()))];
        days.push_back(day);
    }

    const QDir root(out);
    // Creates the output folder too where it is missing, and succeeds when the folders are already
    // there.
    if (!QDir().mkpath(root.filePath("strips"))) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(root.filePath("strips")));
        return 1;
    }
    // Collects failures without stopping. In the lines below the call stands left of && ok, so the
    // remaining files are still attempted after one has failed.
    bool ok = true;
    for (std::size_t k = 0; k < days.size(); ++k) {
        const Day& day = days[k];
        const QImage strip = DrawStrip(day.date, day.size);
        // Encoded on PNG days as well, because the dated copy is a GIF for each day. On GIF days
        // both files get the same bytes.
        const QByteArray gif = EncodeGif(strip);
        ok = !gif.isEmpty() && ok;
        if (day.imageName.endsWith(QLatin1String(".gif"))) {
            ok = Write(root.filePath("strips/" + day.imageName), gif) && ok;
        } else if (!strip.save(root.filePath("strips/" + day.imageName), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(root.filePath("strips/" + day.imageName)));
            ok = false;
        }
        // Done for each day because the ten days can span two years: from 2026-01-05 they reach
        // back to 2025-12-27 and need two year folders.
        QDir().mkpath(QFileInfo(root.filePath(day.datedPath)).path());
        ok = Write(root.filePath(day.datedPath), gif) && ok;
        ok = Write(root.filePath("strips/" + day.iso + ".html"), StripPage(days, k)) && ok;
    }
    ok = Write(root.filePath("feed.xml"), Feed(days, base)) && ok;
    ok = Write(root.filePath("index.html"), Index(days)) && ok;
    if (ok) std::printf("%d strips, feed.xml and index.html written to %s\n", kDays, qPrintable(out));
    // 1 means that something could not be made or written; wrong arguments have already returned
    // 2.
    return ok ? 0 : 1;
}
