// Draws the docklet's images: the dock icon, the menu icon, the not-found
// picture, the frame skins and the About picture.
//
//   zandelle_generate_images <icons folder> <about folder> [--preview <folder>]
//
// Everything is drawn here from shapes; nothing is read from disk, and the
// same program writes the same bytes on every run (no clock, no random
// seeds). The frame skins are computed pixel by pixel from one profile per
// skin, so corners and borders share the same cross-section exactly.
// --preview also writes, to a folder of your choice (not the source tree),
// the frames assembled around a dummy strip and the icons at the sizes the
// dock shows them, for checking by eye.

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------- helpers ---

QImage Canvas(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

bool Save(const QImage& img, const QString& path) {
    QImageWriter writer(path, "png");
    // Fixed, so the bytes only change when the drawing does: the PNG
    // writer's quality 0 is zlib's strongest compression.
    writer.setQuality(0);
    QImage out = img.convertToFormat(QImage::Format_ARGB32);
    out.setDotsPerMeterX(3780);
    out.setDotsPerMeterY(3780);
    if (!writer.write(out)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

QColor Rgba(int rgb, double alpha = 1.0) {
    QColor c(QRgb(0xFF000000u | static_cast<unsigned>(rgb)));
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

QPen Outline(double width, int rgb = 0x1d1f24) {
    QPen pen(Rgba(rgb), width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// Three box passes each way: close to a Gaussian of the given radius.
void BoxBlur(std::vector<float>& a, int w, int h, int r) {
    if (r <= 0) return;
    std::vector<float> tmp(a.size());
    auto pass = [&](bool horizontal) {
        const int lines = horizontal ? h : w;
        const int len = horizontal ? w : h;
        for (int line = 0; line < lines; ++line) {
            auto at = [&](int i) -> float& {
                return horizontal ? a[static_cast<size_t>(line) * w + i] : a[static_cast<size_t>(i) * w + line];
            };
            auto out = [&](int i) -> float& {
                return horizontal ? tmp[static_cast<size_t>(line) * w + i] : tmp[static_cast<size_t>(i) * w + line];
            };
            double sum = 0;
            for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < len) ? at(i) : 0.0f;
            for (int i = 0; i < len; ++i) {
                out(i) = static_cast<float>(sum / (2 * r + 1));
                const int add = i + r + 1, drop = i - r;
                if (add < len) sum += at(add);
                if (drop >= 0) sum -= at(drop);
            }
        }
        a.swap(tmp);
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

// A soft shadow of a shape's alpha, in the given colour and opacity.
QImage SoftShadow(const QImage& shape, double radius, QColor color, double opacity) {
    const int w = shape.width(), h = shape.height();
    std::vector<float> a(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) a[static_cast<size_t>(y) * w + x] = qAlpha(shape.pixel(x, y)) / 255.0f;
    // Three passes of radius r spread like a Gaussian of sigma ~ r.
    BoxBlur(a, w, h, std::max(1, static_cast<int>(std::lround(radius / 1.7))));
    QImage out = Canvas(w, h);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double al = std::clamp(a[static_cast<size_t>(y) * w + x] * opacity, 0.0, 1.0);
            const int A = static_cast<int>(std::lround(al * 255));
            row[x] = qRgba(color.red() * A / 255, color.green() * A / 255, color.blue() * A / 255, A);
        }
    }
    return out;
}

// ------------------------------------------------------------ comic sheet ---
// The motif of the dock icon and the About picture: a tilted sheet of paper
// with three comic panels and a speech bubble, drawn on a 256-unit square.

QPainterPath Star(QPointF c, double outer, double inner, int points, double turn) {
    QPainterPath path;
    for (int i = 0; i < 2 * points; ++i) {
        const double a = turn + i * kPi / points;
        const double r = (i % 2 == 0) ? outer : inner;
        const QPointF p(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

QPainterPath RoundedRect(const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// The sheet's frame: centre and tilt in the 256-unit square.
QTransform SheetTransform() {
    QTransform t;
    t.translate(126, 122);
    t.rotate(-6);
    return t;
}

QTransform BackSheetTransform() {
    QTransform t;
    t.translate(134, 130);
    t.rotate(5);
    return t;
}

const QRectF kSheet(-90, -96, 180, 192);

// Panels, in the sheet's coordinates.
const QRectF kPanelLeft(-78, -84, 74, 78);
const QRectF kPanelRight(4, -84, 74, 78);
const QRectF kPanelWide(-78, 2, 156, 82);

QPainterPath SpeechBubble(QPointF c, double rx, double ry, QPointF tip) {
    QPainterPath ellipse;
    ellipse.addEllipse(c, rx, ry);
    // The tail: a curved wedge from under the bubble to the tip.
    const QPointF a(c.x() - rx * 0.45, c.y() + ry * 0.55);
    const QPointF b(c.x() - rx * 0.05, c.y() + ry * 0.85);
    QPainterPath tail;
    tail.moveTo(a);
    tail.quadTo(QPointF((a.x() + tip.x()) / 2, (a.y() + tip.y()) / 2 - 2), tip);
    tail.quadTo(QPointF((b.x() + tip.x()) / 2 + 4, (b.y() + tip.y()) / 2), b);
    tail.closeSubpath();
    return ellipse.united(tail).simplified();
}

void PaintPanelLeft(QPainter& p) {
    const QRectF r = kPanelLeft;
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, Rgba(0x7cc8f2));
    sky.setColorAt(1, Rgba(0xb8e4fb));
    p.fillRect(r, sky);

    // A round, cheerful face over a red shirt.
    const QPointF head(r.center().x(), r.top() + 38);
    QPainterPath shirt;
    shirt.addEllipse(QPointF(head.x(), r.bottom() + 8), 30, 24);
    p.setPen(Outline(4));
    p.setBrush(Rgba(0xe8453c));
    p.drawPath(shirt);

    QRadialGradient skin(head - QPointF(7, 8), 30);
    skin.setColorAt(0, Rgba(0xffe58a));
    skin.setColorAt(1, Rgba(0xf7c23e));
    p.setBrush(skin);
    p.drawEllipse(head, 22, 22);

    // A tuft of hair.
    QPainterPath tuft;
    tuft.moveTo(head + QPointF(-4, -21));
    tuft.cubicTo(head + QPointF(-6, -32), head + QPointF(6, -34), head + QPointF(3, -26));
    p.setBrush(Qt::NoBrush);
    p.setPen(Outline(3.5));
    p.drawPath(tuft);

    p.setPen(Qt::NoPen);
    p.setBrush(Rgba(0x1d1f24));
    p.drawEllipse(head + QPointF(-8, -4), 3.2, 4.2);
    p.drawEllipse(head + QPointF(8, -4), 3.2, 4.2);
    p.setBrush(Rgba(0xf08a7e, 0.8));
    p.drawEllipse(head + QPointF(-14, 6), 4, 2.6);
    p.drawEllipse(head + QPointF(14, 6), 4, 2.6);

    QPainterPath smile;
    smile.moveTo(head + QPointF(-9, 6));
    smile.quadTo(head + QPointF(0, 16), head + QPointF(9, 6));
    p.setBrush(Qt::NoBrush);
    p.setPen(Outline(3.2));
    p.drawPath(smile);
}

void PaintPanelRight(QPainter& p) {
    const QRectF r = kPanelRight;
    QLinearGradient warm(r.topLeft(), r.bottomRight());
    warm.setColorAt(0, Rgba(0xffc36e));
    warm.setColorAt(1, Rgba(0xff9a52));
    p.fillRect(r, warm);

    // Printed-dot shading, heavier towards the lower right.
    p.setPen(Qt::NoPen);
    p.setBrush(Rgba(0xe8702e, 0.55));
    for (int j = 0; j < 12; ++j)
        for (int i = 0; i < 12; ++i) {
            const double x = r.left() + 3 + i * 7 + (j % 2) * 3.5;
            const double y = r.top() + 3 + j * 7;
            const double t = ((x - r.left()) / r.width() + (y - r.top()) / r.height()) / 2;
            const double rad = 0.4 + 2.2 * t * t;
            p.drawEllipse(QPointF(x, y), rad, rad);
        }

    const QPointF c(r.center().x() + 2, r.top() + 30);
    const QPainterPath bubble = SpeechBubble(c, 29, 21, QPointF(r.left() + 10, r.bottom() - 8));
    p.setPen(Outline(4));
    p.setBrush(Rgba(0xffffff));
    p.drawPath(bubble);

    // "!" in the bubble.
    QPen bar(Rgba(0xd93a31), 7.5);
    bar.setCapStyle(Qt::RoundCap);
    p.setPen(bar);
    p.drawLine(c + QPointF(0, -12), c + QPointF(0, 2));
    p.setPen(Qt::NoPen);
    p.setBrush(Rgba(0xd93a31));
    p.drawEllipse(c + QPointF(0, 11), 4.2, 4.2);
}

void PaintPanelWide(QPainter& p) {
    const QRectF r = kPanelWide;
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, Rgba(0xc9b8f2));
    sky.setColorAt(1, Rgba(0xf1ddf0));
    p.fillRect(r, sky);

    p.setPen(Outline(3.5));
    p.setBrush(Rgba(0xffd84a));
    p.drawEllipse(QPointF(r.left() + 28, r.top() + 22), 12, 12);

    // Two calm hills fill the lower half.
    QPainterPath far;
    far.moveTo(r.left() - 4, r.top() + 50);
    far.quadTo(r.left() + 60, r.top() + 26, r.right() + 4, r.top() + 44);
    far.lineTo(r.right() + 4, r.bottom() + 4);
    far.lineTo(r.left() - 4, r.bottom() + 4);
    far.closeSubpath();
    p.setPen(Outline(3.5));
    p.setBrush(Rgba(0x9fd88a));
    p.drawPath(far);

    QPainterPath near;
    near.moveTo(r.left() - 4, r.top() + 62);
    near.quadTo(r.left() + 100, r.top() + 44, r.right() + 4, r.top() + 64);
    near.lineTo(r.right() + 4, r.bottom() + 4);
    near.lineTo(r.left() - 4, r.bottom() + 4);
    near.closeSubpath();
    p.setBrush(Rgba(0x6dbb5e));
    p.drawPath(near);

    // A burst in the sky.
    const QPointF bc(r.right() - 34, r.top() + 22);
    p.setPen(Outline(3.5));
    p.setBrush(Rgba(0xff5a4e));
    p.drawPath(Star(bc, 21, 11, 9, -kPi / 2));
    p.setPen(Qt::NoPen);
    p.setBrush(Rgba(0xffe14d));
    p.drawPath(Star(bc, 11, 6, 9, -kPi / 2 + 0.2));
}

// The sheet alone (paper, panels and outlines), in the sheet's coordinates.
void PaintSheet(QPainter& p) {
    const QPainterPath paper = RoundedRect(kSheet, 9);
    QLinearGradient cream(kSheet.topLeft(), kSheet.bottomRight());
    cream.setColorAt(0, Rgba(0xfffdf6));
    cream.setColorAt(1, Rgba(0xf4ecdb));
    p.setPen(Qt::NoPen);
    p.setBrush(cream);
    p.drawPath(paper);

    const struct {
        QRectF rect;
        void (*paint)(QPainter&);
    } panels[] = {{kPanelLeft, PaintPanelLeft}, {kPanelRight, PaintPanelRight}, {kPanelWide, PaintPanelWide}};
    for (const auto& panel : panels) {
        const QPainterPath shape = RoundedRect(panel.rect, 3);
        p.save();
        p.setClipPath(shape);
        panel.paint(p);
        p.restore();
        p.setPen(Outline(5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
    }
    p.setPen(Outline(7));
    p.setBrush(Qt::NoBrush);
    p.drawPath(paper);
}

void PaintBackSheet(QPainter& p) {
    const QPainterPath paper = RoundedRect(kSheet, 9);
    QLinearGradient grey(kSheet.topLeft(), kSheet.bottomRight());
    grey.setColorAt(0, Rgba(0xf1ede4));
    grey.setColorAt(1, Rgba(0xd9d2c3));
    p.setPen(Outline(6));
    p.setBrush(grey);
    p.drawPath(paper);
}

// The comic sheet drawn into a square of the given size, with its shadow.
QImage RenderSheetIcon(int size) {
    const double k = size / 256.0;
    QImage silhouette = Canvas(size, size);
    {
        QPainter p(&silhouette);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(k, k);
        p.setPen(Outline(7, 0x000000));
        p.setBrush(Qt::black);
        p.save();
        p.setTransform(BackSheetTransform(), true);
        p.drawPath(RoundedRect(kSheet, 9));
        p.restore();
        p.setTransform(SheetTransform(), true);
        p.drawPath(RoundedRect(kSheet, 9));
    }
    const QImage shadow = SoftShadow(silhouette, 7 * k, QColor(10, 12, 20), 0.45);

    QImage img = Canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawImage(QPointF(3 * k, 6 * k), shadow);
    p.scale(k, k);
    p.save();
    p.setTransform(BackSheetTransform(), true);
    PaintBackSheet(p);
    p.restore();
    p.setTransform(SheetTransform(), true);
    PaintSheet(p);
    return img;
}

// ---------------------------------------------------------------- menu -----
// The same motif for 16 px: an upright sheet with three flat panels and a
// bubble, laid out on even pixels of a 32 px square so that halving it keeps
// every shape (ink edge, white margin, panels, white gutters).

QImage RenderMenuIcon() {
    QImage img = Canvas(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Rgba(0x1d1f24));
    p.drawRoundedRect(QRectF(2, 2, 28, 28), 3, 3);
    p.setBrush(Rgba(0xfffdf6));
    p.drawRoundedRect(QRectF(4, 4, 24, 24), 1, 1);

    const struct {
        QRectF rect;
        int fill, edge;
    } panels[] = {{QRectF(6, 6, 8, 8), 0x5fb8ee, 0x2f7fb8},
                  {QRectF(16, 6, 10, 8), 0xff9e4a, 0xc9651e},
                  {QRectF(6, 16, 20, 10), 0x6dbb5e, 0x3f8a34}};
    for (const auto& panel : panels) {
        p.setBrush(Rgba(panel.edge));
        p.drawRect(panel.rect);
        p.setBrush(Rgba(panel.fill));
        p.drawRect(panel.rect.adjusted(1, 1, -1, -1));
    }
    // A face in the first panel, a bubble in the second, a sun over the hill.
    p.setBrush(Rgba(0xffd54a));
    p.drawEllipse(QRectF(8, 8, 4, 4));
    p.setBrush(Rgba(0xffffff));
    p.drawEllipse(QRectF(18, 7.5, 6, 4));
    p.drawPolygon(QPolygonF({QPointF(19, 10), QPointF(21, 10.5), QPointF(18, 13)}));
    p.setBrush(Rgba(0xffe14d));
    p.drawEllipse(QRectF(8, 18, 4, 4));
    return img;
}

// ------------------------------------------------------------ not found ----
// An empty, dashed comic panel holding a picture torn in two and a speech
// bubble with a question mark.

QPainterPath QuestionMark(QPointF c, double s) {
    // A hook and a stem, to be stroked; the dot is separate.
    QPainterPath path;
    const QRectF arc(c.x() - 0.36 * s, c.y() - 0.70 * s, 0.72 * s, 0.66 * s);
    path.arcMoveTo(arc, 160);
    path.arcTo(arc, 160, -220);
    path.quadTo(QPointF(c.x(), c.y() + 0.0 * s), QPointF(c.x(), c.y() + 0.20 * s));
    return path;
}

void PaintPicture(QPainter& p, const QRectF& r) {
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, Rgba(0xf4f6f9));
    sky.setColorAt(1, Rgba(0xe3e7ec));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(r, 6, 6);
    p.save();
    p.setClipPath(RoundedRect(r, 6));
    p.setBrush(Rgba(0xb9c0ca));
    p.drawEllipse(QPointF(r.right() - 26, r.top() + 24), 11, 11);
    QPainterPath hills;
    hills.moveTo(r.left(), r.bottom());
    hills.lineTo(r.left() + 34, r.top() + 40);
    hills.lineTo(r.left() + 58, r.top() + 62);
    hills.lineTo(r.left() + 80, r.top() + 46);
    hills.lineTo(r.right() + 2, r.bottom());
    hills.closeSubpath();
    p.setBrush(Rgba(0x98a1ad));
    p.drawPath(hills);
    p.restore();
    p.setPen(Outline(5, 0x565c66));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, 6, 6);
}

QImage RenderNotFound() {
    const int w = 400, h = 150;
    QImage img = Canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // Opaque to the edges, so the frame's inner line meets it all round.
    QLinearGradient bg(0, 0, 0, h);
    bg.setColorAt(0, Rgba(0xdfe2e7));
    bg.setColorAt(1, Rgba(0xc9cdd4));
    p.fillRect(QRectF(0, 0, w, h), bg);

    QPen dashed(Rgba(0x8d939d), 3);
    dashed.setDashPattern({4, 3});
    dashed.setCapStyle(Qt::FlatCap);
    p.setPen(dashed);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(10.5, 10.5, w - 21, h - 21), 8, 8);

    // The torn picture: a jagged cut, each half pushed and turned apart.
    const QRectF pic(100, 34, 120, 84);
    QPainterPath cut;
    const double cx = pic.center().x();
    const double zig[] = {4, -6, 5, -4, 6, -5, 3};
    cut.moveTo(cx + 2, pic.top() - 10);
    for (int i = 0; i < 7; ++i) cut.lineTo(cx + zig[i], pic.top() + (i + 1) * pic.height() / 7.0);
    cut.lineTo(cx - 2, pic.bottom() + 10);
    QPainterPath left = cut;
    left.lineTo(pic.left() - 20, pic.bottom() + 10);
    left.lineTo(pic.left() - 20, pic.top() - 10);
    left.closeSubpath();
    QPainterPath right = cut;
    right.lineTo(pic.right() + 20, pic.bottom() + 10);
    right.lineTo(pic.right() + 20, pic.top() - 10);
    right.closeSubpath();

    const struct {
        const QPainterPath* half;
        QPointF pivot;
        double angle;
        QPointF shift;
    } halves[] = {{&left, pic.bottomLeft(), -5, QPointF(-9, 0)}, {&right, pic.bottomRight(), 6, QPointF(9, 3)}};
    for (const auto& half : halves) {
        QTransform t;
        t.translate(half.shift.x(), half.shift.y());
        t.translate(half.pivot.x(), half.pivot.y());
        t.rotate(half.angle);
        t.translate(-half.pivot.x(), -half.pivot.y());
        // Shadow, then the half itself.
        p.save();
        p.setTransform(t);
        p.setClipPath(*half.half);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 44, 52, 50));
        p.drawRoundedRect(pic.translated(2, 4), 6, 6);
        PaintPicture(p, pic);
        p.restore();
    }

    // The bubble asking the question.
    const QPointF bc(290, 60);
    const QPainterPath bubble = SpeechBubble(bc, 42, 32, QPointF(242, 110));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 44, 52, 50));
    p.drawPath(bubble.translated(2, 4));
    p.setPen(Outline(5, 0x565c66));
    p.setBrush(Rgba(0xffffff));
    p.drawPath(bubble);

    QPen hook(Rgba(0xe0692c), 9);
    hook.setCapStyle(Qt::RoundCap);
    hook.setJoinStyle(Qt::RoundJoin);
    p.setPen(hook);
    p.setBrush(Qt::NoBrush);
    p.drawPath(QuestionMark(bc + QPointF(0, 6), 40));
    p.setPen(Qt::NoPen);
    p.setBrush(Rgba(0xe0692c));
    p.drawEllipse(bc + QPointF(0, 6 + 0.46 * 40), 5.2, 5.2);
    return img;
}

// ---------------------------------------------------------------- frames ---
// A skin is one cross-section: the colour at distance e from the picture's
// edge (e in (0, band]); outside its extent a profile is clear. Borders repeat
// it along their length. A corner takes e from the picture's corner: the
// larger of the two distances near the picture (a square corner, so it equals
// the borders' e along both edges it shares with them), rounded beyond
// `square`, where the outer edge turns.

struct Premul {
    double r = 0, g = 0, b = 0, a = 0;
};

Premul Straight(int rgb, double alpha) {
    const double a = std::clamp(alpha, 0.0, 1.0);
    return {((rgb >> 16) & 0xFF) / 255.0 * a, ((rgb >> 8) & 0xFF) / 255.0 * a, (rgb & 0xFF) / 255.0 * a, a};
}

Premul Mix(int rgb0, int rgb1, double t, double alpha) {
    auto ch = [&](int shift) {
        return (((rgb0 >> shift) & 0xFF) * (1 - t) + ((rgb1 >> shift) & 0xFF) * t) / 255.0;
    };
    const double a = std::clamp(alpha, 0.0, 1.0);
    return {ch(16) * a, ch(8) * a, ch(0) * a, a};
}

struct Skin {
    const char* folder;
    int side;            // left and right bands' width, in pixels
    int cap;             // top and bottom bands' height, in pixels
    double square;       // corners stay square out to this distance
    int borderLength;    // borders' length along their side
    Premul (*profile)(double e);
};

double Smooth(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Charcoal, slightly translucent, 35 px all round: next to the picture a
// dark pixel and a thin light line, then a groove, the body, a light bevel on
// the outer edge and a soft shadow fading out. The inner 15 px of the top and
// bottom bands carry the captions' boxes, so they stay plain.
Premul DefaultProfile(double e) {
    if (e <= 1) return Straight(0x111214, 0.95);
    if (e <= 2) return Straight(0xd4d8df, 0.92);
    if (e <= 5) return Mix(0x141518, 0x1c1d21, (e - 2) / 3, 0.92);
    if (e <= 21) return Mix(0x2a2c31, 0x3d4046, (e - 5) / 16, 0.88);
    if (e <= 23) return Mix(0x4a4d54, 0x686c74, (e - 21) / 2, 0.92);
    if (e <= 24) return Straight(0x0e0f12, 0.85);
    if (e <= 35) {
        const double t = Smooth((35 - e) / 11);
        return Straight(0x05060a, 0.50 * t * t);
    }
    return {};
}

// A 1 px dark line with a faint light edge inside and a faint halo outside.
// The top and bottom bands are 15 px, clear beyond the line, so that the
// captions' boxes have their room there as with the default skin.
Premul ThinProfile(double e) {
    if (e <= 1) return Straight(0xffffff, 0.35);
    if (e <= 2) return Straight(0x1c1d21, 0.95);
    if (e <= 3) return Straight(0x000000, 0.22);
    return {};
}

const int kSamples = 8;  // per pixel and axis

// The pixel at (x, y) of a band image; distance(px, py) gives e at a point.
QRgb BandPixel(int x, int y, const Skin& skin, const std::function<double(double, double)>& distance) {
    Premul sum;
    for (int j = 0; j < kSamples; ++j)
        for (int i = 0; i < kSamples; ++i) {
            const Premul c = skin.profile(distance(x + (i + 0.5) / kSamples, y + (j + 0.5) / kSamples));
            sum.r += c.r;
            sum.g += c.g;
            sum.b += c.b;
            sum.a += c.a;
        }
    const double n = kSamples * kSamples;
    auto q = [&](double v) { return std::clamp(static_cast<int>(std::lround(v / n * 255)), 0, 255); };
    const int a = q(sum.a);
    return qRgba(std::min(q(sum.r), a), std::min(q(sum.g), a), std::min(q(sum.b), a), a);
}

// Distance from the picture's corner, ex and ey along each axis.
double CornerDistance(double ex, double ey, double square) {
    if (ex > square && ey > square) return square + std::hypot(ex - square, ey - square);
    return std::max(ex, ey);
}

struct SkinImages {
    QImage lt, rt, lb, rb, top, bottom, left, right;
};

SkinImages RenderSkin(const Skin& skin) {
    const int sw = skin.side, ch = skin.cap, len = skin.borderLength;
    SkinImages s;
    // The left-top corner: the picture's corner is at (sw, ch).
    s.lt = Canvas(sw, ch);
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < sw; ++x)
            s.lt.setPixel(x, y, BandPixel(x, y, skin, [&](double px, double py) {
                              return CornerDistance(sw - px, ch - py, skin.square);
                          }));
    s.rt = s.lt.mirrored(true, false);
    s.lb = s.lt.mirrored(false, true);
    s.rb = s.lt.mirrored(true, true);

    s.top = Canvas(len, ch);
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < len; ++x)
            s.top.setPixel(x, y, BandPixel(x, y, skin, [&](double, double py) { return ch - py; }));
    s.left = Canvas(sw, len);
    for (int y = 0; y < len; ++y)
        for (int x = 0; x < sw; ++x)
            s.left.setPixel(x, y, BandPixel(x, y, skin, [&](double px, double) { return sw - px; }));
    s.bottom = s.top.mirrored(false, true);
    s.right = s.left.mirrored(true, false);
    return s;
}

// Each corner's edge that touches a border must repeat that border's
// cross-section pixel for pixel, or the frame shows a step at the join.
bool SeamsMatch(const SkinImages& s, const char* name) {
    const int w = s.lt.width(), h = s.lt.height();
    const struct {
        const QImage* corner;
        const char* what;
        int column;          // corner column next to the horizontal border
        const QImage* horizontal;
        int row;             // corner row next to the vertical border
        const QImage* vertical;
    } joins[] = {{&s.lt, "left-top", w - 1, &s.top, h - 1, &s.left},
                 {&s.rt, "right-top", 0, &s.top, h - 1, &s.right},
                 {&s.lb, "left-bottom", w - 1, &s.bottom, 0, &s.left},
                 {&s.rb, "right-bottom", 0, &s.bottom, 0, &s.right}};
    for (const auto& j : joins) {
        bool ok = j.corner->size() == QSize(w, h) && j.horizontal->height() == h && j.vertical->width() == w;
        for (int y = 0; ok && y < h; ++y) ok = j.corner->pixel(j.column, y) == j.horizontal->pixel(0, y);
        for (int x = 0; ok && x < w; ++x) ok = j.corner->pixel(x, j.row) == j.vertical->pixel(x, 0);
        if (!ok) {
            std::fprintf(stderr, "skin %s: the %s corner does not meet its borders\n", name, j.what);
            return false;
        }
    }
    return true;
}

bool SaveSkin(const SkinImages& s, const QString& folder) {
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return false;
    }
    const struct {
        const QImage* img;
        const char* name;
    } files[] = {{&s.lt, "ltcorner.png"}, {&s.rt, "rtcorner.png"}, {&s.lb, "lbcorner.png"},
                 {&s.rb, "rbcorner.png"}, {&s.top, "tborder.png"},  {&s.bottom, "bborder.png"},
                 {&s.left, "lborder.png"}, {&s.right, "rborder.png"}};
    bool ok = true;
    for (const auto& f : files) ok = Save(*f.img, folder + "/" + f.name) && ok;
    return ok;
}

