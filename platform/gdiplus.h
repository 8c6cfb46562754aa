// Images and drawing in the shape of the GDI+ flat interface, on Qt's
// QImage and QPainter: bitmaps in the two 32-bit formats, graphics with
// their quality and compositing modes, paths with arcs and text, solid
// brushes, pens, thumbnails, pixel access and device bitmaps. Only what the
// docklet draws with is offered; each call says what it guarantees.
//
// Threads: an image or graphics object is used by one thread at a time; any
// thread may create and draw its own (QImage and QPainter on a QImage are
// safe off the UI thread). Text needs the Qt application object of a
// graphical program (QGuiApplication), which GdiplusStartup checks.
//
// Arguments: a null pointer, a negative size or a value outside its enum is
// InvalidParameter, never a crash; an output pointer is set to null when a
// call fails.
#pragma once

#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace platform {

enum GpStatus : int {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
};

using ARGB = DWORD;
using PixelFormat = int;
constexpr PixelFormat PixelFormat32bppARGB = 0x26200A;   // straight alpha
constexpr PixelFormat PixelFormat32bppPARGB = 0xE200B;   // premultiplied alpha

// Modes, with the GDI+ values.
enum InterpolationMode : int { InterpolationModeDefault = 0, InterpolationModeLowQuality = 1, InterpolationModeHighQuality = 2,
                               InterpolationModeNearestNeighbor = 5, InterpolationModeHighQualityBicubic = 7 };
enum SmoothingMode : int { SmoothingModeDefault = 0, SmoothingModeHighSpeed = 1, SmoothingModeHighQuality = 2,
                           SmoothingModeNone = 3, SmoothingModeAntiAlias = 4 };
enum CompositingMode : int { CompositingModeSourceOver = 0, CompositingModeSourceCopy = 1 };
enum GpUnit : int { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2 };
enum GpFillMode : int { FillModeAlternate = 0, FillModeWinding = 1 };
enum StringAlignment : int { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };
enum FontStyle : int { FontStyleRegular = 0, FontStyleBold = 1, FontStyleItalic = 2 };
enum GpPenAlignment : int { PenAlignmentCenter = 0, PenAlignmentInset = 1 };

struct Rect {
    int X, Y, Width, Height;
};
struct RectF {
    float X, Y, Width, Height;
};

// String format flags (GDI+'s values). Only these two change the layout;
// the others are kept and change nothing.
constexpr int StringFormatFlagsNoWrap = 0x1000;     // lines break only at CR, LF or CRLF
constexpr int StringFormatFlagsLineLimit = 0x2000;  // only lines wholly inside the rectangle
// How a text that does not fit its rectangle is cut (GDI+'s values).
enum StringTrimming : int { StringTrimmingNone = 0, StringTrimmingCharacter = 1, StringTrimmingWord = 2,
                            StringTrimmingEllipsisCharacter = 3, StringTrimmingEllipsisWord = 4,
                            StringTrimmingEllipsisPath = 5 };
enum CombineMode : int { CombineModeReplace = 0, CombineModeIntersect = 1, CombineModeUnion = 2,
                         CombineModeXor = 3, CombineModeExclude = 4, CombineModeComplement = 5 };
using GraphicsState = UINT;

struct GdiplusStartupInput {
    unsigned GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};
struct GdiplusStartupOutput {
    void* NotificationHook = nullptr;
    void* NotificationUnhook = nullptr;
};

