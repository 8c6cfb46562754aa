// Font families, string formats and text added to paths, on Qt's font
// database and text layout; fontconfig tells which names it stands in for.
#include "platform/gdiplus.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QPainterPath>
#include <QRawFont>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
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
    StringTrimming trimming = StringTrimmingCharacter;  // GDI+'s default
};

struct GpFont {
    QString family;  // the family Qt draws with
    float emSize;
    int style;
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

void PrepareFontDatabase() {
    if (!HaveGuiApplication()) return;
    std::lock_guard<std::mutex> lock(FontDatabaseMutex());
    (void)QFontDatabase::families();
}

void ReleaseThreadFontCaches() {
    if (!HaveGuiApplication()) return;
    // Qt's own step for a thread's font cache at its exit: the engines go
    // with their last user, and a font still held here finds its engine
    // anew in the next cache.
    QFont::cleanup();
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

GpStatus GdipSetStringFormatFlags(GpStringFormat* format, int flags) {
    if (format == nullptr) return InvalidParameter;
    format->attributes = flags;
    return Ok;
}

GpStatus GdipGetStringFormatFlags(const GpStringFormat* format, int* flags) {
    if (format == nullptr || flags == nullptr) return InvalidParameter;
    *flags = format->attributes;
    return Ok;
}

GpStatus GdipSetStringFormatTrimming(GpStringFormat* format, StringTrimming trimming) {
    if (format == nullptr) return InvalidParameter;
    if (trimming == StringTrimmingEllipsisPath) return NotImplemented;
    if (trimming < StringTrimmingNone || trimming > StringTrimmingEllipsisWord) return InvalidParameter;
    format->trimming = trimming;
    return Ok;
}

GpStatus GdipGetStringFormatTrimming(const GpStringFormat* format, StringTrimming* trimming) {
    if (format == nullptr || trimming == nullptr) return InvalidParameter;
    *trimming = format->trimming;
    return Ok;
}

GpStatus GdipCreateFont(const GpFontFamily* family, float emSize, int style, GpUnit unit, GpFont** font) {
    if (font == nullptr) return InvalidParameter;
    *font = nullptr;
    if (family == nullptr || !std::isfinite(emSize) || emSize <= 0) return InvalidParameter;
    if (style < 0 || style > 15) return InvalidParameter;  // bold, italic, underline, strikeout
    if (unit != UnitPixel && unit != UnitWorld) return InvalidParameter;
    *font = new GpFont{family->name, emSize, style};
    return Ok;
}

GpStatus GdipDeleteFont(GpFont* font) {
    if (font == nullptr) return InvalidParameter;
    delete font;
    return Ok;
}

namespace {

constexpr QChar kEllipsis(0x2026);
// Room for rounding: a text measured to fit a box exactly still fits it.
constexpr qreal kSlack = 1e-3;

// White space a line may break after; the no-break spaces (U+00A0, U+2007,
// U+202F) join the words beside them.
bool IsBreakingSpace(QChar c) {
    const char16_t u = c.unicode();
    if (u == u' ' || u == u'\t' || u == 0x1680 || u == 0x205F || u == 0x3000) return true;
    return u >= 0x2000 && u <= 0x200A && u != 0x2007;
}

// The scripts written without spaces between words, whose lines break
// between characters: CJK symbols, kana and ideographs (and their
// compatibility and full-width forms). Korean is written with spaces.
bool IsUnspacedScript(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x2E80 && u <= 0x9FFF && !(u >= 0x3130 && u <= 0x318F)) || (u >= 0xF900 && u <= 0xFAFF) ||
           (u >= 0xFF00 && u <= 0xFFEF);
}

// One line as laid out: the source units it covers, and what it shows.
struct LaidLine {
    qsizetype start = 0;
    qsizetype end = 0;    // just past its trailing white space, or the cut
    qsizetype shown = 0;  // just past the last unit shown
    QString text;         // as drawn, an ellipsis included
    qreal width = 0;
    bool trimmed = false;
};

struct LaidText {
    QFont font;        // at a whole pixel size
    qreal scale = 1;   // from that size to the em asked for
    qreal lineHeight = 0;
    qreal ascent = 0;
    std::vector<LaidLine> lines;  // the kept ones
    qsizetype fitted = 0;
};

class Layout {
public:
    Layout(const QString& text, const QFont& font, const GpStringFormat& format, qreal boxWidth, qreal boxHeight)
        : text_(text), metrics_(font), format_(format), width_(boxWidth), height_(boxHeight) {
        // Where a line may begin, and the character (grapheme) boundaries,
        // found once for the whole text.
        const qsizetype n = text_.size();
        mayBreak_.assign(static_cast<std::size_t>(n) + 1, 0);
        grapheme_.assign(static_cast<std::size_t>(n) + 1, 0);
        advances_.assign(static_cast<std::size_t>(n) + 1, 0);
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text_);
        for (qsizetype p = graphemes.toNextBoundary(); p != -1; p = graphemes.toNextBoundary())
            grapheme_[static_cast<std::size_t>(p)] = 1;
        for (qsizetype p = 0; p < n; ++p)
            advances_[static_cast<std::size_t>(p) + 1] =
                advances_[static_cast<std::size_t>(p)] + metrics_.horizontalAdvance(text_[p]);
        // Unicode's line breaks matter only beside the unspaced scripts.
        const bool unspaced = std::any_of(text_.begin(), text_.end(), IsUnspacedScript);
        QTextBoundaryFinder unicodeBreaks(QTextBoundaryFinder::Line, unspaced ? text_ : QString());
        for (qsizetype p = 1; p < n; ++p) {
            const QChar before = text_[p - 1], at = text_[p];
            bool may = false;
            if (IsBreakingSpace(at)) {
                may = false;
            } else if (IsBreakingSpace(before)) {
                may = true;
            } else if (IsUnspacedScript(before) || IsUnspacedScript(at)) {
                // Between characters of those scripts only where Unicode
                // allows a break: never before a closing mark, say.
                unicodeBreaks.setPosition(p);
                may = unicodeBreaks.isAtBoundary() && grapheme_[static_cast<std::size_t>(p)];
            }
            mayBreak_[static_cast<std::size_t>(p)] = may;
        }
    }

    void Run(LaidText* out) {
        out->lineHeight = metrics_.height();
        out->ascent = metrics_.ascent();
        if (text_.isEmpty()) return;
        // Lines past the box's bottom are never kept: breaking stops one
        // line after the last that could be, which tells that text is left.
        if (height_ > 0 && out->lineHeight > 0)
            limit_ = static_cast<std::size_t>(height_ / out->lineHeight) + 2;
        std::vector<LaidLine> lines;
        for (qsizetype start = 0;;) {
            qsizetype end = start;
            while (end < text_.size() && text_[end] != u'\r' && text_[end] != u'\n') ++end;
            BreakParagraph(start, end, &lines);
            if (end == text_.size() || lines.size() >= limit_) break;
            start = end + (text_[end] == u'\r' && end + 1 < text_.size() && text_[end + 1] == u'\n' ? 2 : 1);
            lines.back().end = start;  // the break belongs to the line it ends
        }

        std::size_t kept = 0;
        for (qreal y = 0; kept < lines.size(); ++kept, y += out->lineHeight) {
            if (height_ <= 0) continue;
            const bool inside = (format_.attributes & StringFormatFlagsLineLimit)
                                    ? y + out->lineHeight <= height_ + kSlack
                                    : y < height_ - kSlack || kept == 0;
            if (!inside) break;
        }
        const bool leftOver = kept < lines.size();
        lines.resize(kept);
        const bool noWrap = (format_.attributes & StringFormatFlagsNoWrap) != 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const bool last = i + 1 == lines.size();
            if ((last && leftOver) || (noWrap && width_ > 0 && lines[i].width > width_ + kSlack))
                Trim(&lines[i], last && leftOver);
        }
        out->fitted = lines.empty() ? 0 : leftOver || lines.back().trimmed ? lines.back().shown : text_.size();
        out->lines = std::move(lines);
    }

private:
    qreal Width(qsizetype from, qsizetype to) const {
        while (to > from && IsBreakingSpace(text_[to - 1])) --to;
        return metrics_.horizontalAdvance(text_.mid(from, to - from));
    }

