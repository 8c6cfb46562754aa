// Graphics on a bitmap, solid brushes, pens, and paths of arcs: a QPainter
// on the bitmap's QImage and QPainterPath figures.
#include "platform/gdiplus.h"

#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/bands_internal.h"
#include "platform/qt_bridge.h"

namespace platform {

struct GpBrush {
    QColor color;
};
struct GpSolidFill : GpBrush {};

struct GpPen {
    QColor color;
    float width = 1.0f;
    GpPenAlignment alignment = PenAlignmentCenter;
};

namespace {

bool Finite(float a, float b = 0, float c = 0, float d = 0) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// A graphics whose image was disposed has nothing left to paint on.
QPainter* PainterOf(GpGraphics* graphics) {
    return graphics->target != nullptr && graphics->painter.isActive() ? &graphics->painter : nullptr;
}

}  // namespace

// --- graphics ---

GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics) {
    if (image == nullptr || graphics == nullptr) return InvalidParameter;
    *graphics = nullptr;
    if (image->graphics != nullptr) return ObjectBusy;
    auto* result = new GpGraphics;
    // A DIB section's pixels may be on a window's screen: it waits for the
    // drawing, so it never shows half of it.
    if (image->dib != nullptr) {
        result->dib = image->dib;
        result->dibLock = std::unique_lock<std::mutex>(result->dib->mutex);
    }
    if (!result->painter.begin(&image->pixels)) {
        delete result;
        return ObjectBusy;
    }
    // GDI+ starts with bilinear image scaling, no anti-aliasing and
    // source-over compositing.
    result->painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    result->painter.setRenderHint(QPainter::Antialiasing, false);
    result->painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    result->target = image;
    image->graphics = result;
    *graphics = result;
    return Ok;
}

GpStatus GdipDeleteGraphics(GpGraphics* graphics) {
    if (graphics == nullptr) return InvalidParameter;
    if (graphics->target != nullptr) {
        graphics->painter.end();
        graphics->target->graphics = nullptr;
    }
    if (graphics->dibLock.owns_lock()) graphics->dibLock.unlock();
    delete graphics;
    return Ok;
}

