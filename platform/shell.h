// Opening a web page with the desktop's default handler.
#pragma once

#include <functional>
#include <string>

#include "platform/windows.h"

namespace platform {

// Opens lpFile when it is an http:// or https:// address (the scheme in any
// letter case): xdg-open is started directly with the address as its one
// argument, never through a shell, so nothing in the address can become a
// command. Any other scheme, a line break or another control character in
// the address opens nothing. Returns a value above 32 when the handler was
// started (as Windows does), else 2 (file not found) for a refused address
// or 31 (no association) when xdg-open could not be started.
ZP_EXPORT INT_PTR ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                                LPCWSTR lpDirectory, int nShowCmd);

// Whether an address may be opened (the rule above).
ZP_EXPORT bool IsOpenableWebAddress(std::u16string_view address);

// Instead of starting a handler, hands each address that passed the rule to
// the responder (the dock's --no-launch prints it). Null: start handlers.
using LaunchResponder = std::function<void(const std::string& url)>;
ZP_EXPORT void SetLaunchResponder(LaunchResponder responder);

}  // namespace platform