// Start-up needs a QGuiApplication; without one it fails with
// GdiplusNotInitialized. Each successful start-up hands out a token to pass
// to one shutdown.
ZP_EXPORT GpStatus GdiplusStartup(UINT_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
ZP_EXPORT void GdiplusShutdown(UINT_PTR token);
ZP_EXPORT int GdiplusActiveTokens();
// For failure tests: the next start-ups fail with this status (Ok = none).
ZP_EXPORT void SetGdiplusStartupFailure(GpStatus status);

struct GpImage;   // an image: pixels in one of the two 32-bit formats
struct GpBitmap;  // a bitmap is an image, as in GDI+
struct GpGraphics;
struct GpPath;
struct GpBrush;
struct GpSolidFill;  // a solid brush is a brush
struct GpPen;
struct GpFontFamily;
struct GpFont;
struct GpFontCollection;
struct GpStringFormat;

inline GpImage* AsImage(GpBitmap* b) { return reinterpret_cast<GpImage*>(b); }
inline GpBitmap* AsBitmap(GpImage* i) { return reinterpret_cast<GpBitmap*>(i); }
inline GpBrush* AsBrush(GpSolidFill* b) { return reinterpret_cast<GpBrush*>(b); }

// --- images ---
// Decoding (PNG, JPEG, GIF, BMP; WebP and TIFF where Qt's image-format
// plugins are installed; an animation's first frame, a TIFF's first page)
// is bounded: an image over 16384 pixels on a side or 128 MiB of pixels is
// UnknownImageFormat ("not loadable"), never an out-of-memory crash. A
// missing file is FileNotFound. Decoded images are 32-bit ARGB. The file's
// bytes decide its format, not its name; other formats are
// UnknownImageFormat.
ZP_EXPORT GpStatus GdipLoadImageFromFile(LPCWSTR filename, GpImage** image);
ZP_EXPORT GpStatus GdipCreateBitmapFromFile(LPCWSTR filename, GpBitmap** bitmap);
// A stream over a copy of the bytes (SHCreateMemStream); Release frees it.
// Null when memory runs out.
struct IStream {
    virtual ULONG Release() = 0;

protected:
    ~IStream() = default;
};
ZP_EXPORT IStream* SHCreateMemStream(const BYTE* pInit, UINT cbInit);
// The picture the stream holds, decoded as GdipCreateBitmapFromFile decodes
// a file (the same formats and bounds).
ZP_EXPORT GpStatus GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap);
// A new bitmap of the format, every pixel fully transparent, when stride
// and scan0 are 0 and null (the layer owns the pixels). A zero or negative
// side is InvalidParameter, as in GDI+; over 32768 pixels on a side or
// 1 GiB of pixels is OutOfMemory (refused, not attempted).
// Over a DIB section's pixels instead (scan0 the bits CreateDIBSection
// handed out, stride width x 4, the DIB's size, PixelFormat32bppPARGB): the
// bitmap draws into those very pixels, which keep what they held; any other
// scan0 or stride is InvalidParameter, since the layer takes no pixels it
// did not make. See CreateDIBSection for who may read them when.
ZP_EXPORT GpStatus GdipCreateBitmapFromScan0(int width, int height, int stride, PixelFormat format, BYTE* scan0,
                                             GpBitmap** bitmap);
ZP_EXPORT GpStatus GdipCloneImage(GpImage* image, GpImage** clone);
ZP_EXPORT GpStatus GdipDisposeImage(GpImage* image);
ZP_EXPORT GpStatus GdipGetImageWidth(GpImage* image, UINT* width);
ZP_EXPORT GpStatus GdipGetImageHeight(GpImage* image, UINT* height);
ZP_EXPORT GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format);
// The resolution in dots per inch, both ways: 96 for every bitmap until it
// is set (a decoded file's own figure is not read), kept by clones. Nothing
// the layer draws depends on it; it is what the bitmap says of itself (the
// docklet tells by it how many of its pixels make one of a window's). A
// resolution that is not a positive finite number is InvalidParameter.
ZP_EXPORT GpStatus GdipBitmapSetResolution(GpBitmap* bitmap, float xdpi, float ydpi);
ZP_EXPORT GpStatus GdipGetImageHorizontalResolution(GpImage* image, float* resolution);
ZP_EXPORT GpStatus GdipGetImageVerticalResolution(GpImage* image, float* resolution);
// The image stretched to exactly width x height (high-quality scaling, the
// aspect not kept), in the image's pixel format. A zero side is
// InvalidParameter; the callback is never called.
ZP_EXPORT GpStatus GdipGetImageThumbnail(GpImage* image, UINT width, UINT height, GpImage** thumbnail,
                                         void* callback, void* callbackData);