GpStatus GdipSetInterpolationMode(GpGraphics* graphics, InterpolationMode mode) {
    if (graphics == nullptr) return InvalidParameter;
    QPainter* painter = PainterOf(graphics);
    if (painter == nullptr) return WrongState;
    bool smooth;
    switch (mode) {
        case InterpolationModeNearestNeighbor: smooth = false; break;
        case InterpolationModeDefault:
        case InterpolationModeLowQuality:
        case InterpolationModeHighQuality:
        case InterpolationModeHighQualityBicubic: smooth = true; break;
        default: return InvalidParameter;
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    return Ok;
}

GpStatus GdipSetSmoothingMode(GpGraphics* graphics, SmoothingMode mode) {
    if (graphics == nullptr) return InvalidParameter;
    QPainter* painter = PainterOf(graphics);
    if (painter == nullptr) return WrongState;
    bool antialias;
    switch (mode) {
        case SmoothingModeDefault:
        case SmoothingModeHighSpeed:
        case SmoothingModeNone: antialias = false; break;
        case SmoothingModeHighQuality:
        case SmoothingModeAntiAlias: antialias = true; break;
        default: return InvalidParameter;
    }
    painter->setRenderHint(QPainter::Antialiasing, antialias);
    return Ok;
}

GpStatus GdipSetCompositingMode(GpGraphics* graphics, CompositingMode mode) {
    if (graphics == nullptr) return InvalidParameter;
    QPainter* painter = PainterOf(graphics);
    if (painter == nullptr) return WrongState;
    switch (mode) {
        case CompositingModeSourceOver: painter->setCompositionMode(QPainter::CompositionMode_SourceOver); break;
        case CompositingModeSourceCopy: painter->setCompositionMode(QPainter::CompositionMode_Source); break;
        default: return InvalidParameter;
    }
    return Ok;
}

GpStatus GdipSetPageUnit(GpGraphics* graphics, GpUnit unit) {
    if (graphics == nullptr) return InvalidParameter;
    if (PainterOf(graphics) == nullptr) return WrongState;
    // On a bitmap world units, display units and pixels are one and the same.
    if (unit != UnitWorld && unit != UnitDisplay && unit != UnitPixel) return InvalidParameter;
    return Ok;
}

GpStatus GdipSetClipRectI(GpGraphics* graphics, int x, int y, int width, int height, CombineMode mode) {
    if (graphics == nullptr || width < 0 || height < 0) return InvalidParameter;
    QPainter* painter = PainterOf(graphics);
    if (painter == nullptr) return WrongState;
    // On Qt's grid, as fills are: the rectangle's pixels and no others.
    const QRect clip(x, y, width, height);
    switch (mode) {
        case CombineModeReplace: painter->setClipRect(clip, Qt::ReplaceClip); break;
        case CombineModeIntersect:
            painter->setClipRect(clip, painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
            break;
        case CombineModeUnion:
        case CombineModeXor:
        case CombineModeExclude:
        case CombineModeComplement: return NotImplemented;
        default: return InvalidParameter;
    }
    return Ok;
}

GpStatus GdipResetClip(GpGraphics* graphics) {
    if (graphics == nullptr) return InvalidParameter;
    QPainter* painter = PainterOf(graphics);
    if (painter == nullptr) return WrongState;
    painter->setClipping(false);
    return Ok;
}

GpStatus GdipSaveGraphics(GpGraphics* graphics, GraphicsState* state) {
    if (graphics == nullptr || state == nullptr) return InvalidParameter;
    QPainter* painter = PainterOf(graphics);
    if (painter == nullptr) return WrongState;
    painter->save();
    *state = ++graphics->savedStates;
    return Ok;
}

GpStatus GdipRestoreGraphics(GpGraphics* graphics, GraphicsState state) {
    if (graphics == nullptr) return InvalidParameter;
    QPainter* painter = PainterOf(graphics);
    if (painter == nullptr) return WrongState;
    if (state == 0 || state > graphics->savedStates) return Ok;
    for (; graphics->savedStates >= state; --graphics->savedStates) painter->restore();
    return Ok;
}
GpStatus GdipScaleWorldTransform(GpGraphics* graphics, float sx, float sy, MatrixOrder order) {
    if (graphics == nullptr || !Finite(sx, sy) || (order != MatrixOrderPrepend && order != MatrixOrderAppend))
        return InvalidParameter;
    QPainter* painter = PainterOf(graphics);
    if (painter == nullptr) return WrongState;
    // Qt's transforms map row vectors as GDI+'s do: "prepend" acts first.
    const QTransform scale = QTransform::fromScale(sx, sy);
    painter->setWorldTransform(order == MatrixOrderPrepend ? scale * painter->worldTransform()
                                                           : painter->worldTransform() * scale);
    return Ok;
}

GpStatus GdipTranslateWorldTransform(GpGraphics* graphics, float dx, float dy, MatrixOrder order) {
    if (graphics == nullptr || !Finite(dx, dy) || (order != MatrixOrderPrepend && order != MatrixOrderAppend))
        return InvalidParameter;
    QPainter* painter = PainterOf(graphics);
    if (painter == nullptr) return WrongState;
    const QTransform move = QTransform::fromTranslate(dx, dy);
    painter->setWorldTransform(order == MatrixOrderPrepend ? move * painter->worldTransform()
                                                           : painter->worldTransform() * move);
    return Ok;
}

GpStatus GdipResetWorldTransform(GpGraphics* graphics) {
    if (graphics == nullptr) return InvalidParameter;
    QPainter* painter = PainterOf(graphics);
    if (painter == nullptr) return WrongState;
    painter->resetTransform();
    return Ok;
}

namespace detail {

namespace {

// The threads that paint bands: made once, kept for the process, waiting
// for the next job on a condition variable (so the sanitizers see who
// hands what to whom). One job at a time; a caller that finds the pool
// busy paints alone. The calling thread paints one band itself.
class BandPool {
public:
    static BandPool& Get() {
        // Never destroyed: its threads wait until the process ends.
        static BandPool* pool = new BandPool(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
        return *pool;
    }
    int Size() const { return size_; }

    // Runs job(0) .. job(n - 1), n at most Size(), and returns when all
    // have run; false, running none, while another caller's job runs.
    bool Run(int n, const std::function<void(int)>& job) {
        std::unique_lock<std::mutex> busy(busy_, std::try_to_lock);
        if (!busy.owns_lock()) return false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job_ = &job;
            next_ = 1;
            count_ = n;
            left_ = n - 1;
        }
        wake_.notify_all();
        job(0);
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return left_ == 0; });
        job_ = nullptr;
        return true;
    }

private:
    explicit BandPool(unsigned size) : size_(static_cast<int>(size)) {
        for (int i = 1; i < size_; ++i) std::thread([this] { Work(); }).detach();
    }
    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return job_ != nullptr && next_ < count_; });
            const int index = next_++;
            const std::function<void(int)>* job = job_;
            lock.unlock();
            (*job)(index);
            lock.lock();
            if (--left_ == 0) done_.notify_one();
        }
    }

    const int size_;
    std::mutex busy_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(int)>* job_ = nullptr;
    int next_ = 0, count_ = 0, left_ = 0;
};

}  // namespace

