// Bitmaps: decoding from files, new and copied bitmaps, thumbnails, pixel
// access and the device bitmaps menus and the dock draw.
#include "platform/gdiplus.h"

#include <QByteArray>
#include <QFileInfo>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QString>

#include <sys/mman.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <new>

#include "platform/qt_bridge.h"
#include "platform/text.h"

namespace platform {

// A device bitmap: what GDI would keep for the HBITMAP, an opaque picture.
struct HBITMAP__ {
    // Format_RGB32, or Format_ARGB32_Premultiplied for the pictures of
    // layered windows; never changed once made, so it may share its pixels
    // (but a DIB section's, which its bitmaps draw into: see gDibSections).
    QImage pixels;
};

namespace {

// Decoded images larger than this are "not loadable": a hostile or broken
// feed must not be able to make the docklet allocate gigabytes.
constexpr int kMaxDecodedSide = 16384;
constexpr qint64 kMaxDecodedBytes = qint64(128) << 20;
// New bitmaps are the docklet's own canvases; the bound only keeps a
// nonsense size from becoming an allocation the process cannot survive.
constexpr int kMaxBitmapSide = 32768;
constexpr qint64 kMaxBitmapBytes = qint64(1) << 30;

// The DIB sections whose pixels are alive, by the address of their first
// row, for the bitmaps made over them.
std::mutex gDibMutex;
std::map<const void*, std::weak_ptr<DibPixels>> gDibs;
// The DIB sections among the device bitmaps, with their pixels.
std::map<HBITMAP, std::shared_ptr<DibPixels>> gDibSections;

std::shared_ptr<DibPixels> FindDib(const void* bits) {
    std::lock_guard<std::mutex> lock(gDibMutex);
    auto it = gDibs.find(bits);
    return it != gDibs.end() ? it->second.lock() : nullptr;
}

bool ValidResolution(float dpi) { return std::isfinite(dpi) && dpi > 0; }

// Pixels of a large picture come straight from the system, zero-filled (so
// transparent), in pages of 2 MiB where the system offers them: a strip
// window's pictures are tens of megabytes each, and touching them first
// page by 4 KiB page costs more than drawing them.
constexpr std::size_t kLargePixels = std::size_t(2) << 20;

struct Mapping {
    void* start;
    std::size_t length;
};

void Unmap(void* info) {
    auto* mapping = static_cast<Mapping*>(info);
    munmap(mapping->start, mapping->length);
    delete mapping;
}

// A new image of the size and format, every byte 0; null when it cannot be
// had.
QImage ZeroedPixels(int width, int height, QImage::Format format) {
    const qsizetype bytesPerLine = ((qsizetype(width) * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32) * 4;
    const std::size_t bytes = std::size_t(bytesPerLine) * std::size_t(height);
    if (bytes >= kLargePixels) {
        // Aligned to 2 MiB, so the pages can be large ones.
        const std::size_t length = bytes + kLargePixels;
        void* start = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (start != MAP_FAILED) {
            auto at = (reinterpret_cast<std::uintptr_t>(start) + kLargePixels - 1) & ~(kLargePixels - 1);
            madvise(reinterpret_cast<void*>(at), bytes, MADV_HUGEPAGE);
            QImage pixels(reinterpret_cast<uchar*>(at), width, height, bytesPerLine, format, Unmap,
                          new Mapping{start, length});
            if (!pixels.isNull()) return pixels;
        }
    }
    QImage pixels(width, height, format);
    if (!pixels.isNull()) pixels.fill(0);
    return pixels;
}

bool WithinDecodeBound(QSize size) {
    return size.width() <= kMaxDecodedSide && size.height() <= kMaxDecodedSide &&
           qint64(size.width()) * size.height() * 4 <= kMaxDecodedBytes;
}

bool WithinBitmapBound(qint64 width, qint64 height) {
    return width <= kMaxBitmapSide && height <= kMaxBitmapSide && width * height * 4 <= kMaxBitmapBytes;
}

bool IsOurFormat(PixelFormat format) { return format == PixelFormat32bppARGB || format == PixelFormat32bppPARGB; }

QImage::Format QtFormat(PixelFormat format) {
    return format == PixelFormat32bppPARGB ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32;
}

// The format a picture's first bytes name, as Qt's readers are keyed; empty
// for bytes with no signature we know.
QByteArray SignatureFormat(QByteArrayView head) {
    if (head.startsWith("\x89PNG\r\n\x1A\n")) return "png";
    if (head.startsWith("\xFF\xD8\xFF")) return "jpeg";
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) return "gif";
    if (head.startsWith("BM")) return "bmp";
    if (head.startsWith("RIFF") && head.size() >= 12 && head.sliced(8, 4) == "WEBP") return "webp";
    if (head.startsWith(QByteArrayView("II*\0", 4)) || head.startsWith(QByteArrayView("MM\0*", 4))) return "tiff";
    if (head.startsWith(QByteArrayView("\0\0\1\0", 4))) return "ico";
    if (head.startsWith(QByteArrayView("\0\0\2\0", 4))) return "cur";
    return {};
}

// Reads the picture with the one reader of that format. A reader left to
// detect the format (Qt's default, even when it is told the format) loads
// every image plugin installed to ask each whether it knows it, and keeps
// them all mapped, with their libraries, for the life of the process.
QImage ReadAs(QIODevice& device, const QByteArray& format) {
    QImageReader reader(&device, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// The formats strips are published in, known by their files' first bytes
// (downloaded strips often carry the wrong extension, or none). PNG, JPEG,
// GIF and BMP are Qt's own; WebP and TIFF come with Qt's image-format
// plugins (Debian's qt6-image-formats-plugins), and without them such a
// file is not loadable, like any other format. Only the reader of the
// format the signature names is asked: letting Qt ask every reader it has
// would hand a hostile download to decoders no strip needs (XPM, the PNM
// family, icons, MNG), and TGA and WBMP files have no signature, so their
// readers would claim a broken download's bytes as a picture of noise.
// Every reader here announces the size before decoding and allocates
// through Qt, so the bounds below hold for each of them.
QByteArray StripFormatOf(QIODevice& device) {
    QByteArray format = SignatureFormat(device.peek(12));
    if (format == "ico" || format == "cur") return {};
    return format;
}

QString PathOf(LPCWSTR filename) {
    std::u16string_view name = WideView(filename);
    return QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
}

// The picture a device holds, open for reading from its start.
GpStatus DecodeDevice(QIODevice& device, GpBitmap** bitmap) {
    // Qt's own limit is process-wide; set it rather than trust the default,
    // so it still stops a decoder whose header lied about the size.
    static std::once_flag limitSet;
    std::call_once(limitSet, [] { QImageReader::setAllocationLimit(int(kMaxDecodedBytes >> 20)); });

    const QByteArray format = StripFormatOf(device);
    if (format.isEmpty()) return UnknownImageFormat;
    QImageReader reader(&device, format);
    reader.setAutoDetectImageFormat(false);  // see ReadAs
    // The header's size spares decoding what is plainly too large ...
    if (QSize announced = reader.size(); announced.isValid() && !WithinDecodeBound(announced))
        return UnknownImageFormat;
    // Decoded into pixels of ours where the decoder takes them (it does when
    // they have the size and format it is about to make).
    QImage pixels;
    if (QSize announced = reader.size();
        announced.isValid() && qint64(announced.width()) * announced.height() * 4 >= qint64(kLargePixels)) {
        if (const QImage::Format made = reader.imageFormat(); made != QImage::Format_Invalid)
            pixels = ZeroedPixels(announced.width(), announced.height(), made);
    }
    if (!reader.read(&pixels)) pixels = QImage();  // an animation's first frame, a TIFF's first page
    if (pixels.isNull())
        return reader.error() == QImageReader::FileNotFoundError ? FileNotFound : UnknownImageFormat;
    // ... but only the decoded picture is the truth (a GIF frame may reach
    // past its announced screen).
    if (!WithinDecodeBound(pixels.size())) return UnknownImageFormat;
    // An opaque picture's 32-bit rows are ARGB already (alpha 255): named
    // so rather than converted, so a large strip is not held twice.
    if (pixels.format() != QImage::Format_RGB32 || !pixels.reinterpretAsFormat(QImage::Format_ARGB32))
        pixels = std::move(pixels).convertToFormat(QImage::Format_ARGB32);
    if (pixels.isNull()) return OutOfMemory;
    auto* result = new GpBitmap;
    result->pixels = std::move(pixels);
    *bitmap = result;
    return Ok;
}

GpStatus Decode(LPCWSTR filename, GpBitmap** bitmap) {
    if (filename == nullptr || bitmap == nullptr) return InvalidParameter;
    *bitmap = nullptr;
    const QString path = PathOf(filename);
    if (path.isEmpty() || !QFileInfo::exists(path)) return FileNotFound;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return FileNotFound;
    return DecodeDevice(file, bitmap);
}

// A stream over a copy of bytes in memory.
class MemoryStream final : public IStream {
public:
    MemoryStream(const BYTE* pData, UINT cbData) : bytes_(reinterpret_cast<const char*>(pData), qsizetype(cbData)) {}
    ULONG Release() override {
        delete this;
        return 0;
    }
    QByteArray& Bytes() { return bytes_; }

private:
    QByteArray bytes_;
};

}  // namespace

QImage DecodeImage(QByteArrayView bytes) {
    if (const QByteArray format = SignatureFormat(bytes); !format.isEmpty()) {
        QByteArray data = QByteArray::fromRawData(bytes.data(), bytes.size());
        QBuffer buffer(&data);
        if (buffer.open(QIODevice::ReadOnly)) {
            QImage image = ReadAs(buffer, format);
            if (!image.isNull()) return image;
        }
    }
    return QImage::fromData(bytes);
}

QImage DecodeImageFile(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        if (const QByteArray format = SignatureFormat(file.peek(12)); !format.isEmpty()) {
            QImage image = ReadAs(file, format);
            if (!image.isNull()) return image;
        }
    }
    return QImage(path);
}

IStream* SHCreateMemStream(const BYTE* pInit, UINT cbInit) {
    if (pInit == nullptr && cbInit != 0) return nullptr;
    return new (std::nothrow) MemoryStream(pInit, cbInit);
}

GpStatus GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap) {
    if (stream == nullptr || bitmap == nullptr) return InvalidParameter;
    *bitmap = nullptr;
    QBuffer buffer(&static_cast<MemoryStream*>(stream)->Bytes());
    if (!buffer.open(QIODevice::ReadOnly)) return InvalidParameter;
    return DecodeDevice(buffer, bitmap);
}

GpStatus GdipLoadImageFromFile(LPCWSTR filename, GpImage** image) {
    if (image == nullptr) return InvalidParameter;
    GpBitmap* bitmap = nullptr;
    GpStatus status = Decode(filename, &bitmap);
    *image = bitmap;
    return status;
}

GpStatus GdipCreateBitmapFromFile(LPCWSTR filename, GpBitmap** bitmap) { return Decode(filename, bitmap); }

GpStatus GdipCreateBitmapFromScan0(int width, int height, int stride, PixelFormat format, BYTE* scan0,
                                   GpBitmap** bitmap) {
    if (bitmap == nullptr) return InvalidParameter;
    *bitmap = nullptr;
    if (width <= 0 || height <= 0 || !IsOurFormat(format)) return InvalidParameter;
    if (scan0 != nullptr) {
        std::shared_ptr<DibPixels> dib = FindDib(scan0);
        if (dib == nullptr || format != PixelFormat32bppPARGB || dib->pixels.width() != width ||
            dib->pixels.height() != height || stride != dib->pixels.bytesPerLine())
            return InvalidParameter;
        auto* result = new GpBitmap;
        // A view of the section's rows: drawn into in place, since nothing
        // else refers to this view's data.
        result->pixels = QImage(scan0, width, height, stride, QImage::Format_ARGB32_Premultiplied);
        result->dib = std::move(dib);
        *bitmap = result;
        return Ok;
    }
    if (stride != 0) return InvalidParameter;
    if (!WithinBitmapBound(width, height)) return OutOfMemory;
    QImage pixels = ZeroedPixels(width, height, QtFormat(format));
    if (pixels.isNull()) return OutOfMemory;
    auto* result = new GpBitmap;
    result->pixels = std::move(pixels);
    *bitmap = result;
    return Ok;
}

GpStatus GdipCloneImage(GpImage* image, GpImage** clone) {
    if (image == nullptr || clone == nullptr) return InvalidParameter;
    *clone = nullptr;
    QImage pixels = image->pixels.copy();
    if (pixels.isNull()) return OutOfMemory;
    auto* result = new GpBitmap;
    result->pixels = std::move(pixels);
    result->dpiX = image->dpiX;
    result->dpiY = image->dpiY;
    *clone = result;
    return Ok;
}

GpStatus GdipDisposeImage(GpImage* image) {
    if (image == nullptr) return InvalidParameter;
    if (GpGraphics* graphics = image->graphics) {
        // The caller let the image go before its graphics: end the painter
        // now, and the graphics refuses to draw from here on.
        graphics->painter.end();
        graphics->target = nullptr;
        if (graphics->dibLock.owns_lock()) graphics->dibLock.unlock();
    }
    delete static_cast<GpBitmap*>(image);
    return Ok;
}

GpStatus GdipGetImageWidth(GpImage* image, UINT* width) {
    if (image == nullptr || width == nullptr) return InvalidParameter;
    *width = static_cast<UINT>(image->pixels.width());
    return Ok;
}

GpStatus GdipGetImageHeight(GpImage* image, UINT* height) {
    if (image == nullptr || height == nullptr) return InvalidParameter;
    *height = static_cast<UINT>(image->pixels.height());
    return Ok;
}

GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format) {
    if (image == nullptr || format == nullptr) return InvalidParameter;
    *format = image->pixels.format() == QImage::Format_ARGB32_Premultiplied ? PixelFormat32bppPARGB
                                                                            : PixelFormat32bppARGB;
    return Ok;
}

