// UTF-16 text for the docklet: bounded copies and formats, comparison, and
// UTF-8 <-> UTF-16 conversion.
//
// Everything here is built from two pieces: a decoder that reads one
// character at a time from UTF-16 or UTF-8 (turning anything invalid into
// U+FFFD), and a Writer that puts whole characters into a fixed buffer and
// stops for good at the first one that does not fit. Because the Writer only
// ever takes whole characters, no caller can split a surrogate pair or a UTF-8
// sequence, and because it stops for good, what is left is always the longest
// prefix that fits rather than a prefix with later short pieces squeezed in.
#include "platform/text.h"

#include <QChar>

#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/error.h"
#include "platform/text_internal.h"

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::size_t kUnlimited = SIZE_MAX;

// The safe-string ceiling on Windows. A capacity above it is a negative count
// cast to size_t somewhere upstream, not a real buffer, so we refuse it rather
// than trust it as a bound.
constexpr std::size_t kMaxCch = 2147483647;

bool IsLead(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsTrail(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
bool IsSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// Where a piece of text ends. C strings end at a 0; counted text (string
// views, conversions with a length) holds 0 as an ordinary character. A printf
// precision or an lstrcpyn count is a cut: a character it would split is left
// out, and we never peek past it to find out whether the character was whole.
template <typename C>
struct Source {
    const C* p;
    std::size_t n;  // code units we may read
    bool stopAtNul;
    bool dropCutTail;
};

template <typename C>
Source<C> CString(const C* s) {
    return {s, kUnlimited, true, false};
}

struct Decoded {
    char32_t cp;
    std::size_t used;  // 0: the text ended
    bool bad;          // cp is a replacement for invalid input
};

Decoded Decode(const Source<char16_t>& s, std::size_t i) {
    if (i >= s.n) return {0, 0, false};
    char32_t u = s.p[i];
    if (u == 0 && s.stopAtNul) return {0, 0, false};
    if (IsLead(u)) {
        if (i + 1 >= s.n) return s.dropCutTail ? Decoded{0, 0, false} : Decoded{kReplacement, 1, true};
        // In a C string the unit after a non-zero one is still ours to read.
        char32_t v = s.p[i + 1];
        if (IsTrail(v)) return {0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00), 2, false};
        return {kReplacement, 1, true};
    }
    if (IsTrail(u)) return {kReplacement, 1, true};
    return {u, 1, false};
}

// UTF-8 as the standard defines it: no overlong forms, no encoded surrogates,
// nothing above U+10FFFF. A broken sequence gives one U+FFFD for its longest
// valid-looking start, and the byte that broke it is read again as the start
// of the next character, so a stray lead byte never swallows the ASCII after
// it. The check of each byte happens before we look at the next, so a 0 ends
// a C string even in the middle of a sequence.
Decoded Decode(const Source<char>& s, std::size_t i) {
    if (i >= s.n) return {0, 0, false};
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s.p[k]); };
    unsigned b = byte(i);
    if (b == 0 && s.stopAtNul) return {0, 0, false};
    if (b < 0x80) return {b, 1, false};

    std::size_t need;
    unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    char32_t cp;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        cp = b & 0x0F;
        if (b == 0xE0) lo = 0xA0;  // overlong
        if (b == 0xED) hi = 0x9F;  // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        cp = b & 0x07;
        if (b == 0xF0) lo = 0x90;  // overlong
        if (b == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return {kReplacement, 1, true};  // continuation byte, C0, C1 or F5..FF
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.n) return s.dropCutTail ? Decoded{0, 0, false} : Decoded{kReplacement, k, true};
        unsigned c = byte(i + k);
        if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return {kReplacement, k, true};
        cp = (cp << 6) | (c & 0x3F);
    }
    return {cp, need + 1, false};
}