bool PaintInBands(QImage& target, const QRect& area, const std::function<void(QPainter&)>& paint) {
    const QRect rows = area.intersected(target.rect());
    if (rows.isEmpty() || qint64(rows.width()) * rows.height() < kBandedPixels) return false;
    BandPool& pool = BandPool::Get();
    const int bands = std::min(pool.Size(), rows.height() / 32);
    if (bands < 2) return false;
    // The rows are written through views of them; whoever holds a painter
    // on target has its pixels to itself, so they are not shared.
    uchar* bits = const_cast<uchar*>(target.constBits());
    const qsizetype stride = target.bytesPerLine();
    return pool.Run(bands, [&](int k) {
        const int top = rows.top() + rows.height() * k / bands;
        const int bottom = rows.top() + rows.height() * (k + 1) / bands;
        QImage band(bits + top * stride, target.width(), bottom - top, stride, target.format());
        QPainter p(&band);
        p.translate(0, -top);
        paint(p);
    });
}

bool RunInBands(int rows, const std::function<void(int, int)>& job) {
    BandPool& pool = BandPool::Get();
    const int bands = std::min(pool.Size(), rows / 32);
    if (bands < 2) return false;
    return pool.Run(bands, [&](int k) { job(rows * k / bands, rows * (k + 1) / bands); });
}

}  // namespace detail