GpStatus GdipBitmapSetResolution(GpBitmap* bitmap, float xdpi, float ydpi) {
    if (bitmap == nullptr || !ValidResolution(xdpi) || !ValidResolution(ydpi)) return InvalidParameter;
    bitmap->dpiX = xdpi;
    bitmap->dpiY = ydpi;
    return Ok;
}

GpStatus GdipGetImageHorizontalResolution(GpImage* image, float* resolution) {
    if (image == nullptr || resolution == nullptr) return InvalidParameter;
    *resolution = image->dpiX;
    return Ok;
}

GpStatus GdipGetImageVerticalResolution(GpImage* image, float* resolution) {
    if (image == nullptr || resolution == nullptr) return InvalidParameter;
    *resolution = image->dpiY;
    return Ok;
}

GpStatus GdipGetImageThumbnail(GpImage* image, UINT width, UINT height, GpImage** thumbnail, void*, void*) {
    if (image == nullptr || thumbnail == nullptr) return InvalidParameter;
    *thumbnail = nullptr;
    if (width == 0 || height == 0) return InvalidParameter;
    if (!WithinBitmapBound(width, height)) return OutOfMemory;
    // Smooth scaling works in premultiplied form whatever the source; the
    // thumbnail keeps the source's format.
    QImage pixels = image->pixels.scaled(int(width), int(height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(image->pixels.format());
    if (pixels.isNull()) return OutOfMemory;
    auto* result = new GpBitmap;
    result->pixels = std::move(pixels);
    *thumbnail = result;
    return Ok;
}

GpStatus GdipBitmapGetPixel(GpBitmap* bitmap, int x, int y, ARGB* color) {
    if (bitmap == nullptr || color == nullptr) return InvalidParameter;
    if (!bitmap->pixels.valid(x, y)) return InvalidParameter;
    *color = bitmap->pixels.pixelColor(x, y).rgba();
    return Ok;
}

GpStatus GdipBitmapLockBits(GpBitmap* bitmap, const Rect* rect, UINT flags, PixelFormat format, BitmapData* data) {
    if (bitmap == nullptr || data == nullptr) return InvalidParameter;
    if (flags != ImageLockModeRead || !IsOurFormat(format)) return InvalidParameter;
    const QRect whole = bitmap->pixels.rect();
    // Checked before it becomes a QRect, whose corners would overflow.
    if (rect && (rect->Width <= 0 || rect->Height <= 0 || rect->X < 0 || rect->Y < 0 ||
                 qint64(rect->X) + rect->Width > whole.width() || qint64(rect->Y) + rect->Height > whole.height()))
        return InvalidParameter;
    const QRect area = rect ? QRect(rect->X, rect->Y, rect->Width, rect->Height) : whole;
    if (bitmap->locked) return WrongState;
    // A read lock of the whole bitmap in its own format shares its pixels:
    // a picture the size of the screen is not duplicated to be read. The
    // next graphics on the bitmap copies them before it draws, so the rows
    // handed out never change. A graphics already open goes on drawing into
    // the pixels it began with: then, and for a part or another format, the
    // lock copies.
    // A DIB section's rows are drawn into in place, so they are copied too.
    QImage locked;
    if (area == whole && QtFormat(format) == bitmap->pixels.format() && bitmap->graphics == nullptr &&
        bitmap->dib == nullptr)
        locked = bitmap->pixels;
    else
        locked = bitmap->pixels.copy(area).convertToFormat(QtFormat(format));
    if (locked.isNull()) return OutOfMemory;
    bitmap->lockedCopy = std::move(locked);
    bitmap->locked = true;
    data->Width = static_cast<UINT>(area.width());
    data->Height = static_cast<UINT>(area.height());
    data->Stride = static_cast<int>(bitmap->lockedCopy.bytesPerLine());
    data->PixelFormat = format;
    // constBits: bits() would copy pixels shared with the bitmap.
    data->Scan0 = const_cast<uchar*>(bitmap->lockedCopy.constBits());
    data->Reserved = 0;
    return Ok;
}

GpStatus GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* data) {
    if (bitmap == nullptr || data == nullptr) return InvalidParameter;
    if (!bitmap->locked) return WrongState;
    if (data->Scan0 != static_cast<const void*>(bitmap->lockedCopy.constBits())) return InvalidParameter;
    bitmap->lockedCopy = QImage();
    bitmap->locked = false;
    data->Scan0 = nullptr;
    return Ok;
}

GpStatus GdipCreateHBITMAPFromBitmap(GpBitmap* bitmap, HBITMAP* hbmReturn, ARGB background) {
    if (bitmap == nullptr || hbmReturn == nullptr) return InvalidParameter;
    *hbmReturn = nullptr;
    QImage flat(bitmap->pixels.size(), QImage::Format_RGB32);
    if (flat.isNull()) return OutOfMemory;
    // A device bitmap has no alpha: the background's own alpha is dropped.
    flat.fill(QColor(qRed(background), qGreen(background), qBlue(background)));
    {
        QPainter painter(&flat);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(0, 0, bitmap->pixels);
    }
    *hbmReturn = new HBITMAP__{std::move(flat)};
    return Ok;
}

HBITMAP CreateBitmapFromPremultiplied(int width, int height, int stride, const void* bits) {
    if (width <= 0 || height <= 0 || bits == nullptr || stride < width * 4) return nullptr;
    QImage wrapped(static_cast<const uchar*>(bits), width, height, stride, QImage::Format_ARGB32_Premultiplied);
    QImage copy = wrapped.copy();
    if (copy.isNull()) return nullptr;
    return new HBITMAP__{std::move(copy)};
}

HBITMAP CreateBitmapFromLockedBits(GpBitmap* bitmap, const BitmapData* data) {
    if (bitmap == nullptr || data == nullptr || !bitmap->locked || data->PixelFormat != PixelFormat32bppPARGB ||
        data->Scan0 != static_cast<const void*>(bitmap->lockedCopy.constBits()))
        return nullptr;
    // Another reference to the locked rows, which outlives the unlock; the
    // rows never change (see the lock), so nothing is copied.
    return new HBITMAP__{bitmap->lockedCopy};
}

HBITMAP CreateDIBSection(void*, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection, DWORD) {
    if (ppvBits != nullptr) *ppvBits = nullptr;
    if (pbmi == nullptr || ppvBits == nullptr || hSection != nullptr || usage != DIB_RGB_COLORS) return nullptr;
    const BITMAPINFOHEADER& h = pbmi->bmiHeader;
    if (h.biSize != sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biBitCount != 32 || h.biCompression != BI_RGB ||
        h.biWidth <= 0 || h.biHeight >= 0 || !WithinBitmapBound(h.biWidth, -qint64(h.biHeight)))
        return nullptr;
    QImage pixels = ZeroedPixels(h.biWidth, -h.biHeight, QImage::Format_ARGB32_Premultiplied);
    if (pixels.isNull()) return nullptr;
    const void* bits = pixels.constBits();
    // Its entry goes with the last owner of the pixels.
    std::shared_ptr<DibPixels> dib(new DibPixels, [bits](DibPixels* p) {
        {
            std::lock_guard<std::mutex> lock(gDibMutex);
            gDibs.erase(bits);
        }
        delete p;
    });
    dib->pixels = std::move(pixels);
    {
        std::lock_guard<std::mutex> lock(gDibMutex);
        gDibs[bits] = dib;
    }
    // constBits: the rows are the section's own, not shared with any other
    // image, so they are handed out as they are.
    *ppvBits = const_cast<void*>(bits);
    auto* hbm = new HBITMAP__{dib->pixels};
    std::lock_guard<std::mutex> lock(gDibMutex);
    gDibSections[hbm] = std::move(dib);
    return hbm;
}

std::shared_ptr<DibPixels> DibOfBitmapHandle(HBITMAP hbm) {
    std::lock_guard<std::mutex> lock(gDibMutex);
    auto it = gDibSections.find(hbm);
    return it != gDibSections.end() ? it->second : nullptr;
}

BOOL DeleteObject(HBITMAP hbm) {
    if (hbm == nullptr) return FALSE;
    std::shared_ptr<DibPixels> dib;  // let go after the lock, which its deleter takes
    {
        std::lock_guard<std::mutex> lock(gDibMutex);
        if (auto it = gDibSections.find(hbm); it != gDibSections.end()) {
            dib = std::move(it->second);
            gDibSections.erase(it);
        }
    }
    delete hbm;
    return TRUE;
}

BOOL GetBitmapSize(HBITMAP hbm, SIZE* size) {
    if (hbm == nullptr || size == nullptr) return FALSE;
    size->cx = hbm->pixels.width();
    size->cy = hbm->pixels.height();
    return TRUE;
}

const QImage* PixelsOfBitmapHandle(HBITMAP hbm) { return hbm ? &hbm->pixels : nullptr; }

}  // namespace platform