// --------------------------------------------------------------- preview ---

QImage DummyStrip(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const int panels = 3, m = 8;
    const double pw = (w - m * (panels + 1)) / static_cast<double>(panels);
    for (int i = 0; i < panels; ++i) {
        const QRectF r(m + i * (pw + m), m, pw, h - 2 * m);
        p.setPen(QPen(Qt::black, 3));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        p.setPen(QPen(Qt::black, 2));
        p.drawEllipse(QPointF(r.left() + 50 + 30 * i, r.bottom() - 60), 24, 28);
        p.drawRoundedRect(QRectF(r.right() - 110, r.top() + 12, 96, 44), 20, 20);
        for (int l = 0; l < 2; ++l)
            p.drawLine(QPointF(r.right() - 96, r.top() + 28 + 12 * l), QPointF(r.right() - 28, r.top() + 28 + 12 * l));
    }
    return img;
}

QImage Desktop(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(0x3c, 0x6e, 0xa8));
    g.setColorAt(0.5, QColor(0xd8, 0xc8, 0x9a));
    g.setColorAt(1, QColor(0x6a, 0x3c, 0x5c));
    p.fillRect(img.rect(), g);
    p.setPen(Qt::NoPen);
    for (int y = 0; y < h; y += 40)
        for (int x = (y / 40) % 2 * 40; x < w; x += 80) p.fillRect(x, y, 40, 40, QColor(255, 255, 255, 28));
    return img;
}