namespace {

// Nearest-neighbour scaling of a 32-bit image over the target's pixels,
// each written once, without blending: what the painter does with source
// copying and no smoothing, at a fraction of its cost (a row is a gather
// through one table of source columns). Only for a whole-pixel rectangle,
// no world transform but a move, no clipping, full opacity, and a source
// whose pixels are the target's as they stand (premultiplied, or opaque
// RGB32, whose alpha byte is 0xFF). False when it did not draw.
bool CopyNearest(QPainter* painter, QImage& target, const QRectF& rect, const QImage& source) {
    if (painter->renderHints() & QPainter::SmoothPixmapTransform) return false;
    if (painter->compositionMode() != QPainter::CompositionMode_Source) return false;
    const QTransform& world = painter->worldTransform();
    if (world.type() > QTransform::TxTranslate || painter->hasClipping() || painter->opacity() != 1.0) return false;
    if (target.format() != QImage::Format_ARGB32_Premultiplied) return false;
    if (source.format() != QImage::Format_ARGB32_Premultiplied && source.format() != QImage::Format_RGB32)
        return false;
    const QRectF placed = rect.translated(world.dx(), world.dy());
    const QRect whole = placed.toRect();
    if (QRectF(whole) != placed || whole.isEmpty() || source.isNull()) return false;
    const QRect drawn = whole.intersected(target.rect());
    if (drawn.isEmpty()) return true;
    const qint64 sw = source.width(), sh = source.height(), dw = whole.width(), dh = whole.height();
    // Each target pixel takes the source pixel under its centre.
    std::vector<int> columns(static_cast<std::size_t>(drawn.width()));
    for (int x = drawn.left(); x <= drawn.right(); ++x)
        columns[static_cast<std::size_t>(x - drawn.left())] =
            static_cast<int>(((2 * qint64(x - whole.left()) + 1) * sw) / (2 * dw));
    const uchar* from = source.constBits();
    const qsizetype fromStride = source.bytesPerLine();
    // Written through the row pointers: the caller's painter holds the
    // target, so its pixels are not shared.
    uchar* to = const_cast<uchar*>(target.constBits());
    const qsizetype toStride = target.bytesPerLine();
    const int* column = columns.data();
    const int width = drawn.width();
    auto rows = [&](int first, int last) {
        for (int y = drawn.top() + first; y < drawn.top() + last; ++y) {
            const qint64 sy = ((2 * qint64(y - whole.top()) + 1) * sh) / (2 * dh);
            const auto* in = reinterpret_cast<const quint32*>(from + sy * fromStride);
            auto* out = reinterpret_cast<quint32*>(to + y * toStride) + drawn.left();
            for (int x = 0; x < width; ++x) out[x] = in[column[x]];
        }
    };
    if (qint64(drawn.width()) * drawn.height() < detail::kBandedPixels || !detail::RunInBands(drawn.height(), rows))
        rows(0, drawn.height());
    return true;
}

// Straight-alpha images up to this many pixels keep a premultiplied copy
// for drawing them scaled: skin elements, stretched along whole sides.
constexpr qint64 kSmallImage = 256 * 256;
// A small image is scaled by itself up to this many pixels a side.
constexpr qreal kBitmapSideForScaling = 32768;

// Draws a large image in bands, each with a painter set as the graphics'
// painter is. Only for what bands draw exactly as one painter would: no
// world transform but a move, no clipping, full opacity. False when it did
// not draw.
bool DrawInBands(QPainter* painter, QImage& target, const QRectF& rect, const QImage& source) {
    const QTransform& world = painter->worldTransform();
    if (world.type() > QTransform::TxTranslate || painter->hasClipping() || painter->opacity() != 1.0) return false;
    const QRectF placed = rect.translated(world.dx(), world.dy());
    const auto mode = painter->compositionMode();
    const auto hints = painter->renderHints();
    return detail::PaintInBands(target, placed.toAlignedRect(), [&](QPainter& p) {
        p.setCompositionMode(mode);
        p.setRenderHints(hints);
        p.drawImage(placed, source);
    });
}

}  // namespace