    // Whether the units are wider than the box: a text whose characters'
    // own advances add up to more than twice the width is (shaping, kerning
    // and marks change the sum far less), and is not shaped to tell.
    bool TooWide(qsizetype from, qsizetype to) const {
        const qreal sum = advances_[static_cast<std::size_t>(to)] - advances_[static_cast<std::size_t>(from)];
        if (sum > 2 * width_ + 1) return true;
        return Width(from, to) > width_ + kSlack;
    }

    // Whether a line that began at `from` may end, and the next begin, at p.
    bool MayBreakAt(qsizetype p, qsizetype from) const {
        return p > from && p < text_.size() && mayBreak_[static_cast<std::size_t>(p)];
    }

    // The furthest character boundary in (from, to] at which the units from
    // `from` still fit the width with `tail` after them; from when none
    // does, or the first boundary when atLeastOne.
    qsizetype CharacterCut(qsizetype from, qsizetype to, const QString& tail, bool atLeastOne) const {
        // Nothing fits past where the characters' own advances add up to
        // twice the width; before that, a prefix is the wider the longer.
        const auto sums = advances_.begin();
        const qsizetype reach =
            std::upper_bound(sums + from, sums + to + 1, advances_[static_cast<std::size_t>(from)] + 2 * width_ + 1) -
            sums - 1;
        std::vector<qsizetype> boundaries;
        for (qsizetype next = from + 1; next <= to; ++next) {
            if (!grapheme_[static_cast<std::size_t>(next)]) continue;
            if (next > reach && !boundaries.empty()) break;
            boundaries.push_back(next);
        }
        if (boundaries.empty()) return from;
        const auto fits = [&](qsizetype next) {
            return metrics_.horizontalAdvance(text_.mid(from, next - from) + tail) <= width_ + kSlack;
        };
        // The last boundary that fits: a binary search over them.
        std::size_t low = 0, high = boundaries.size();  // boundaries[0, low) fit, [high, end) do not
        while (low < high) {
            const std::size_t mid = (low + high) / 2;
            if (fits(boundaries[mid]))
                low = mid + 1;
            else
                high = mid;
        }
        if (low > 0) return boundaries[low - 1];
        return atLeastOne ? boundaries[0] : from;
    }

