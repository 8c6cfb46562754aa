// Modal message boxes.
#pragma once

#include "platform/wintypes.h"

namespace platform {

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFMASK = 0xF00;

constexpr int IDYES = 6;
constexpr int IDNO = 7;

// A real modal Qt message box, or the automation responder's answer when
// one is installed (platform/automation.h). From a worker the box is carried
// to the UI thread. Returns the button pressed; 0 when no box could be shown.
ZP_EXPORT int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);

// The buttons a box of this type offers, in order, and its default button.
ZP_EXPORT int MessageBoxButtons(UINT uType, int* buttons /* room for 3 */);
ZP_EXPORT int MessageBoxDefaultButton(UINT uType);

}  // namespace platform