// One pixel as straight-alpha ARGB, whatever the bitmap's format; outside
// the bitmap is InvalidParameter.
ZP_EXPORT GpStatus GdipBitmapGetPixel(GpBitmap* bitmap, int x, int y, ARGB* color);

// Pixel access: the rectangle's rows in the requested 32-bit format
// (premultiplied or straight), Stride bytes apart; read only. They stay as
// they were at the lock until the unlock, whatever is drawn on the bitmap
// meanwhile: a lock of the whole bitmap in its own format, with no graphics
// open on it, hands out the bitmap's own pixels (no copy; a graphics opened
// later copies them before drawing), any other lock a copy.
struct BitmapData {
    UINT Width;
    UINT Height;
    int Stride;
    platform::PixelFormat PixelFormat;
    void* Scan0;
    UINT_PTR Reserved;
};
// Only ImageLockModeRead is offered; a null rect is the whole bitmap, a
// rect reaching outside it InvalidParameter. One lock at a time: a second
// lock, or an unlock with nothing locked, is WrongState.
constexpr UINT ImageLockModeRead = 1;
ZP_EXPORT GpStatus GdipBitmapLockBits(GpBitmap* bitmap, const Rect* rect, UINT flags, PixelFormat format,
                                      BitmapData* data);
ZP_EXPORT GpStatus GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* data);

// --- device bitmaps (the stand-in for GDI's HBITMAP) ---
// The bitmap flattened over an opaque background colour (the background's
// alpha is ignored). DeleteObject and GetBitmapSize give FALSE for null.
ZP_EXPORT GpStatus GdipCreateHBITMAPFromBitmap(GpBitmap* bitmap, HBITMAP* hbmReturn, ARGB background);
// A device bitmap holding a copy of premultiplied 32-bit rows, alpha kept
// (what a layered window is fed with).
ZP_EXPORT HBITMAP CreateBitmapFromPremultiplied(int width, int height, int stride, const void* bits);
// A device bitmap of the rows a premultiplied lock of the bitmap handed out
// (data as the lock filled it), sharing them instead of copying: it keeps
// them after the unlock and never sees what is drawn on the bitmap later.
// Null when the bitmap is not locked so, or data belongs to another lock.
ZP_EXPORT HBITMAP CreateBitmapFromLockedBits(GpBitmap* bitmap, const BitmapData* data);
// A DIB section: a device bitmap whose pixels the program draws into, as
// 32-bit premultiplied rows, top-down (a negative biHeight; bottom-up rows
// and other depths are not offered, nor a file mapping: hSection null),
// through a bitmap made over *ppvBits with GdipCreateBitmapFromScan0. They
// start transparent. A layered window given it (UpdateLayeredWindow) shows
// these very pixels, with no copy: while a graphics is open on a bitmap
// over them, the window waits to paint (so it never shows half a drawing),
// and drawing waits while the window paints. So a graphics open on such a
// bitmap is for drawing only: the thread that holds it must not wait for
// the UI thread meanwhile. The pixels live until the section is deleted
// (DeleteObject) and no bitmap over them and no window showing them is
// left. Null, with *ppvBits null, for anything else or a size the bitmaps
// refuse.
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
ZP_EXPORT HBITMAP CreateDIBSection(void* hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                                   DWORD offset);
ZP_EXPORT BOOL DeleteObject(HBITMAP hbm);
ZP_EXPORT BOOL GetBitmapSize(HBITMAP hbm, SIZE* size);