GpStatus GdipDrawImageRect(GpGraphics* graphics, GpImage* image, float x, float y, float width, float height) {
    if (graphics == nullptr || image == nullptr) return InvalidParameter;
    if (!Finite(x, y, width, height) || width < 0 || height < 0) return InvalidParameter;
    QPainter* painter = PainterOf(graphics);
    if (painter == nullptr) return WrongState;
    if (width == 0 || height == 0) return Ok;
    const QRectF target(x, y, width, height);
    // Drawing an image into itself would read pixels as they are written.
    if (image == graphics->target) {
        painter->drawImage(target, image->pixels.copy());
        return Ok;
    }
    const QImage* source = &image->pixels;
    if (CopyNearest(painter, graphics->target->pixels, target, *source)) return Ok;
    const bool small = qint64(source->width()) * source->height() <= kSmallImage;
    if (source->format() == QImage::Format_ARGB32 && small && target.size() != QSizeF(source->size())) {
        if (image->premultipliedFrom != source->cacheKey() || image->premultiplied.isNull()) {
            image->premultiplied = source->convertToFormat(QImage::Format_ARGB32_Premultiplied);
            image->premultipliedFrom = source->cacheKey();
        }
        source = &image->premultiplied;
    }
    // A small image stretched over whole pixels (a skin's border along a
    // side) is scaled by itself, then copied: Qt's painter interpolates such
    // a stretch a few times slower, to the same pixels within a step or two.
    const QTransform& world = painter->worldTransform();
    const QRectF placed = target.translated(world.dx(), world.dy());
    if (small && target.size() != QSizeF(source->size()) && world.type() <= QTransform::TxTranslate &&
        placed == QRectF(placed.toRect()) && target.width() <= kBitmapSideForScaling &&
        target.height() <= kBitmapSideForScaling) {
        const bool smooth = painter->renderHints() & QPainter::SmoothPixmapTransform;
        const QImage scaled = source->scaled(qRound(target.width()), qRound(target.height()), Qt::IgnoreAspectRatio,
                                             smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
        if (!scaled.isNull()) {
            if (!DrawInBands(painter, graphics->target->pixels, QRectF(target.topLeft(), scaled.size()), scaled))
                painter->drawImage(target.topLeft(), scaled);
            return Ok;
        }
    }
    if (!DrawInBands(painter, graphics->target->pixels, target, *source)) painter->drawImage(target, *source);
    return Ok;
}

GpStatus GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, int x, int y, int width, int height) {
    return GdipDrawImageRect(graphics, image, float(x), float(y), float(width), float(height));
}

GpStatus GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, float x, float y, float width, float height) {
    if (graphics == nullptr || brush == nullptr) return InvalidParameter;
    if (!Finite(x, y, width, height) || width < 0 || height < 0) return InvalidParameter;
    QPainter* painter = PainterOf(graphics);
    if (painter == nullptr) return WrongState;
    painter->fillRect(QRectF(x, y, width, height), brush->color);
    return Ok;
}

GpStatus GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, int x, int y, int width, int height) {
    return GdipFillRectangle(graphics, brush, float(x), float(y), float(width), float(height));
}

// Lines keep GDI+'s pixel model: a coordinate names a pixel's centre, which
// on Qt's grid lies half a pixel further on. So a 1-pixel line along x = 5
// covers pixel 5 exactly, as the frames of the text boxes expect, instead of
// smearing over pixels 4 and 5. Fills, images and rectangles stay on Qt's
// grid, where an edge at x = 5 is the left edge of pixel 5: both are crisp.
struct PixelCentres {
    QPainter* painter;
    explicit PixelCentres(QPainter* p) : painter(p) {
        painter->save();
        painter->translate(0.5, 0.5);
    }
    ~PixelCentres() { painter->restore(); }
};

