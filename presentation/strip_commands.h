// What a person does on the strip window besides clicking and dragging it:
// its keys, its wheel and its own menu, which step through the strips, copy
// the picture or its link, save the picture and close the window.
#pragma once

#include <string>

#include "core/docklet_state.h"

namespace zandelle {

// The strip window's menu (its right click), in this order.
constexpr UINT IDM_STRIP_OPEN_PAGE = 1;
constexpr UINT IDM_STRIP_COPY_IMAGE = 2;
constexpr UINT IDM_STRIP_COPY_LINK = 3;
constexpr UINT IDM_STRIP_SAVE_AS = 4;
constexpr UINT IDM_STRIP_PREVIOUS = 5;  // the older strip, further down the list
constexpr UINT IDM_STRIP_NEXT = 6;      // the newer strip, further up
constexpr UINT IDM_STRIP_CLOSE = 7;

// WM_KEYDOWN: Escape closes the window (with its fade), Left and Right
// show the older and the newer strip, Ctrl+C copies the picture, Ctrl+Shift+C
// its link, Ctrl+S saves it.
void StripWindowKey(_DOCKLET_STATE* lpData, HWND hwnd, int iVirtualKey);
// WM_MOUSEWHEEL: each notch towards the person shows the next older strip,
// each one away the next newer (a touchpad's smaller steps add up).
void StripWindowWheel(_DOCKLET_STATE* lpData, HWND hwnd, int iDelta);
// WM_CONTEXTMENU: the menu at the point (screen coordinates in lParam's
// two halves, or -1 from the keyboard: at the window's corner), then its
// command.
void ShowStripWindowMenu(_DOCKLET_STATE* lpData, HWND hwnd, LPARAM lParam);

// The menu as it is shown now, entries greyed that cannot be done (the
// caller destroys it).
HMENU BuildStripWindowMenu(_DOCKLET_STATE* lpData);
void DispatchStripWindowCommand(_DOCKLET_STATE* lpData, HWND hwnd, int iCommand);

// Shows the strip n places further down the list (older; negative: newer)
// in the window, stopping at either end. FALSE when nothing changed (no
// such strip, or the list is being updated).
BOOL StepStrip(_DOCKLET_STATE* lpData, int n);

// The picture as it was downloaded, full size, onto the clipboard; its
// link (the strip's page, else its picture's address) as text. FALSE when
// there is nothing to copy (the picture is not there, or is the not-found
// one); a clipboard that cannot be had is told to the user.
BOOL CopyStripImage(_DOCKLET_STATE* lpData, HWND hwnd);
BOOL CopyStripLink(_DOCKLET_STATE* lpData, HWND hwnd);

// The name Save Image As proposes for the current strip: "<profile title>
// <yyyy-mm-dd>.<extension>", the strip's own date where the profile has
// one (a dated profile's strip k is of the day k days before the list was
// made), else today's; the extension that of the picture's format. The
// title is made safe for a file name (no '/', no control characters) and
// short enough for one (255 bytes). Empty when no strip is current.
std::u16string ProposeStripFileName(_DOCKLET_STATE* lpData);

// Asks where to save the picture (the layer's save dialog, starting in the
// user's pictures folder with the proposed name) and writes the picture's
// own bytes there. A file that cannot be written is told to the user, with
// the path and what to do. TRUE when the file was written.
BOOL SaveStripImageAs(_DOCKLET_STATE* lpData, HWND hwnd);

}  // namespace zandelle
