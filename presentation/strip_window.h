// The pop-up window that shows the selected strip, its thread and its
// animation.
#pragma once

#include "core/platform_api.h"

namespace zandelle {

struct _DOCKLET_STATE;

constexpr int FADE_STEPS = 25;

LRESULT StripWindowProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// A click on the dock icon (OnLeftButtonClick): closes the strip window if
// it is open, else opens it on the current strip. FALSE when there is no
// strip to show.
BOOL ToggleStripWindow(_DOCKLET_STATE* lpData);

// Creates the hidden window, attaches the instance and starts the thread
// that prepares and shows it.
void OpenStripWindow(_DOCKLET_STATE* lpData, HINSTANCE hInstance, LPCWSTR szClassName, LPCWSTR szWindowText);

// The strip-window thread; its parameter is the window it was started for.
// It prepares the current strip's picture (unless held already), then opens
// the window with it, or, started to show another strip in a window that is
// open, gives the window the new picture where it stands.
DWORD StripWindowThread(void* lpParameter);

// Makes strip k current and shows it in the open strip window, as a pick
// from the dock's menu does: the same window, the new picture once it is
// ready, the dock icon refreshed. FALSE when no window is open, the list
// holds no strip k, or it is current already.
BOOL ShowStripInWindow(_DOCKLET_STATE* lpData, int k);

// The open strip window shows the current strip (an update made another
// one current). UI thread.
void ShowCurrentStripInWindow(_DOCKLET_STATE* lpData);

// Positive steps open and show (at *pPos, or centred, storing the centred
// position when pPos holds -1), negative steps fade out and hide.
void ShowStripWindowAnimated(HWND hwnd, GpBitmap* pPicture, POINT* pPos, int iSteps);

// Where step i of n shows a picture of iWidth x iHeight: at i/n of its
// size, centred across, from the top.
RECT FadeStepRect(int iWidth, int iHeight, int n, int i);

// Draws step i of n into the frame: the picture scaled into FadeStepRect,
// in place of what the frame held, which is prcBefore (the rectangle of
// the step drawn into it last, empty for a new frame) or, when it is null,
// unknown (all of the frame is cleared).
void BuildFadeFrame(GpBitmap* pPicture, GpBitmap* pFrame, int n, int i, const RECT* prcBefore = nullptr);

// Pushes the picture to the layered window at a constant opacity; the
// window takes its size (its pixels over the ratio its resolution gives).
void UpdateStripWindow(HWND hwnd, GpBitmap* pPicture, int iOpacity);

// Pushes a device bitmap to the layered window at a constant opacity, the
// window sized to its pixels over fRatio (device pixels per logical one);
// prcDirty is the part that changed, in its pixels (null: all of it).
void PresentStripBitmap(HWND hwnd, HBITMAP hbmp, float fRatio, int iOpacity, const RECT* prcDirty);

// A device bitmap with the picture's premultiplied pixels.
HBITMAP PictureToDeviceBitmap(GpBitmap* pPicture);

// Centres the window on the screen (mode 1) or on its parent (any other
// mode), then keeps it on the screen (KeepWindowOnScreen). Returns 1, or 0
// for a null window.
int CentreWindow(HWND hwnd, int iMode);

// Moves the window into the work area of the screen it is on (or the
// nearest one), panels and task bars left free; a window larger than that
// area is put at its top-left corner. Returns whether the window moved.
bool KeepWindowOnScreen(HWND hwnd);

}  // namespace zandelle