namespace {

// Qt's anti-aliased rasterizer works in a small memory pool, and an outline
// with many figures over a wide area (a line of text: a thousand curves over
// hundreds of pixels) overflows it again and again, which makes it several
// times slower than filling the figures in a few parts. The parts are groups
// of figures whose bounds meet none outside the group, so no figure of one
// part can overlap one of another and the fill rule sees what it would see
// in the whole; packed into parts of some hundred elements. Only a pixel
// that figures of two parts share on their edges can differ, by a rounding.
constexpr int kPartElements = 128;
constexpr int kMostFigures = 4096;  // beyond this the grouping itself costs too much

std::vector<QPainterPath> FillParts(const QPainterPath& outline) {
    // The figures, as element ranges, and their bounds.
    struct Figure {
        int first, end;
        QRectF bounds;
    };
    std::vector<Figure> figures;
    const int n = outline.elementCount();
    for (int i = 0; i < n;) {
        Figure f{i, i + 1, {}};
        while (f.end < n && outline.elementAt(f.end).type != QPainterPath::MoveToElement) ++f.end;
        qreal left = outline.elementAt(i).x, right = left, top = outline.elementAt(i).y, bottom = top;
        for (int k = i + 1; k < f.end; ++k) {
            const QPainterPath::Element& e = outline.elementAt(k);
            left = std::min(left, e.x);
            right = std::max(right, e.x);
            top = std::min(top, e.y);
            bottom = std::max(bottom, e.y);
        }
        f.bounds = QRectF(QPointF(left, top), QPointF(right, bottom));
        figures.push_back(f);
        if (static_cast<int>(figures.size()) > kMostFigures) return {};
        i = f.end;
    }
    if (figures.size() < 2) return {};
    // Groups of figures whose bounds meet (the control points bound a
    // figure's curves). A figure of no width or height encloses nothing, so
    // whichever part it falls in, it fills nothing there.
    std::vector<int> group(figures.size());
    for (std::size_t i = 0; i < figures.size(); ++i) group[i] = static_cast<int>(i);
    std::function<int(int)> root = [&](int i) { return group[i] == i ? i : group[i] = root(group[i]); };
    for (std::size_t i = 0; i < figures.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (figures[i].bounds.intersects(figures[j].bounds)) group[root(static_cast<int>(i))] = root(static_cast<int>(j));
    std::vector<std::vector<int>> members(figures.size());
    for (std::size_t i = 0; i < figures.size(); ++i) members[root(static_cast<int>(i))].push_back(static_cast<int>(i));
    // Whole groups packed into parts, in the figures' order.
    std::vector<QPainterPath> parts;
    QPainterPath part;
    part.setFillRule(outline.fillRule());
    int elements = 0;
    for (const std::vector<int>& m : members) {
        if (m.empty()) continue;
        int size = 0;
        for (int f : m) size += figures[f].end - figures[f].first;
        if (elements > 0 && elements + size > kPartElements) {
            parts.push_back(part);
            part = QPainterPath();
            part.setFillRule(outline.fillRule());
            elements = 0;
        }
        for (int f : m) {
            for (int k = figures[f].first; k < figures[f].end;) {
                const QPainterPath::Element& e = outline.elementAt(k);
                if (e.type == QPainterPath::CurveToElement && k + 2 < figures[f].end) {
                    const QPainterPath::Element& c2 = outline.elementAt(k + 1);
                    const QPainterPath::Element& c3 = outline.elementAt(k + 2);
                    part.cubicTo(e.x, e.y, c2.x, c2.y, c3.x, c3.y);
                    k += 3;
                } else {
                    if (e.type == QPainterPath::MoveToElement) part.moveTo(e.x, e.y);
                    else part.lineTo(e.x, e.y);
                    ++k;
                }
            }
        }
        elements += size;
    }
    if (!part.isEmpty()) parts.push_back(part);
    return parts;
}

}  // namespace

GpStatus GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path) {
    if (graphics == nullptr || brush == nullptr || path == nullptr) return InvalidParameter;
    QPainter* painter = PainterOf(graphics);
    if (painter == nullptr) return WrongState;
    if (painter->testRenderHint(QPainter::Antialiasing) && path->outline.elementCount() > kPartElements) {
        const std::vector<QPainterPath> parts = FillParts(path->outline);
        if (!parts.empty()) {
            for (const QPainterPath& part : parts) painter->fillPath(part, brush->color);
            return Ok;
        }
    }
    painter->fillPath(path->outline, brush->color);
    return Ok;
}