// The frame as the docklet lays it out: bands as thick as the largest image
// of their side, every element copied (not blended) onto a clear canvas,
// the borders stretched along the whole side first, the corners at natural
// size over their ends, then the strip inside; the captions' boxes go over
// the inner 15 px of the top and bottom bands. The result is shown over a
// busy desktop so the translucency can be judged.
QImage Framed(const SkinImages& s, const QImage& strip, int margin, bool captions) {
    const int top = std::max({s.lt.height(), s.top.height(), s.rt.height()});
    const int bottom = std::max({s.lb.height(), s.bottom.height(), s.rb.height()});
    const int left = std::max({s.lt.width(), s.left.width(), s.lb.width()});
    const int right = std::max({s.rt.width(), s.right.width(), s.rb.width()});
    const int pw = strip.width(), ph = strip.height();
    const int w = left + pw + right, h = top + ph + bottom;

    QImage frame = Canvas(w, h);
    {
        QPainter p(&frame);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QRectF(left - s.left.width(), 0, s.left.width(), h), s.left);
        p.drawImage(QRectF(left + pw, 0, s.right.width(), h), s.right);
        p.drawImage(QRectF(0, top - s.top.height(), w, s.top.height()), s.top);
        p.drawImage(QRectF(0, top + ph, w, s.bottom.height()), s.bottom);
        p.drawImage(QPointF(left - s.lt.width(), top - s.lt.height()), s.lt);
        p.drawImage(QPointF(left - s.lb.width(), top + ph), s.lb);
        p.drawImage(QPointF(left + pw, top - s.rt.height()), s.rt);
        p.drawImage(QPointF(left + pw, top + ph), s.rb);
        p.drawImage(QRectF(left, top, pw, ph), strip);
        if (captions) {
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.setRenderHint(QPainter::Antialiasing);
            for (const QRectF box : {QRectF(left, top - 15, pw, 15), QRectF(left, top + ph, pw, 15)}) {
                p.setPen(QPen(Qt::white, 1));
                p.setBrush(QColor(0, 0, 0, 160));
                p.drawRoundedRect(box, 5, 5);
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::white);
                p.drawRoundedRect(QRectF(box.center().x() - 70, box.center().y() - 4, 140, 8), 3, 3);
            }
        }
    }
    QImage img = Desktop(w + 2 * margin, h + 2 * margin);
    QPainter(&img).drawImage(margin, margin, frame);
    return img;
}

