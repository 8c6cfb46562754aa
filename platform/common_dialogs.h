// The open-file and colour common dialogs.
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
    LPCWSTR lpstrDefExt;  // the save dialog's extension for a name given without one ("png", no dot)
};

// The modal file dialog (or the automation's answer, platform/automation.h).
// OFN_CREATEPROMPT accepts a name that does not exist yet; without it and
// with OFN_FILEMUSTEXIST only existing files are accepted. OFN_PATHMUSTEXIST
// refuses a name whose folder does not exist. Returns TRUE with the chosen
// full path in lpstrFile; FALSE when cancelled, refused, or when the path does
// not fit nMaxFile (lpstrFile is then unchanged).
ZP_EXPORT BOOL GetOpenFileNameW(OPENFILENAMEW* ofn);

// The modal save dialog (or the automation's answer), proposing lpstrFile
// (a full path: its folder and name), else lpstrInitialDir. A name chosen
// without an extension gets lpstrDefExt. With OFN_OVERWRITEPROMPT a file
// that exists already is replaced only after a yes: the Qt dialog asks
// itself; after an automation answer the layer asks with a message box
// ("<name> already exists. Do you want to replace it?", yes or no, no the
// default), where no cancels. The folder need not exist (OFN_PATHMUSTEXIST refuses one that
// does not); writing the file is the caller's, and so is telling the user
// when that fails. Returns TRUE with the chosen full path in lpstrFile;
// FALSE when cancelled, refused, or when the path does not fit nMaxFile.
ZP_EXPORT BOOL GetSaveFileNameW(OPENFILENAMEW* ofn);

constexpr DWORD CC_RGBINIT = 0x00000001;
constexpr DWORD CC_FULLOPEN = 0x00000002;
constexpr DWORD CC_ANYCOLOR = 0x00000100;

struct CHOOSECOLORW {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;       // 0x00BBGGRR
    COLORREF* lpCustColors;   // 16 custom colours, in and out
    DWORD Flags;
    LPARAM lCustData;
    void* lpfnHook;
    LPCWSTR lpTemplateName;
};

// The modal colour dialog (or the automation's answer, platform/automation.h),
// owned by hwndOwner's window when it has one. With CC_RGBINIT it opens on
// rgbResult, otherwise on black. The 16 lpCustColors are offered as the
// custom colours and, after OK, hold the ones the user left there. Returns
// TRUE with the colour in rgbResult; FALSE when cancelled (rgbResult and
// lpCustColors untouched). A null cc or lpCustColors, or a wrong
// lStructSize: FALSE with ERROR_INVALID_PARAMETER. The dialog always shows
// its full form (CC_FULLOPEN) and offers any colour (CC_ANYCOLOR); hooks and
// templates are not supported and ignored.
ZP_EXPORT BOOL ChooseColorW(CHOOSECOLORW* cc);

}  // namespace platform