std::size_t Encode(char32_t cp, char16_t* out) {
    if (cp < 0x10000) {
        out[0] = static_cast<char16_t>(cp);
        return 1;
    }
    cp -= 0x10000;
    out[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    return 2;
}

std::size_t Encode(char32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// Puts whole characters into dest[0, room). With a null dest it only counts,
// which is how the conversions answer a size query. Once a character has not
// fitted, nothing more goes in: the caller sees Cut() and the longest prefix.
template <typename C>
class Writer {
public:
    Writer(C* dest, std::size_t room) : dest_(dest), room_(room) {}

    bool Put(char32_t cp) {
        if (cut_) return false;
        C units[4];
        std::size_t n = Encode(cp, units);
        if (n > room_ - len_) {
            cut_ = true;
            return false;
        }
        if (dest_ != nullptr) std::memcpy(dest_ + len_, units, n * sizeof(C));
        len_ += n;
        return true;
    }

    void Pad(std::size_t count, char32_t cp) {
        // Stops at the first refusal, so a width of two billion costs nothing.
        while (count-- > 0 && Put(cp)) {
        }
    }

    // Only for writers that were given room for the terminator beyond room_.
    void Terminate() { dest_[len_] = 0; }

    bool Cut() const { return cut_; }
    std::size_t Length() const { return len_; }

private:
    C* dest_;
    std::size_t room_;
    std::size_t len_ = 0;
    bool cut_ = false;
};

// Copies text until it ends or the writer refuses a character. Returns whether
// anything was replaced by U+FFFD.
template <typename S, typename C>
bool Pump(const Source<S>& src, Writer<C>& out) {
    bool bad = false;
    for (std::size_t i = 0;;) {
        Decoded d = Decode(src, i);
        if (d.used == 0 || !out.Put(d.cp)) break;
        bad |= d.bad;
        i += d.used;
    }
    return bad;
}

// A unit that is a whole character by itself and needs no checking.
inline bool IsPlainUnit(char16_t c) { return !IsSurrogate(c); }
inline bool IsPlainUnit(char c) { return static_cast<unsigned char>(c) < 0x80; }

template <typename C>
C* CopyN(C* dest, const C* src, int cchMax) {
    if (dest == nullptr || cchMax <= 0) return dest;
    // lstrcpyn is the way to take the first n characters of a longer buffer,
    // so we read no more than that, not up to the source's terminator.
    const std::size_t room = static_cast<std::size_t>(cchMax) - 1;
    std::size_t i = 0;
    if (src != nullptr) {
        // Plain units go straight across; the first other one, and all that
        // follow, take the careful way.
        while (i < room && src[i] != 0 && IsPlainUnit(src[i])) {
            dest[i] = src[i];
            ++i;
        }
        if (i < room && src[i] != 0) {
            Writer<C> out(dest + i, room - i);
            Pump(Source<C>{src + i, room - i, true, true}, out);
            i += out.Length();
        }
    }
    dest[i] = 0;
    return dest;
}

template <typename C>
HRESULT CchCopy(C* dest, std::size_t cchDest, const C* src) {
    if (dest == nullptr || cchDest == 0) return E_INVALIDARG;
    if (cchDest > kMaxCch) {
        dest[0] = 0;
        return E_INVALIDARG;
    }
    Writer<C> out(dest, cchDest - 1);
    if (src != nullptr) Pump(CString(src), out);
    out.Terminate();
    return out.Cut() ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
}

// ---- printf ----

enum class IntSize { Default, Char, Short, Long64, SizeT };
enum class TextWidth { Default, Narrow, Wide };

struct Spec {
    bool left = false, plus = false, space = false, zero = false, alt = false;
    std::size_t width = 0;
    long precision = -1;  // -1: none given
    IntSize size = IntSize::Default;
    TextWidth text = TextWidth::Default;
};

// va_list is an array type on some ABIs; wrapping it lets one copy be passed
// by reference through the helpers and advanced by all of them.
struct Args {
    va_list ap;
};

template <typename F>
bool IsDigit(F c) {
    return c >= F('0') && c <= F('9');
}

// Reads a run of digits, saturating: a silly width is bounded by the
// destination anyway, it just must not overflow on the way.
template <typename F>
long ReadNumber(const F* fmt, std::size_t& j) {
    long v = 0;
    for (; IsDigit(fmt[j]); ++j) v = v > 100000000 ? 1000000000 : v * 10 + (fmt[j] - F('0'));
    return v;
}

template <typename C>
void PutInteger(Writer<C>& out, const Spec& spec, unsigned long long magnitude, bool negative, unsigned base,
                bool upper, bool isSigned) {
    const char* digitChars = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    bool nonZero = magnitude != 0;
    char digits[24];  // 64 bits in octal is 22 digits
    std::size_t nd = 0;
    if (!(magnitude == 0 && spec.precision == 0)) {
        do {
            digits[nd++] = digitChars[magnitude % base];
            magnitude /= base;
        } while (magnitude != 0);
    }

    char prefix[2];
    std::size_t np = 0;
    if (isSigned) {
        if (negative) prefix[np++] = '-';
        else if (spec.plus) prefix[np++] = '+';
        else if (spec.space) prefix[np++] = ' ';
    }
    if (spec.alt && base == 16 && nonZero) {
        prefix[np++] = '0';
        prefix[np++] = upper ? 'X' : 'x';
    }

    std::size_t zeros = spec.precision > static_cast<long>(nd) ? spec.precision - nd : 0;
    // "%#o" promises a leading 0; it is there already if precision added one.
    if (spec.alt && base == 8 && zeros == 0 && (nd == 0 || digits[nd - 1] != '0')) zeros = 1;
    // The 0 flag pads with zeros after the sign, unless a precision says how
    // many digits there are (as in C).
    if (spec.zero && !spec.left && spec.precision < 0 && spec.width > np + zeros + nd)
        zeros = spec.width - np - nd;

    std::size_t body = np + zeros + nd;
    std::size_t pad = spec.width > body ? spec.width - body : 0;
    if (!spec.left) out.Pad(pad, ' ');
    for (std::size_t k = 0; k < np; ++k) out.Put(static_cast<unsigned char>(prefix[k]));
    out.Pad(zeros, '0');
    while (nd > 0) out.Put(static_cast<unsigned char>(digits[--nd]));
    if (spec.left) out.Pad(pad, ' ');
}

// Width counts characters (code points), so a padded column lines up the same
// in the wide and the narrow form. Precision counts source code units, as in
// C: it bounds how much of the argument we read.
template <typename S, typename C>
void PutText(Writer<C>& out, const Spec& spec, const S* text) {
    Source<S> src{text, spec.precision >= 0 ? static_cast<std::size_t>(spec.precision) : kUnlimited, true,
                  spec.precision >= 0};
    std::size_t chars = 0;
    if (spec.width > 0 && !spec.left) {
        for (std::size_t i = 0;;) {
            Decoded d = Decode(src, i);
            if (d.used == 0) break;
            ++chars;
            i += d.used;
        }
        out.Pad(spec.width > chars ? spec.width - chars : 0, ' ');
        Pump(src, out);
        return;
    }
    for (std::size_t i = 0;;) {
        Decoded d = Decode(src, i);
        if (d.used == 0 || !out.Put(d.cp)) break;
        ++chars;
        i += d.used;
    }
    if (spec.left) out.Pad(spec.width > chars ? spec.width - chars : 0, ' ');
}

// Whether a %s / %c argument is wide: h and l (or w) say so outright;
// otherwise the lower-case letter matches the format's own width and the
// upper-case one is the other width, as on Windows.
template <typename F>
bool WideArgument(const Spec& spec, F conv) {
    if (spec.text != TextWidth::Default) return spec.text == TextWidth::Wide;
    bool lower = conv == F('s') || conv == F('c');
    return lower == std::is_same_v<F, char16_t>;
}

// Handles the directive at fmt[i] == '%' and returns where the text goes on.
template <typename F>
std::size_t Directive(const F* fmt, std::size_t i, Writer<F>& out, Args& args) {
    Spec spec;
    std::size_t j = i + 1;
    for (;; ++j) {
        if (fmt[j] == F('-')) spec.left = true;
        else if (fmt[j] == F('+')) spec.plus = true;
        else if (fmt[j] == F(' ')) spec.space = true;
        else if (fmt[j] == F('0')) spec.zero = true;
        else if (fmt[j] == F('#')) spec.alt = true;
        else break;
    }
    if (fmt[j] == F('*')) {
        ++j;
        int w = va_arg(args.ap, int);
        if (w < 0) spec.left = true;  // a negative '*' width means left-justify
        spec.width = w < 0 ? 0u - static_cast<unsigned>(w) : static_cast<unsigned>(w);
    } else {
        spec.width = static_cast<std::size_t>(ReadNumber(fmt, j));
    }
    if (fmt[j] == F('.')) {
        ++j;
        if (fmt[j] == F('*')) {
            ++j;
            int p = va_arg(args.ap, int);
            spec.precision = p < 0 ? -1 : p;  // a negative '*' precision counts as none
        } else {
            spec.precision = ReadNumber(fmt, j);
        }
    }
    // Lengths have their Windows sizes: l is 32 bits there (LONG, DWORD are
    // int-sized here too), and reading a 64-bit long for a 32-bit argument
    // would print garbage, so l reads an int. I64 and ll are 64 bits.
    if (fmt[j] == F('h')) {
        ++j;
        spec.size = IntSize::Short;
        spec.text = TextWidth::Narrow;
        if (fmt[j] == F('h')) {
            ++j;
            spec.size = IntSize::Char;
        }
    } else if (fmt[j] == F('l')) {
        ++j;
        spec.text = TextWidth::Wide;
        if (fmt[j] == F('l')) {
            ++j;
            spec.size = IntSize::Long64;
        }
    } else if (fmt[j] == F('w')) {
        ++j;
        spec.text = TextWidth::Wide;
    } else if (fmt[j] == F('z')) {
        ++j;
        spec.size = IntSize::SizeT;
    } else if (fmt[j] == F('I')) {
        ++j;
        if (fmt[j] == F('6') && fmt[j + 1] == F('4')) {
            j += 2;
            spec.size = IntSize::Long64;
        } else if (fmt[j] == F('3') && fmt[j + 1] == F('2')) {
            j += 2;
        } else {
            spec.size = IntSize::SizeT;
        }
    }

    F conv = fmt[j];
    switch (conv) {
    case F('%'):
        out.Put('%');
        break;
    case F('d'):
    case F('i'): {
        long long v;
        switch (spec.size) {
        case IntSize::Char: v = static_cast<signed char>(va_arg(args.ap, int)); break;
        case IntSize::Short: v = static_cast<short>(va_arg(args.ap, int)); break;
        case IntSize::Long64: v = va_arg(args.ap, long long); break;
        case IntSize::SizeT: v = va_arg(args.ap, std::ptrdiff_t); break;
        default: v = va_arg(args.ap, int); break;
        }
        // Negate in unsigned so LLONG_MIN has a magnitude too.
        unsigned long long m = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        PutInteger(out, spec, m, v < 0, 10, false, true);
        break;
    }
    case F('u'):
    case F('x'):
    case F('X'):
    case F('o'): {
        unsigned long long v;
        switch (spec.size) {
        case IntSize::Char: v = static_cast<unsigned char>(va_arg(args.ap, unsigned)); break;
        case IntSize::Short: v = static_cast<unsigned short>(va_arg(args.ap, unsigned)); break;
        case IntSize::Long64: v = va_arg(args.ap, unsigned long long); break;
        case IntSize::SizeT: v = va_arg(args.ap, std::size_t); break;
        default: v = va_arg(args.ap, unsigned); break;
        }
        unsigned base = conv == F('u') ? 10 : conv == F('o') ? 8 : 16;
        PutInteger(out, spec, v, false, base, conv == F('X'), false);
        break;
    }
    case F('p'): {
        // As on Windows: all the digits of the address, upper case, no "0x".
        Spec p = spec;
        p.precision = 2 * sizeof(void*);
        p.alt = p.plus = p.space = false;
        PutInteger(out, p, reinterpret_cast<std::uintptr_t>(va_arg(args.ap, void*)), false, 16, true, false);
        break;
    }
    case F('c'):
    case F('C'): {
        bool wide = WideArgument(spec, conv);
        unsigned v = va_arg(args.ap, unsigned);
        char32_t cp;
        if (wide) {
            cp = v & 0xFFFF;
            if (IsSurrogate(cp)) cp = kReplacement;  // half a character is no character
        } else {
            cp = v & 0xFF;
            if (cp >= 0x80) cp = kReplacement;  // one byte of a UTF-8 sequence, alone
        }
        // A 0 character would end the string early; it prints as nothing.
        std::size_t len = cp == 0 ? 0 : 1;
        std::size_t pad = spec.width > len ? spec.width - len : 0;
        if (!spec.left) out.Pad(pad, ' ');
        if (len) out.Put(cp);
        if (spec.left) out.Pad(pad, ' ');
        break;
    }
    case F('s'):
    case F('S'): {
        if (WideArgument(spec, conv)) {
            const char16_t* s = va_arg(args.ap, const char16_t*);
            if (s != nullptr) PutText(out, spec, s);
            else PutText(out, spec, "(null)");
        } else {
            const char* s = va_arg(args.ap, const char*);
            PutText(out, spec, s != nullptr ? s : "(null)");
        }
        break;
    }
    default:
        // Not ours (including %n, which we never support, and a format cut
        // off mid-directive): print the '%' and let the rest come out as
        // plain text, so the mistake is visible in the result.
        out.Put('%');
        return i + 1;
    }
    return j + 1;
}

template <typename F>
HRESULT Format(F* dest, std::size_t cchDest, const F* fmt, va_list va) {
    if (dest == nullptr || cchDest == 0) return E_INVALIDARG;
    if (cchDest > kMaxCch || fmt == nullptr) {
        dest[0] = 0;
        return E_INVALIDARG;
    }
    Writer<F> out(dest, cchDest - 1);
    Args args;
    va_copy(args.ap, va);
    Source<F> text = CString(fmt);
    for (std::size_t i = 0; fmt[i] != 0 && !out.Cut();) {
        if (fmt[i] == F('%')) {
            i = Directive(fmt, i, out, args);
            continue;
        }
        // '%' is ASCII and never inside a UTF-8 sequence or a surrogate pair,
        // so decoding the literal text character by character is safe.
        Decoded d = Decode(text, i);
        out.Put(d.cp);
        i += d.used;
    }
    va_end(args.ap);
    out.Terminate();
    return out.Cut() ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
}

// ---- code page conversion ----

bool IsUtf8CodePage(UINT codePage) { return codePage == CP_ACP || codePage == CP_UTF8; }

// The conversions write exactly the converted text, terminator included only
// if the source had one, as on Windows. When it does not fit we fail, but
// still leave a terminated prefix behind so a caller that ignores the error
// holds a string and not stale bytes.
template <typename S, typename C>
int Convert(const Source<S>& src, C* dst, int cchDst, bool* replaced) {
    if (cchDst == 0) {
        Writer<C> count(nullptr, INT_MAX);
        bool bad = Pump(src, count);
        if (!count.Cut()) {
            if (replaced) *replaced = bad;
            return static_cast<int>(count.Length());
        }
        SetLastError(ERROR_INSUFFICIENT_BUFFER);  // more than an int can count
        return 0;
    }
    Writer<C> out(dst, static_cast<std::size_t>(cchDst));
    bool bad = Pump(src, out);
    if (!out.Cut()) {
        if (replaced) *replaced = bad;
        return static_cast<int>(out.Length());
    }
    Writer<C> prefix(dst, static_cast<std::size_t>(cchDst) - 1);
    Pump(src, prefix);
    prefix.Terminate();
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
}

}  // namespace

int lstrlenW(LPCWSTR s) {
    if (s == nullptr) return 0;
    int n = 0;
    while (s[n] != 0) ++n;
    return n;
}

LPWSTR lstrcpynW(LPWSTR dest, LPCWSTR src, int cchMax) { return CopyN(dest, src, cchMax); }
char* lstrcpynA(char* dest, const char* src, int cchMax) { return CopyN(dest, src, cchMax); }

// A null string compares as an empty one, so a missing name sorts first
// instead of crashing the sort.
int lstrcmpW(LPCWSTR a, LPCWSTR b) {
    if (a == nullptr) a = u"";
    if (b == nullptr) b = u"";
    for (;; ++a, ++b) {
        if (*a != *b) return *a < *b ? -1 : 1;
        if (*a == 0) return 0;
    }
}

namespace {

// Yields the code units of the case-folded text one at a time, so the
// case-insensitive comparison orders exactly like lstrcmpW on folded text and
// needs no copy. A lone surrogate stays itself here (not U+FFFD): two
// different broken names should not compare equal.
class FoldedUnits {
public:
    explicit FoldedUnits(LPCWSTR s) : s_(s != nullptr ? s : u"") {}

    char16_t Next() {
        if (pending_ != 0) {
            char16_t u = pending_;
            pending_ = 0;
            return u;
        }
        char32_t u = s_[0];
        if (u == 0) return 0;
        char32_t cp = u;
        if (IsLead(u) && IsTrail(s_[1])) {
            cp = 0x10000 + ((u - 0xD800) << 10) + (s_[1] - 0xDC00);
            s_ += 2;
        } else {
            s_ += 1;
        }
        if (!IsSurrogate(cp)) cp = QChar::toCaseFolded(cp);
        char16_t units[2];
        if (Encode(cp, units) == 2) pending_ = units[1];
        return units[0];
    }

private:
    LPCWSTR s_;
    char16_t pending_ = 0;  // a trail unit is never 0, so 0 means none
};

}  // namespace

int lstrcmpiW(LPCWSTR a, LPCWSTR b) {
    FoldedUnits fa(a), fb(b);
    for (;;) {
        char16_t ua = fa.Next(), ub = fb.Next();
        if (ua != ub) return ua < ub ? -1 : 1;
        if (ua == 0) return 0;
    }
}

HRESULT StringCchCopyW(LPWSTR dest, std::size_t cchDest, LPCWSTR src) { return CchCopy(dest, cchDest, src); }
HRESULT StringCchCopyA(char* dest, std::size_t cchDest, const char* src) { return CchCopy(dest, cchDest, src); }

HRESULT StringCchPrintfW(LPWSTR dest, std::size_t cchDest, LPCWSTR fmt, ...) {
    va_list args;
    va_start(args, fmt);
    HRESULT hr = Format(dest, cchDest, fmt, args);
    va_end(args);
    return hr;
}

HRESULT StringCchPrintfA(char* dest, std::size_t cchDest, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    HRESULT hr = Format(dest, cchDest, fmt, args);
    va_end(args);
    return hr;
}

HRESULT StringCchVPrintfW(LPWSTR dest, std::size_t cchDest, LPCWSTR fmt, va_list args) {
    return Format(dest, cchDest, fmt, args);
}

HRESULT StringCchVPrintfA(char* dest, std::size_t cchDest, const char* fmt, va_list args) {
    return Format(dest, cchDest, fmt, args);
}

// flags are accepted and ignored: there is nothing to choose between, since
// invalid input always becomes U+FFFD here.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int cbSrc, LPWSTR dst, int cchDst) {
    (void)flags;
    if (!IsUtf8CodePage(codePage) || src == nullptr || cbSrc == 0 || cbSrc < -1 || cchDst < 0 ||
        (cchDst > 0 && dst == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::size_t n = cbSrc == -1 ? std::strlen(src) + 1 : static_cast<std::size_t>(cbSrc);
    return Convert(Source<char>{src, n, false, false}, dst, cchDst, nullptr);
}

// Every character has a UTF-8 form, so defaultChar is never needed; what
// usedDefaultChar reports is whether a lone surrogate had to become U+FFFD,
// which is the one lossy case a caller may want to know about.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int cchSrc, char* dst, int cbDst,
                        const char* defaultChar, BOOL* usedDefaultChar) {
    (void)flags;
    (void)defaultChar;
    if (!IsUtf8CodePage(codePage) || src == nullptr || cchSrc == 0 || cchSrc < -1 || cbDst < 0 ||
        (cbDst > 0 && dst == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::size_t n = cchSrc == -1 ? static_cast<std::size_t>(lstrlenW(src)) + 1 : static_cast<std::size_t>(cchSrc);
    bool replaced = false;
    int result = Convert(Source<char16_t>{src, n, false, false}, dst, cbDst, &replaced);
    if (usedDefaultChar != nullptr) *usedDefaultChar = replaced ? TRUE : FALSE;
    return result;
}

// Feeds and settings are mostly ASCII: runs of it are copied a unit at a
// time, and only the rest goes through the full decoder. The output starts
// at its largest possible size (maxPerUnit units for each input unit) and is
// cut to what was written.
template <typename To, typename From>
std::basic_string<To> Transcode(std::basic_string_view<From> s, std::size_t maxPerUnit) {
    std::basic_string<To> out(s.size() * maxPerUnit, To{});
    To* o = out.data();
    Source<From> src{s.data(), s.size(), false, false};
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<std::make_unsigned_t<From>>(s[i]);
        if (c < 0x80) {
            *o++ = static_cast<To>(c);
            ++i;
            continue;
        }
        Decoded d = Decode(src, i);
        if (d.used == 0) break;
        o += Encode(d.cp, o);
        i += d.used;
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

std::u16string Utf8ToUtf16(std::string_view s) { return Transcode<char16_t>(s, 1); }

bool IsValidUtf8(std::string_view s) {
    Source<char> src{s.data(), s.size(), false, false};
    for (std::size_t i = 0; i < s.size();) {
        // Runs of ASCII, most of a feed, eight bytes at a time.
        while (i + 8 <= s.size()) {
            std::uint64_t eight;
            std::memcpy(&eight, s.data() + i, 8);
            if (eight & 0x8080808080808080ull) break;
            i += 8;
        }
        while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
        if (i == s.size()) break;
        const Decoded d = Decode(src, i);
        if (d.bad || d.used == 0) return false;
        i += d.used;
    }
    return true;
}

// Three bytes a unit at most: a pair's four bytes come from two units.
std::string Utf16ToUtf8(std::u16string_view s) { return Transcode<char>(s, 3); }

std::u16string_view WideView(LPCWSTR s) { return s != nullptr ? std::u16string_view(s) : std::u16string_view(); }

void ReadC1AsWindows1252(std::u16string& text) {
    for (char16_t& c : text) c = detail::ReadC1AsWindows1252(c);
}

}  // namespace platform