// --- graphics on an image ---
// A graphics starts as GDI+'s does: bilinear image scaling, no
// anti-aliasing, source-over. An image takes one graphics at a time (a
// second is ObjectBusy). If the image is disposed first, the graphics draws
// no more (WrongState) and still has to be deleted.
ZP_EXPORT GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics);
ZP_EXPORT GpStatus GdipDeleteGraphics(GpGraphics* graphics);
ZP_EXPORT GpStatus GdipSetInterpolationMode(GpGraphics* graphics, InterpolationMode mode);
ZP_EXPORT GpStatus GdipSetSmoothingMode(GpGraphics* graphics, SmoothingMode mode);
ZP_EXPORT GpStatus GdipSetCompositingMode(GpGraphics* graphics, CompositingMode mode);
ZP_EXPORT GpStatus GdipSetPageUnit(GpGraphics* graphics, GpUnit unit);
// The clip, in world coordinates: drawing reaches only the pixels inside
// it. Replace sets it, Intersect narrows the clip in effect; the other
// modes are NotImplemented. A graphics starts unclipped, and GdipResetClip
// makes it so again.
ZP_EXPORT GpStatus GdipSetClipRectI(GpGraphics* graphics, int x, int y, int width, int height, CombineMode mode);
ZP_EXPORT GpStatus GdipResetClip(GpGraphics* graphics);
// Saves the clip, the modes and the page unit; restoring a state brings
// them back and drops every state saved after it. Restoring a state that
// is not saved (any more) changes nothing and is Ok, as in GDI+.
ZP_EXPORT GpStatus GdipSaveGraphics(GpGraphics* graphics, GraphicsState* state);
ZP_EXPORT GpStatus GdipRestoreGraphics(GpGraphics* graphics, GraphicsState state);
// The world transform: what is drawn from here on is scaled or moved,
// before what the transform did so far (prepend, GDI+'s default) or after
// it (append); a reset makes it the identity again. A graphics starts with
// the identity. A factor or offset that is not finite is InvalidParameter.
enum MatrixOrder : int { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };
ZP_EXPORT GpStatus GdipScaleWorldTransform(GpGraphics* graphics, float sx, float sy, MatrixOrder order);
ZP_EXPORT GpStatus GdipTranslateWorldTransform(GpGraphics* graphics, float dx, float dy, MatrixOrder order);
ZP_EXPORT GpStatus GdipResetWorldTransform(GpGraphics* graphics);
// The source image scaled into the rectangle.
ZP_EXPORT GpStatus GdipDrawImageRect(GpGraphics* graphics, GpImage* image, float x, float y, float width, float height);
ZP_EXPORT GpStatus GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, int x, int y, int width, int height);
ZP_EXPORT GpStatus GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, float x, float y, float width, float height);
ZP_EXPORT GpStatus GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, int x, int y, int width, int height);
ZP_EXPORT GpStatus GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path);
// A pen of width 1 outlines centred on the path. Pens have flat ends and
// mitred corners, as in GDI+; an inset pen draws inside the figure only.
ZP_EXPORT GpStatus GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path);

// --- brushes and pens ---
ZP_EXPORT GpStatus GdipCreateSolidFill(ARGB color, GpSolidFill** brush);
ZP_EXPORT GpStatus GdipDeleteBrush(GpBrush* brush);
ZP_EXPORT GpStatus GdipCreatePen1(ARGB color, float width, GpUnit unit, GpPen** pen);
ZP_EXPORT GpStatus GdipSetPenMode(GpPen* pen, GpPenAlignment alignment);
ZP_EXPORT GpStatus GdipDeletePen(GpPen* pen);

// --- paths ---
ZP_EXPORT GpStatus GdipCreatePath(GpFillMode fillMode, GpPath** path);
ZP_EXPORT GpStatus GdipDeletePath(GpPath* path);
ZP_EXPORT GpStatus GdipResetPath(GpPath* path);
// An arc of the ellipse in the rectangle, from startAngle sweeping
// sweepAngle degrees, both clockwise from the positive x axis in screen
// orientation (y down); it is joined to the figure's last point by a line.
ZP_EXPORT GpStatus GdipAddPathArcI(GpPath* path, int x, int y, int width, int height, float startAngle,
                                   float sweepAngle);