    void AddLine(qsizetype start, qsizetype end, std::vector<LaidLine>* lines) const {
        LaidLine line;
        line.start = start;
        line.end = end;
        line.shown = end;
        while (line.shown > start && IsBreakingSpace(text_[line.shown - 1])) --line.shown;
        line.text = text_.mid(start, line.shown - start);
        line.width = metrics_.horizontalAdvance(line.text);
        lines->push_back(std::move(line));
    }

    void BreakParagraph(qsizetype from, qsizetype to, std::vector<LaidLine>* lines) const {
        if (from == to || width_ <= 0 || (format_.attributes & StringFormatFlagsNoWrap)) {
            AddLine(from, to, lines);
            return;
        }
        for (qsizetype start = from; start < to && lines->size() < limit_;) {
            // The furthest break whose line still fits; widths only grow.
            qsizetype end = -1;
            for (qsizetype p = start + 1; p <= to; ++p) {
                if (p < to && !MayBreakAt(p, start)) continue;
                if (TooWide(start, p)) break;
                end = p;
            }
            if (end == -1) {
                // The first word alone is wider than the line: the only
                // place left to break is inside it.
                qsizetype wordEnd = start + 1;
                while (wordEnd < to && !MayBreakAt(wordEnd, start)) ++wordEnd;
                end = CharacterCut(start, wordEnd, QString(), true);
            }
            AddLine(start, end, lines);
            start = end;
        }
    }

    // Cuts a line to what fits the width, with an ellipsis for the
    // ellipsis trimmings; `textLeftOver` says text follows the line unseen.
    void Trim(LaidLine* line, bool textLeftOver) const {
        const StringTrimming trimming = format_.trimming;
        if (trimming == StringTrimmingNone) return;
        const bool ellipsis = trimming == StringTrimmingEllipsisCharacter || trimming == StringTrimmingEllipsisWord;
        const bool byWord = trimming == StringTrimmingWord || trimming == StringTrimmingEllipsisWord;
        const QString tail = ellipsis ? QString(kEllipsis) : QString();
        const bool bounded = width_ > 0;
        const qreal tailWidth = ellipsis ? metrics_.horizontalAdvance(tail) : 0;
        const auto fits = [&](qsizetype to) {
            if (!bounded) return true;
            const qreal sum = advances_[static_cast<std::size_t>(to)] - advances_[static_cast<std::size_t>(line->start)];
            return sum <= 2 * width_ + 1 && Width(line->start, to) + tailWidth <= width_ + kSlack;
        };
        qsizetype cut = -1;
        if (fits(line->shown)) {
            if (!ellipsis || !textLeftOver) return;  // nothing to cut, nothing to add
            cut = line->shown;
        }
        if (cut == -1 && byWord) {
            for (qsizetype p = line->shown - 1; p > line->start && cut == -1; --p)
                if (MayBreakAt(p, line->start) && fits(p)) cut = p;
        }
        if (cut == -1) cut = CharacterCut(line->start, line->shown, tail, false);
        while (cut > line->start && IsBreakingSpace(text_[cut - 1])) --cut;
        line->shown = cut;
        line->trimmed = true;
        line->text = text_.mid(line->start, cut - line->start);
        if (ellipsis && (!bounded || metrics_.horizontalAdvance(tail) <= width_ + kSlack)) line->text += tail;
        line->width = metrics_.horizontalAdvance(line->text);
    }

