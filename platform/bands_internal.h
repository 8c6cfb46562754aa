// Inside the layer only: painting a large area of an image on several
// threads at once.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

#include <functional>

namespace platform::detail {

// Below this many pixels, one thread paints them.
constexpr qint64 kBandedPixels = 64 * 1024;

// Runs paint once for each horizontal band of the area's rows of target,
// on the layer's band threads and the caller's, each with a painter of its
// own on that band alone (in target's coordinates, clipped to the band),
// and returns when all have; the caller holds target's pixels to itself
// meanwhile. False, having painted nothing, for an area too small to be
// worth it or while the band threads paint for another caller.
bool PaintInBands(QImage& target, const QRect& area, const std::function<void(QPainter&)>& paint);

// Runs job(first, last) over bands of rows [0, rows) on the band threads
// and the caller's, and returns when all have; false, running nothing,
// for too few rows or while the band threads work for another caller.
bool RunInBands(int rows, const std::function<void(int, int)>& job);

}  // namespace platform::detail