// The four corners of a framed preview, enlarged so the joins can be seen.
QImage CornerZoom(const QImage& framed, int margin, int crop, int zoom) {
    const int w = framed.width(), h = framed.height();
    const QPoint origins[] = {{margin - 8, margin - 8},
                              {w - margin - crop + 8, margin - 8},
                              {margin - 8, h - margin - crop + 8},
                              {w - margin - crop + 8, h - margin - crop + 8}};
    QImage sheet(2 * crop * zoom + 8, 2 * crop * zoom + 8, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::black);
    QPainter p(&sheet);
    for (int i = 0; i < 4; ++i)
        p.drawImage(QPointF((i % 2) * (crop * zoom + 8), (i / 2) * (crop * zoom + 8)),
                    framed.copy(QRect(origins[i], QSize(crop, crop))).scaled(crop * zoom, crop * zoom));
    return sheet;
}

// The dock icon at the sizes the dock shows it, bare and under the label
// box the docklet paints, on a dark and a light dock.
QImage IconSheet(const QImage& icon) {
    QImage labelled = icon;
    {
        QPainter p(&labelled);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 255, 255), 1));
        p.setBrush(QColor(0, 0, 0, 160));
        p.drawRoundedRect(QRectF(10, 170, 237, 75), 5, 5);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(40, 196, 176, 22), 6, 6);
    }
    const int sizes[] = {256, 128, 64, 48};
    const int w = 2 * (256 + 128 + 64 + 48 + 5 * 16), h = 2 * (256 + 32);
    QImage sheet(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&sheet);
    p.fillRect(QRect(0, 0, w, h / 2), QColor(0x26, 0x28, 0x2e));
    p.fillRect(QRect(0, h / 2, w, h / 2), QColor(0xe6, 0xe8, 0xec));
    for (int band = 0; band < 2; ++band) {
        int x = 16;
        for (int version = 0; version < 2; ++version)
            for (int size : sizes) {
                const QImage& src = version == 0 ? icon : labelled;
                p.drawImage(QPointF(x, band * (h / 2) + 16),
                            src.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
                x += size + 16;
            }
    }
    return sheet;
}

