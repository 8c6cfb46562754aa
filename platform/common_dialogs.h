// The open-file common dialog.
#pragma once

#include "platform/wintypes.h"

namespace platform {

constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;

struct OPENFILENAMEW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCWSTR lpstrFilter;  // pairs of description and pattern, each terminated, the list by an empty one
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPWSTR lpstrFile;  // in: the proposed name; out: the chosen one
    DWORD nMaxFile;
    LPWSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
};

// The modal file dialog (or the automation's answer, platform/automation.h).
// OFN_CREATEPROMPT accepts a name that does not exist yet; without it and
// with OFN_FILEMUSTEXIST only existing files are accepted. OFN_PATHMUSTEXIST
// refuses a name whose folder does not exist. Returns TRUE with the chosen
// full path in lpstrFile; FALSE when cancelled, refused, or when the path does
// not fit nMaxFile (lpstrFile is then unchanged).
ZP_EXPORT BOOL GetOpenFileNameW(OPENFILENAMEW* ofn);

}  // namespace platform