ZP_EXPORT GpStatus GdipClosePathFigure(GpPath* path);
// The text's outlines in the family at emSize pixels, laid out in the
// rectangle as GdipMeasureString lays it out (below), with the format's
// alignments, flags and trimming. A null family is InvalidParameter and adds
// nothing. length -1: up to the terminator. A rectangle of zero width or
// height adds nothing and is Ok. A null format lays out as a new one does.
// style is FontStyle bits (GDI+'s underline 4 and strikeout 8
// work too). Outlines may reach past the rectangle (a line taller than it,
// a glyph's overhang): clipping is the caller's.
ZP_EXPORT GpStatus GdipAddPathStringI(GpPath* path, LPCWSTR text, int length, const GpFontFamily* family,
                                      int style, float emSize, const Rect* layoutRect, const GpStringFormat* format);

// --- fonts and text layout ---
// A family counts as installed when Qt's font database knows it (by the
// name Qt lists, "Nimbus Sans [urw]" for one of several foundries, or by
// the family's own name without the tag), or when
// the system's font configuration substitutes another family for it (on
// Linux "Tahoma" is normally drawn in its configured substitute: a user
// expects text, not an empty box). Otherwise FontFamilyNotFound and null.
//
// The rule for "substitutes": fontconfig ends every name, known or made up,
// in the same fallback list (so asking Qt which family it would draw with
// says nothing: "NoSuchFontXyz123" resolves to DejaVu Sans just as "Tahoma"
// does). A name counts when fontconfig's configuration has a rule of its
// own for it: substituting the name yields a different family list than
// substituting a name no rule mentions. Stock rules cover the common
// Windows families (Arial and Times New Roman by metric-compatible aliases,
// Tahoma, Verdana and the like by their class, sans-serif or serif); Qt's
// own substitution table counts too. The family is then drawn in what Qt
// resolves the name to. The collection must be null (the system's fonts);
// without a QGuiApplication this is GdiplusNotInitialized.
ZP_EXPORT GpStatus GdipCreateFontFamilyFromName(LPCWSTR name, GpFontCollection* collection, GpFontFamily** family);
ZP_EXPORT GpStatus GdipDeleteFontFamily(GpFontFamily* family);
// The scalable (TrueType or OpenType) families, for the font lists, as
// Windows lists them: each family once (compared case-insensitively), by
// its own name (no "[foundry]" tag), sorted case-insensitively. Only names
// an installed font file declares as a family count, second names such as
// "DejaVu Sans Condensed" included; fontconfig's aliases ("Sans Serif",
// "Serif", "Monospace") are no families. Besides, the standard text
// families of a Windows system (Arial, Tahoma, Times New Roman, ...) are
// listed under their own names wherever a stand-in draws them, as
// GdipCreateFontFamilyFromName would. Every name listed is one
// GdipCreateFontFamilyFromName accepts.
ZP_EXPORT std::vector<std::u16string> EnumScalableFontFamilies();
// Reads the system's fonts into the font database now (fontconfig's
// configuration, every family), which the first text drawn would otherwise
// wait for; any thread, e.g. one of its own while the program starts.
// Nothing without a QGuiApplication.
ZP_EXPORT void PrepareFontDatabase();
// Lets go of the calling thread's font caches (the fonts it loaded at every
// size it measured or drew); they are built again when it next draws text.
// For a thread that draws text rarely, at the end of its work.
ZP_EXPORT void ReleaseThreadFontCaches();
// A string format starts near/near with the given flags and, as in GDI+,
// StringTrimmingCharacter; the language is kept but changes nothing.
ZP_EXPORT GpStatus GdipCreateStringFormat(int formatAttributes, WORD language, GpStringFormat** format);
ZP_EXPORT GpStatus GdipDeleteStringFormat(GpStringFormat* format);
ZP_EXPORT GpStatus GdipSetStringFormatAlign(GpStringFormat* format, StringAlignment align);
ZP_EXPORT GpStatus GdipSetStringFormatLineAlign(GpStringFormat* format, StringAlignment align);
ZP_EXPORT GpStatus GdipSetStringFormatFlags(GpStringFormat* format, int flags);
ZP_EXPORT GpStatus GdipGetStringFormatFlags(const GpStringFormat* format, int* flags);
// StringTrimmingEllipsisPath is NotImplemented (the docklet cuts no paths).
ZP_EXPORT GpStatus GdipSetStringFormatTrimming(GpStringFormat* format, StringTrimming trimming);
ZP_EXPORT GpStatus GdipGetStringFormatTrimming(const GpStringFormat* format, StringTrimming* trimming);

