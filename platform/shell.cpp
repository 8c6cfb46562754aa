/*
 * Filters a web address, converts it to UTF-8 and hands it either to the responder stored under
 * gMutex or, when none is set, to a spawned xdg-open whose exit a detached thread collects.
 */
#include "platform/shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/text.h"

extern char** environ;

namespace platform {

namespace {
std::mutex gMutex;
LaunchResponder gResponder;

bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char16_t c = s[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        // Only s is folded, so prefix has to be given in lower case.
        if (c != prefix[i]) return false;
    }
    return true;
}
}  // namespace

bool IsOpenableWebAddress(std::u16string_view address) {
    if (!StartsWithNoCase(address, u"http://") && !StartsWithNoCase(address, u"https://")) return false;
    for (char16_t c : address)
        if (c < 0x20 || c == 0x7F) return false;
    return address.size() > 8;
}

void SetLaunchResponder(LaunchResponder responder) {
    std::lock_guard<std::mutex> lock(gMutex);
    gResponder = std::move(responder);
}

INT_PTR ShellExecuteW(HWND, LPCWSTR, LPCWSTR lpFile, LPCWSTR, LPCWSTR, int) {
    const std::u16string_view address = WideView(lpFile);
    if (!IsOpenableWebAddress(address)) return 2;
    const std::string url = Utf16ToUtf8(address);
    {
        // The lock is held while the responder runs, so calls to it never overlap, and it must not
        // call SetLaunchResponder or ShellExecuteW itself.
        std::lock_guard<std::mutex> lock(gMutex);
        if (gResponder) {
            gResponder(url);
            return 33;
        }
    }
    char program[] = "xdg-open";
    std::string argument = url;
    char* argv[] = {program, argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return 31;
    // xdg-open hands the address on and ends; reap it off the caller's thread.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    // Tells only that xdg-open was spawned; its exit status is dropped.
    return 42;
}

}  // namespace platform