    const QString& text_;
    std::vector<char> mayBreak_, grapheme_;
    std::vector<qreal> advances_;  // the characters' own advances, summed
    QFontMetricsF metrics_;
    const GpStringFormat& format_;
    qreal width_, height_;  // 0: no limit
    std::size_t limit_ = std::numeric_limits<std::size_t>::max();  // lines worth breaking
};

// The text laid out at the em size in a box of the size (0: no limit that
// way), in units of the font's whole pixel size.
LaidText LayOut(const QString& text, const QString& family, int style, float emSize, qreal boxWidth,
                qreal boxHeight, const GpStringFormat* format) {
    LaidText laid;
    // Qt sizes fonts in whole pixels: lay out at the nearest whole size in a
    // box scaled to match; the outlines are then scaled to the em asked for.
    const int pixelSize = std::max(1, static_cast<int>(std::lround(emSize)));
    laid.scale = qreal(emSize) / pixelSize;
    laid.font = QFont(family);
    laid.font.setPixelSize(pixelSize);
    laid.font.setBold((style & FontStyleBold) != 0);
    laid.font.setItalic((style & FontStyleItalic) != 0);
    laid.font.setUnderline((style & 4) != 0);
    laid.font.setStrikeOut((style & 8) != 0);
    // Outlines are unhinted, so the layout's advances should be too.
    laid.font.setHintingPreference(QFont::PreferNoHinting);
    const GpStringFormat defaults;
    Layout(text, laid.font, format ? *format : defaults, boxWidth / laid.scale, boxHeight / laid.scale).Run(&laid);
    return laid;
}

// Where the kept lines go: the block's top and each line's left, in the
// layout's units, from the box's corner.
struct Placement {
    qreal top = 0;
    std::vector<qreal> left;
    qreal widest = 0;
};

Placement Place(const LaidText& laid, qreal boxWidth, qreal boxHeight, const GpStringFormat* format) {
    const StringAlignment align = format ? format->align : StringAlignmentNear;
    const StringAlignment lineAlign = format ? format->lineAlign : StringAlignmentNear;
    Placement place;
    for (const LaidLine& line : laid.lines) place.widest = std::max(place.widest, line.width);
    const qreal height = laid.lineHeight * static_cast<qreal>(laid.lines.size());
    if (boxHeight > 0) place.top = AlignedOffset(lineAlign, boxHeight / laid.scale - height);
    const qreal room = boxWidth > 0 ? boxWidth / laid.scale : place.widest;
    for (const LaidLine& line : laid.lines) place.left.push_back(AlignedOffset(align, room - line.width));
    return place;
}

QString TextOf(LPCWSTR text, int length) {
    // An explicit length still stops at a terminator: nothing is read past it.
    std::u16string_view units = WideView(text);
    if (length >= 0) units = units.substr(0, static_cast<std::size_t>(length));
    return ToQString(units);
}

}  // namespace

GpStatus GdipMeasureString(GpGraphics* graphics, LPCWSTR string, int length, const GpFont* font,
                           const RectF* layoutRect, const GpStringFormat* stringFormat, RectF* boundingBox,
                           int* codepointsFitted, int* linesFilled) {
    if (graphics == nullptr || string == nullptr || font == nullptr || layoutRect == nullptr) return InvalidParameter;
    if (length < -1) return InvalidParameter;
    const RectF& box = *layoutRect;
    if (!std::isfinite(box.X) || !std::isfinite(box.Y) || !std::isfinite(box.Width) || !std::isfinite(box.Height) ||
        box.Width < 0 || box.Height < 0)
        return InvalidParameter;
    if (!HaveGuiApplication()) return GdiplusNotInitialized;
    const QString text = TextOf(string, length);
    const LaidText laid = LayOut(text, font->family, font->style, font->emSize, box.Width, box.Height, stringFormat);
    const Placement place = Place(laid, box.Width, box.Height, stringFormat);
    if (boundingBox != nullptr) {
        qreal left = place.left.empty() ? 0 : *std::min_element(place.left.begin(), place.left.end());
        *boundingBox = RectF{box.X + static_cast<float>(left * laid.scale),
                             box.Y + static_cast<float>(place.top * laid.scale),
                             static_cast<float>(place.widest * laid.scale),
                             static_cast<float>(laid.lineHeight * laid.scale * qreal(laid.lines.size()))};
    }
    if (codepointsFitted != nullptr) *codepointsFitted = static_cast<int>(laid.fitted);
    if (linesFilled != nullptr) *linesFilled = static_cast<int>(laid.lines.size());
    return Ok;
}

