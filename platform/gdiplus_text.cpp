// Font families, string formats and text added to paths, on Qt's font
// database and text layout; fontconfig tells which names it stands in for.
#include "platform/gdiplus.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QSet>
#include <QTextLayout>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/qt_bridge.h"
#include "platform/text.h"

namespace platform {

struct GpFontFamily {
    QString name;  // the family Qt draws with
};

struct GpStringFormat {
    int attributes = 0;
    StringAlignment align = StringAlignmentNear;
    StringAlignment lineAlign = StringAlignmentNear;
};

namespace {

// Qt's font database ends the process when there is no QGuiApplication.
bool HaveGuiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

QString ToQString(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// The families fontconfig would try for `name` followed by a generic family,
// after its configured substitutions, leaving out the name itself.
std::vector<std::string> SubstitutedFamilies(const QByteArray& name, const char* generic) {
    std::vector<std::string> families;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return families;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcChar8* family = nullptr;
    for (int i = 1; FcPatternGetString(pattern, FC_FAMILY, i, &family) == FcResultMatch; ++i)
        families.emplace_back(reinterpret_cast<const char*>(family));
    FcPatternDestroy(pattern);
    return families;
}

// Whether the system's font configuration has a rule for this name (an
// alias, a metric-compatible family, a generic class). Every name, known or
// not, ends in the same fallback list, so that list says nothing; what
// tells is whether substituting the name differs from substituting a name
// nobody configured. The generic family after the name keeps fontconfig's
// catch-all "unclassified means sans-serif" rule quiet; trying it twice,
// with two different generics, keeps a name classified as exactly that
// generic from hiding behind it. Substituting takes fontconfig a tenth of a
// millisecond and the font lists ask about the same Windows names each time,
// so each name's answer is kept: like the unconfigured lists it is compared
// with, it holds for the configuration the process started with.
bool FontconfigKnows(const QString& name) {
    static const char* const kGenerics[] = {"monospace", "serif"};
    static const auto kUnconfigured = [] {
        const QByteArray nobody("zandelle unconfigured family");
        return std::pair(SubstitutedFamilies(nobody, kGenerics[0]), SubstitutedFamilies(nobody, kGenerics[1]));
    }();
    static std::mutex mutex;
    static QHash<QString, bool> known;
    const QString key = name.toCaseFolded();
    std::lock_guard<std::mutex> lock(mutex);
    auto it = known.constFind(key);
    if (it != known.constEnd()) return *it;
    const QByteArray utf8 = name.toUtf8();
    const bool configured = SubstitutedFamilies(utf8, kGenerics[0]) != kUnconfigured.first ||
                            SubstitutedFamilies(utf8, kGenerics[1]) != kUnconfigured.second;
    known.insert(key, configured);
    return configured;
}

// Qt lists a family that more than one foundry makes once per foundry, as
// "Family [Foundry]"; this is the family's own name.
// A view, so the names of Qt's font database are never copied (nor their
// shared data counted) on the worker threads that draw text.
QStringView WithoutFoundry(QStringView family) {
    if (!family.endsWith(u']')) return family;
    const qsizetype open = family.lastIndexOf(QStringLiteral(" ["));
    return open > 0 ? family.left(open) : family;
}

// Qt's font database is filled on first use, under a lock of Qt's that the
// thread checker cannot see; the layer's own lock orders every look-up of
// it from the threads that draw, and the lists the settings make.
std::mutex& FontDatabaseMutex() {
    static std::mutex mutex;
    return mutex;
}

// Every family name an installed font file declares, its second names too
// ("DejaVu Sans Condensed" beside "DejaVu Sans"), case-folded. Qt's list
// adds fontconfig's aliases ("Sans Serif", "Monospace"), which no file
// declares. Nothing when fontconfig cannot say.
std::optional<QSet<QString>> DeclaredFamilies() {
    std::optional<QSet<QString>> declared;
    FcPattern* any = FcPatternCreate();
    FcObjectSet* familyOnly = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = any != nullptr && familyOnly != nullptr ? FcFontList(nullptr, any, familyOnly) : nullptr;
    if (fonts != nullptr) {
        declared.emplace();
        for (int i = 0; i < fonts->nfont; ++i) {
            FcChar8* family = nullptr;
            for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
                declared->insert(QString::fromUtf8(reinterpret_cast<const char*>(family)).toCaseFolded());
        }
        FcFontSetDestroy(fonts);
    }
    if (familyOnly != nullptr) FcObjectSetDestroy(familyOnly);
    if (any != nullptr) FcPatternDestroy(any);
    return declared;
}

// Whether a family that is not installed is drawn in another by a rule:
// Qt's substitution table or the system's font configuration.
bool HasStandIn(const QString& name) { return !QFont::substitutes(name).isEmpty() || FontconfigKnows(name); }

// The family Qt draws `wanted` with, given Qt's list of installed
// families; empty when it is neither installed nor has a stand-in.
QString DrawingFamily(const QString& wanted, const QStringList& installed) {
    for (const QString& candidate : installed) {
        const QStringView family = WithoutFoundry(candidate);
        if (family.compare(wanted, Qt::CaseInsensitive) == 0) return family.toString();
        if (family.size() != candidate.size() && candidate.compare(wanted, Qt::CaseInsensitive) == 0)
            return QStringView(candidate).toString();
    }
    if (!HasStandIn(wanted)) return {};
    // The configured stand-in is whatever Qt resolves the name to.
    return QFontInfo(QFont(wanted)).family();
}

// Text families every Windows system has, which programs name as defaults;
// each is listed under its own name where something stands in for it here.
// The display faces (Impact, Comic Sans MS) are left out: their rules only
// class them "fantasy" or "cursive", which may be any font at all, dingbats
// included.
constexpr const char16_t* kWindowsFamilies[] = {
    u"Arial",    u"Courier New", u"Georgia",         u"Lucida Console", u"Microsoft Sans Serif",
    u"Segoe UI", u"Tahoma",      u"Times New Roman", u"Trebuchet MS",   u"Verdana",
};

qreal AlignedOffset(StringAlignment align, qreal room) {
    switch (align) {
        case StringAlignmentCenter: return room / 2;
        case StringAlignmentFar: return room;
        default: return 0;
    }
}

}  // namespace

GpStatus GdipCreateFontFamilyFromName(LPCWSTR name, GpFontCollection* collection, GpFontFamily** family) {
    if (name == nullptr || family == nullptr) return InvalidParameter;
    *family = nullptr;
    // Only the installed fonts are offered; the layer hands out no collections.
    if (collection != nullptr) return InvalidParameter;
    if (!HaveGuiApplication()) return GdiplusNotInitialized;
    const QString wanted = ToQString(WideView(name)).trimmed();
    if (wanted.isEmpty()) return FontFamilyNotFound;
    std::lock_guard<std::mutex> lock(FontDatabaseMutex());
    const QString drawWith = DrawingFamily(wanted, QFontDatabase::families());
    if (drawWith.isEmpty()) return FontFamilyNotFound;
    *family = new GpFontFamily{drawWith};
    return Ok;
}

GpStatus GdipDeleteFontFamily(GpFontFamily* family) {
    if (family == nullptr) return InvalidParameter;
    delete family;
    return Ok;
}

namespace detail {

QStringList ListFontFamilies(const QStringList& installed, const std::optional<QSet<QString>>& declared,
                             const std::function<bool(const QString&)>& hasStandIn) {
    const auto isDeclared = [&](const QString& family) {
        return !declared || declared->contains(family.toCaseFolded());
    };
    QStringList families;
    for (const QString& family : installed) {
        // The foundry tag goes, unless a font file itself names its family so.
        const QString listed =
            declared && declared->contains(family.toCaseFolded()) ? family : WithoutFoundry(family).toString();
        if (isDeclared(listed)) families << listed;
    }
    for (const char16_t* windowsFamily : kWindowsFamilies) {
        const QString name = QString::fromUtf16(windowsFamily);
        if (!families.contains(name, Qt::CaseInsensitive) && hasStandIn(name)) families << name;
    }
    std::sort(families.begin(), families.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    // Foundries of one family, and names that differ only in case, are one family.
    families.erase(std::unique(families.begin(), families.end(),
                               [](const QString& a, const QString& b) {
                                   return a.compare(b, Qt::CaseInsensitive) == 0;
                               }),
                   families.end());
    return families;
}

}  // namespace detail

std::vector<std::u16string> EnumScalableFontFamilies() {
    std::vector<std::u16string> result;
    if (!HaveGuiApplication()) return result;
    std::lock_guard<std::mutex> lock(FontDatabaseMutex());
    QStringList scalable;
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(family)) continue;
        if (QFontDatabase::isSmoothlyScalable(family) || QFontDatabase::isScalable(family)) scalable << family;
    }
    // Resolving a stand-in would load its font; that there is one is enough.
    const QStringList families = detail::ListFontFamilies(scalable, DeclaredFamilies(), HasStandIn);
    result.reserve(static_cast<std::size_t>(families.size()));
    for (const QString& family : families) result.emplace_back(family.toStdU16String());
    return result;
}

GpStatus GdipCreateStringFormat(int formatAttributes, WORD, GpStringFormat** format) {
    if (format == nullptr) return InvalidParameter;
    *format = new GpStringFormat{formatAttributes};
    return Ok;
}

GpStatus GdipDeleteStringFormat(GpStringFormat* format) {
    if (format == nullptr) return InvalidParameter;
    delete format;
    return Ok;
}

GpStatus GdipSetStringFormatAlign(GpStringFormat* format, StringAlignment align) {
    if (format == nullptr) return InvalidParameter;
    if (align < StringAlignmentNear || align > StringAlignmentFar) return InvalidParameter;
    format->align = align;
    return Ok;
}

GpStatus GdipSetStringFormatLineAlign(GpStringFormat* format, StringAlignment align) {
    if (format == nullptr) return InvalidParameter;
    if (align < StringAlignmentNear || align > StringAlignmentFar) return InvalidParameter;
    format->lineAlign = align;
    return Ok;
}

GpStatus GdipAddPathStringI(GpPath* path, LPCWSTR text, int length, const GpFontFamily* family, int style,
                            float emSize, const Rect* layoutRect, const GpStringFormat* format) {
    if (path == nullptr || text == nullptr || family == nullptr || layoutRect == nullptr) return InvalidParameter;
    if (length < -1 || !std::isfinite(emSize) || emSize <= 0) return InvalidParameter;
    if (style < 0 || style > 15) return InvalidParameter;  // bold, italic, underline, strikeout
    if (layoutRect->Width < 0 || layoutRect->Height < 0) return InvalidParameter;
    if (!HaveGuiApplication()) return GdiplusNotInitialized;
    if (layoutRect->Width == 0 || layoutRect->Height == 0) return Ok;

    // An explicit length still stops at a terminator: nothing is read past it.
    std::u16string_view units = WideView(text);
    if (length >= 0) units = units.substr(0, static_cast<std::size_t>(length));
    QString str = ToQString(units);
    if (str.isEmpty()) return Ok;
    // QTextLayout breaks lines only at the Unicode line separator.
    str.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    str.replace(QChar('\r'), QChar::LineSeparator);
    str.replace(QChar('\n'), QChar::LineSeparator);

    // Qt sizes fonts in whole pixels: lay out at the nearest whole size in a
    // box scaled to match, then scale the outlines to the requested em.
    const int pixelSize = std::max(1, static_cast<int>(std::lround(emSize)));
    const qreal scale = qreal(emSize) / pixelSize;
    QFont font(family->name);
    font.setPixelSize(pixelSize);
    font.setBold((style & FontStyleBold) != 0);
    font.setItalic((style & FontStyleItalic) != 0);
    font.setUnderline((style & 4) != 0);
    font.setStrikeOut((style & 8) != 0);
    // Outlines are unhinted, so the layout's advances should be too.
    font.setHintingPreference(QFont::PreferNoHinting);
    const qreal boxWidth = layoutRect->Width / scale;
    const qreal boxHeight = layoutRect->Height / scale;

    QTextLayout layout(str, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(boxWidth);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();

    const StringAlignment align = format ? format->align : StringAlignmentNear;
    const StringAlignment lineAlign = format ? format->lineAlign : StringAlignmentNear;
    // Text taller than the box overflows it on both sides when centred;
    // clipping is the drawing's business, not the layout's.
    const qreal top = AlignedOffset(lineAlign, boxHeight - height);
    const QFontMetricsF metrics(font);
    QPainterPath glyphs;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        QString part = str.mid(line.textStart(), line.textLength());
        // The spaces or break a line ends with take no room in it.
        while (!part.isEmpty() && part.back().isSpace()) part.chop(1);
        if (part.isEmpty()) continue;
        const qreal left = AlignedOffset(align, boxWidth - metrics.horizontalAdvance(part));
        glyphs.addText(QPointF(left, top + line.y() + line.ascent()), font, part);
    }
    QTransform place;
    place.translate(layoutRect->X, layoutRect->Y);
    place.scale(scale, scale);
    path->outline.addPath(place.map(glyphs));
    path->figureClosed = true;
    return Ok;
}

}  // namespace platform