// The menu icon as the docklet shows it: flattened on the menu colour and
// halved to 16 px, then enlarged for the eye.
QImage MenuSheet(const QImage& menu) {
    const QColor backgrounds[] = {QColor(0xf0, 0xf0, 0xf0), QColor(0x2d, 0x2d, 0x30)};
    QImage sheet(2 * (16 * 8 + 32 * 4 + 48), 16 * 8 + 32, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0x80, 0x80, 0x80));
    QPainter p(&sheet);
    int x = 16;
    for (const QColor& bg : backgrounds) {
        QImage flat(menu.size(), QImage::Format_ARGB32_Premultiplied);
        flat.fill(bg);
        QPainter(&flat).drawImage(0, 0, menu);
        const QImage small = flat.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        p.drawImage(QPointF(x, 16), small.scaled(128, 128));
        p.drawImage(QPointF(x + 136, 16), flat.scaled(128, 128));
        p.drawImage(QPointF(x + 136, 148 - 16), small);
        x += 128 + 128 + 24;
    }
    return sheet;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QString preview;
    QStringList folders;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--preview" && i + 1 < args.size())
            preview = args[++i];
        else
            folders << args[i];
    }
    if (folders.size() != 2) {
        std::fprintf(stderr, "usage: %s <icons folder> <about folder> [--preview <folder>]\n", argv[0]);
        return 2;
    }
    const QString icons = folders[0], about = folders[1];
    if (!QDir().mkpath(icons) || !QDir().mkpath(about)) {
        std::fprintf(stderr, "cannot make the output folders\n");
        return 1;
    }

    const Skin skins[] = {
        {"default", 35, 35, 15, 4, DefaultProfile},
        {"thin", 3, 15, 1, 4, ThinProfile},
    };

    const QImage dock = RenderSheetIcon(256);
    const QImage menu = RenderMenuIcon();
    bool ok = true;
    ok = Save(dock, icons + "/background.png") && ok;
    ok = Save(menu, icons + "/menu.png") && ok;
    ok = Save(RenderNotFound(), icons + "/notfound.png") && ok;
    ok = Save(RenderSheetIcon(96), about + "/about.png") && ok;
    for (const Skin& skin : skins) {
        const SkinImages images = RenderSkin(skin);
        ok = SeamsMatch(images, skin.folder) && SaveSkin(images, icons + "/" + skin.folder) && ok;
    }

    if (!preview.isEmpty()) {
        QDir().mkpath(preview);
        const QImage strip = DummyStrip(600, 200);
        for (const Skin& skin : skins) {
            const SkinImages images = RenderSkin(skin);
            const QString base = preview + "/frame-" + skin.folder;
            const QImage framed = Framed(images, strip, 40, false);
            const int crop = std::max(skin.side, skin.cap) + 24;
            ok = Save(framed, base + ".png") && ok;
            ok = Save(Framed(images, strip, 40, true), base + "-captions.png") && ok;
            ok = Save(CornerZoom(framed, 40, crop, std::max(4, 360 / crop)), base + "-corners.png") && ok;
        }
        ok = Save(Framed(RenderSkin(skins[0]), RenderNotFound(), 40, false), preview + "/frame-notfound.png") && ok;
        ok = Save(IconSheet(dock), preview + "/dock-icon.png") && ok;
        ok = Save(MenuSheet(menu), preview + "/menu-icon.png") && ok;
    }
    return ok ? 0 : 1;
}