// A font: a family at an em size in pixels (UnitPixel, or UnitWorld, which
// is the same on a bitmap; UnitDisplay is InvalidParameter, as in GDI+) in
// FontStyle bits. The font keeps its own copy of the family.
ZP_EXPORT GpStatus GdipCreateFont(const GpFontFamily* family, float emSize, int style, GpUnit unit, GpFont** font);
ZP_EXPORT GpStatus GdipDeleteFont(GpFont* font);

// How text is laid out in a rectangle, here and in GdipAddPathStringI:
// - Lines break at CR, LF or CRLF, and where the next word would cross the
//   rectangle's width: after white space, and before or after a character
//   of the scripts written without spaces (Chinese, Japanese kana). A word
//   is never broken inside unless it is wider than the whole width on its
//   own, and then at a character boundary. No-break spaces join words.
//   StringFormatFlagsNoWrap: only the explicit breaks.
// - Lines are kept while they begin above the rectangle's bottom (the last
//   one may cross it); with StringFormatFlagsLineLimit only lines wholly
//   inside are kept, and none when even the first does not fit.
// - When text is left over (lines dropped, or a line wider than the width
//   under NoWrap), trimming cuts the last kept line (each too wide line
//   under NoWrap) to what fits: Character and Word at a character or word
//   boundary; EllipsisCharacter and EllipsisWord the same with an
//   ellipsis ("…", U+2026) after it (EllipsisWord at a character boundary
//   when not even the line's first word fits beside the ellipsis). None
//   leaves the lines as they are.
// - Line heights are the font's ascent and descent; a line's width leaves
//   out the white space it ends with. The alignments place the lines in the
//   rectangle; text taller or wider than it overflows on the aligned sides.
//
// GdipMeasureString: the text laid out in layoutRect, whose zero width or
// height means no limit that way (lines then start at the rectangle's left
// or top, aligned within the widest). boundingBox: the kept lines as placed
// (left of the leftmost, top of the first, the widest line's width, the
// lines' height); codepointsFitted: the UTF-16 units shown (an ellipsis not
// counted; all of them, trailing white space included, when the whole text
// fits); linesFilled: the lines kept. Each output may be null. An empty
// text measures 0 x 0 at the rectangle's corner.
ZP_EXPORT GpStatus GdipMeasureString(GpGraphics* graphics, LPCWSTR string, int length, const GpFont* font,
                                     const RectF* layoutRect, const GpStringFormat* stringFormat, RectF* boundingBox,
                                     int* codepointsFitted, int* linesFilled);

// --- system colours ---
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_BTNFACE = 15;
// A COLORREF (0x00BBGGRR) from the application style's palette: menu from
// Window, window from Base, menu text from WindowText, button face from
// Button. Without a QGuiApplication, a default Windows desktop's colours.
// Another index gives 0.
ZP_EXPORT COLORREF GetSysColor(int index);

}  // namespace platform
