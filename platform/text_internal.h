// Inside the layer only: the Windows-1252 table shared by the INI files
// (ini.cpp), ReadC1AsWindows1252 (text.cpp) and HTML's numeric references
// (html.cpp).
#pragma once

namespace platform::detail {

// Windows-1252 bytes 0x80-0x9F. The five bytes the code page leaves undefined
// map to the C1 control of the same number, as Windows converts them, so every
// byte decodes and encodes back to itself.
inline constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The Windows-1252 character of a C1 code (U+0080..U+009F); any other
// character as it is.
constexpr char16_t ReadC1AsWindows1252(char16_t c) {
    return c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c;
}

}  // namespace platform::detail