GpStatus GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path) {
    if (graphics == nullptr || pen == nullptr || path == nullptr) return InvalidParameter;
    QPainter* painter = PainterOf(graphics);
    if (painter == nullptr) return WrongState;
    // GDI+'s pen: flat ends, mitred corners; width 0 is its thinnest line,
    // one pixel.
    const qreal width = pen->width > 0 ? pen->width : 1.0;
    QPen qpen(QBrush(pen->color), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    qpen.setMiterLimit(10.0);
    qpen.setCosmetic(false);
    PixelCentres centres(painter);
    // The line's outline filled, as GDI+ draws a line of any width: Qt
    // strokes a line of a pixel or less as a hairline instead, anti-aliased
    // along its curves point by point, some thirty times slower than filling
    // the outline (a text box's frame took longer than its text).
    auto stroke = [&](const QPen& line) {
        QPainterPathStroker stroker(line);
        QPainterPath outline = stroker.createStroke(path->outline);
        outline.setFillRule(Qt::WindingFill);
        painter->fillPath(outline, line.brush());
    };
    if (pen->alignment == PenAlignmentInset) {
        // Inside the figure only: the inner half of a line twice as wide.
        painter->save();
        painter->setClipPath(path->outline, Qt::IntersectClip);
        qpen.setWidthF(2 * width);
        stroke(qpen);
        painter->restore();
    } else {
        stroke(qpen);
    }
    return Ok;
}

// --- brushes and pens ---

GpStatus GdipCreateSolidFill(ARGB color, GpSolidFill** brush) {
    if (brush == nullptr) return InvalidParameter;
    auto* result = new GpSolidFill;
    result->color = QColor::fromRgba(color);  // QRgb is 0xAARRGGBB, as ARGB
    *brush = result;
    return Ok;
}

GpStatus GdipDeleteBrush(GpBrush* brush) {
    if (brush == nullptr) return InvalidParameter;
    delete static_cast<GpSolidFill*>(brush);
    return Ok;
}

GpStatus GdipCreatePen1(ARGB color, float width, GpUnit unit, GpPen** pen) {
    if (pen == nullptr) return InvalidParameter;
    *pen = nullptr;
    if (!Finite(width) || width < 0) return InvalidParameter;
    if (unit != UnitWorld && unit != UnitDisplay && unit != UnitPixel) return InvalidParameter;
    auto* result = new GpPen;
    result->color = QColor::fromRgba(color);
    result->width = width;
    *pen = result;
    return Ok;
}

GpStatus GdipSetPenMode(GpPen* pen, GpPenAlignment alignment) {
    if (pen == nullptr) return InvalidParameter;
    if (alignment != PenAlignmentCenter && alignment != PenAlignmentInset) return InvalidParameter;
    pen->alignment = alignment;
    return Ok;
}

GpStatus GdipDeletePen(GpPen* pen) {
    if (pen == nullptr) return InvalidParameter;
    delete pen;
    return Ok;
}

// --- paths ---

GpStatus GdipCreatePath(GpFillMode fillMode, GpPath** path) {
    if (path == nullptr) return InvalidParameter;
    *path = nullptr;
    if (fillMode != FillModeAlternate && fillMode != FillModeWinding) return InvalidParameter;
    auto* result = new GpPath;
    result->outline.setFillRule(fillMode == FillModeAlternate ? Qt::OddEvenFill : Qt::WindingFill);
    *path = result;
    return Ok;
}

GpStatus GdipDeletePath(GpPath* path) {
    if (path == nullptr) return InvalidParameter;
    delete path;
    return Ok;
}

GpStatus GdipResetPath(GpPath* path) {
    if (path == nullptr) return InvalidParameter;
    // As in GDI+, a reset path is also back to the alternate fill mode.
    path->outline = QPainterPath();
    path->outline.setFillRule(Qt::OddEvenFill);
    path->figureClosed = true;
    return Ok;
}

GpStatus GdipAddPathArcI(GpPath* path, int x, int y, int width, int height, float startAngle, float sweepAngle) {
    if (path == nullptr) return InvalidParameter;
    if (width <= 0 || height <= 0 || !Finite(startAngle, sweepAngle)) return InvalidParameter;
    const QRectF box(x, y, width, height);
    // GDI+ turns clockwise on the screen, Qt counter-clockwise; a sweep
    // past a full turn is a full turn.
    const qreal start = -qreal(startAngle);
    const qreal sweep = -std::clamp(qreal(sweepAngle), qreal(-360), qreal(360));
    // Qt would join a new figure's first arc to the origin (or to the
    // closed figure's start); GDI+ opens the figure at the arc.
    if (path->figureClosed) path->outline.arcMoveTo(box, start);
    path->outline.arcTo(box, start, sweep);
    path->figureClosed = false;
    return Ok;
}

GpStatus GdipClosePathFigure(GpPath* path) {
    if (path == nullptr) return InvalidParameter;
    if (!path->figureClosed) path->outline.closeSubpath();
    path->figureClosed = true;
    return Ok;
}

}  // namespace platform