namespace {

// Glyph outlines by font and glyph: Qt reads a glyph's outline from the font
// file each time a text is added to a path (a caption's dozens of glyphs
// cost more than the rest of its drawing), while the same glyphs come back
// in every caption and every redraw of the dock icon's text.
class GlyphOutlines {
public:
    static GlyphOutlines& Get() {
        static GlyphOutlines* outlines = new GlyphOutlines;  // for the process: workers draw text too
        return *outlines;
    }
    // The font's key, made once for the glyphs of a run.
    static QString Key(const QRawFont& font) {
        return font.familyName() + u'\n' + font.styleName() + u'\n' + QString::number(font.pixelSize(), 'g', 9) +
               u'\n' + QString::number(font.weight()) + u'\n' + QString::number(int(font.style())) + u'\n' +
               QString::number(int(font.hintingPreference()));
    }
    QPainterPath Of(const QString& key, const QRawFont& font, quint32 glyph) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = outlines_.find(std::make_pair(key, glyph));
            if (it != outlines_.end()) return it->second;
        }
        QPainterPath outline = font.pathForGlyph(glyph);
        std::lock_guard<std::mutex> lock(mutex_);
        // A bound on what a long-running dock keeps: all of it goes at once,
        // and the glyphs in use come back with the next texts.
        if (outlines_.size() >= kMaxOutlines) outlines_.clear();
        outlines_.emplace(std::make_pair(key, glyph), outline);
        return outline;
    }

private:
    static constexpr std::size_t kMaxOutlines = 4096;
    std::mutex mutex_;
    std::map<std::pair<QString, quint32>, QPainterPath> outlines_;
};

// What QPainterPath::addText adds for one line with its baseline's left end
// at origin: the same layout and glyph positions, the outlines from the
// cache. Underlined or struck-out text is left to Qt (its lines are part of
// the outline).
void AddLineOutline(QPainterPath& path, const QPointF& origin, const QFont& font, const QString& text) {
    if (font.underline() || font.strikeOut() || font.overline()) {
        path.addText(origin, font, text);
        return;
    }
    QTextLayout layout(text, font);
    layout.setCacheEnabled(true);
    QTextOption option = layout.textOption();
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) return;
    // Glyph positions are from the line's top; the origin is on its baseline.
    const QPointF at = origin - QPointF(0, line.ascent());
    GlyphOutlines& outlines = GlyphOutlines::Get();
    for (const QGlyphRun& run : line.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QString key = GlyphOutlines::Key(raw);
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
            path.addPath(outlines.Of(key, raw, glyphs[i]).translated(at + positions[i]));
    }
}

}  // namespace

GpStatus GdipAddPathStringI(GpPath* path, LPCWSTR text, int length, const GpFontFamily* family, int style,
                            float emSize, const Rect* layoutRect, const GpStringFormat* format) {
    if (path == nullptr || text == nullptr || family == nullptr || layoutRect == nullptr) return InvalidParameter;
    if (length < -1 || !std::isfinite(emSize) || emSize <= 0) return InvalidParameter;
    if (style < 0 || style > 15) return InvalidParameter;  // bold, italic, underline, strikeout
    if (layoutRect->Width < 0 || layoutRect->Height < 0) return InvalidParameter;
    if (!HaveGuiApplication()) return GdiplusNotInitialized;
    if (layoutRect->Width == 0 || layoutRect->Height == 0) return Ok;

    const QString str = TextOf(text, length);
    if (str.isEmpty()) return Ok;
    const LaidText laid = LayOut(str, family->name, style, emSize, layoutRect->Width, layoutRect->Height, format);
    const Placement place = Place(laid, layoutRect->Width, layoutRect->Height, format);
    QPainterPath glyphs;
    for (std::size_t i = 0; i < laid.lines.size(); ++i) {
        if (laid.lines[i].text.isEmpty()) continue;
        const qreal baseline = place.top + laid.lineHeight * static_cast<qreal>(i) + laid.ascent;
        AddLineOutline(glyphs, QPointF(place.left[i], baseline), laid.font, laid.lines[i].text);
    }
    QTransform transform;
    transform.translate(layoutRect->X, layoutRect->Y);
    transform.scale(laid.scale, laid.scale);
    path->outline.addPath(transform.map(glyphs));
    path->figureClosed = true;
    return Ok;
}

}  // namespace platform
