// UTF-16 text for the docklet: bounded copies and formats, case-insensitive
// comparison, and UTF-8 <-> UTF-16 conversion.
//
// Guarantees shared by every function here:
// - A capacity counts characters (code units) including the terminator; the
//   result is always terminated when the capacity is at least 1.
// - Truncation never splits a character: a UTF-16 surrogate pair or a UTF-8
//   sequence is either copied whole or left out.
// - Invalid input (a lone surrogate, a malformed UTF-8 sequence) becomes
//   U+FFFD; nothing here reads past a terminator or writes past a capacity.
//
// Narrow text on this platform is UTF-8: it stands in for the Windows ANSI
// code page at the border with the dock.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/wintypes.h"

namespace platform {

constexpr HRESULT STRSAFE_E_INSUFFICIENT_BUFFER = static_cast<HRESULT>(0x8007007Au);
constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;

ZP_EXPORT int lstrlenW(LPCWSTR s);

// Copies at most cchMax - 1 characters and terminates (the Windows lstrcpyn).
ZP_EXPORT LPWSTR lstrcpynW(LPWSTR dest, LPCWSTR src, int cchMax);
ZP_EXPORT char* lstrcpynA(char* dest, const char* src, int cchMax);

// Ordinal comparison and case-insensitive comparison (simple case folding, so
// "STRIP" equals "strip" and "ÄRGER" equals "ärger"). Result < 0, 0 or > 0.
ZP_EXPORT int lstrcmpW(LPCWSTR a, LPCWSTR b);
ZP_EXPORT int lstrcmpiW(LPCWSTR a, LPCWSTR b);

// StringCch*: S_OK when everything fit, STRSAFE_E_INSUFFICIENT_BUFFER when the
// result was cut (the destination then holds the longest prefix that fits),
// E_INVALIDARG for a null destination or a capacity of 0 (or above 2^31 - 1,
// which is a negative count in disguise; the destination is then emptied).
ZP_EXPORT HRESULT StringCchCopyW(LPWSTR dest, std::size_t cchDest, LPCWSTR src);
ZP_EXPORT HRESULT StringCchCopyA(char* dest, std::size_t cchDest, const char* src);

// printf-style formats with the Windows meanings of %s and %S:
//   wide format:   %s wide text, %S narrow (UTF-8) text, %c wide char
//   narrow format: %s narrow text, %S wide text (written as UTF-8), %c char
//   either:        %ls / %ws wide, %hs narrow, %hc / %lc
// Integers: %d %i %u %x %X %o with flags - + space 0 #, width, precision,
// '*' for either, and the length modifiers h, l, ll, z, I64. Also %p and %%.
// A null string argument prints "(null)".
// As on Windows, l means 32 bits (LONG, DWORD); ll and I64 mean 64. Width
// counts characters; a string's precision counts the argument's code units.
// An unknown directive prints as written.
ZP_EXPORT HRESULT StringCchPrintfW(LPWSTR dest, std::size_t cchDest, LPCWSTR fmt, ...);
// (No printf format attribute: the compiler's checker reads %S as wchar_t.)
ZP_EXPORT HRESULT StringCchPrintfA(char* dest, std::size_t cchDest, const char* fmt, ...);
ZP_EXPORT HRESULT StringCchVPrintfW(LPWSTR dest, std::size_t cchDest, LPCWSTR fmt, va_list args);
ZP_EXPORT HRESULT StringCchVPrintfA(char* dest, std::size_t cchDest, const char* fmt, va_list args);

// Code page conversion; CP_ACP and CP_UTF8 both mean UTF-8 here. With a
// source length of -1 the terminator is converted and counted too. With a
// destination capacity of 0 the needed size is returned. When the destination
// is too small the call fails: it returns 0 and sets ERROR_INSUFFICIENT_BUFFER.
// The output holds a terminator only when the source did (length -1); after a
// failure the destination holds the longest prefix that fits, terminated.
// flags and defaultChar are ignored; usedDefaultChar tells whether a lone
// surrogate had to become U+FFFD.
ZP_EXPORT int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int cbSrc, LPWSTR dst,
                                  int cchDst);
ZP_EXPORT int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int cchSrc, char* dst,
                                  int cbDst, const char* defaultChar, BOOL* usedDefaultChar);

// Convenience forms for code that owns its strings (the layer and the host).
ZP_EXPORT std::u16string Utf8ToUtf16(std::string_view s);
ZP_EXPORT std::string Utf16ToUtf8(std::u16string_view s);
// Whether every byte belongs to a well-formed UTF-8 character (the rules
// Utf8ToUtf16 reads by; a 0 byte is a character like any other).
ZP_EXPORT bool IsValidUtf8(std::string_view s);
ZP_EXPORT std::u16string_view WideView(LPCWSTR s);  // up to the terminator; empty for null

// Reads every C1 control (U+0080..U+009F) in the text as the Windows-1252
// character of that byte (U+0092 becomes U+2019), which is what such a code
// almost always was: text from a Windows-1252 source decoded as Latin-1, or a
// numeric reference like &#146;. The five bytes Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stay as they are.
ZP_EXPORT void ReadC1AsWindows1252(std::u16string& text);

}  // namespace platform
