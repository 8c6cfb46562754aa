/*
 * Defines three exported host functions that log their calls in one shared vector, guarded by a
 * mutex because workers call in as well. The label query copies the matching texts out under the
 * same lock, so its caller can read them without holding it.
 */
#include "tests/core/fake_host.h"

std::vector<FakeHostCall> gFakeHostCalls;
std::mutex gFakeHostMutex;

std::vector<std::string> FakeHostLabels() {
    std::lock_guard<std::mutex> lock(gFakeHostMutex);
    std::vector<std::string> labels;
    for (const FakeHostCall& c : gFakeHostCalls)
        if (c.function == "DockletSetLabel") labels.push_back(c.text);
    return labels;
}

extern "C" __attribute__((visibility("default"))) void DockletSetLabel(platform::HWND hwnd, const char* szLabel) {
    std::lock_guard<std::mutex> lock(gFakeHostMutex);
    // A null label is logged as "(null)", since a std::string cannot be built from a null pointer.
    gFakeHostCalls.push_back({hwnd, "DockletSetLabel", szLabel ? szLabel : "(null)"});
}

extern "C" __attribute__((visibility("default"))) void DockletGetRelativeFolder(platform::HWND hwnd, char* szFolder) {
    {
        std::lock_guard<std::mutex> lock(gFakeHostMutex);
        gFakeHostCalls.push_back({hwnd, "DockletGetRelativeFolder", ""});
    }
    std::string folder = "./docklets/zandelle/";
    // copy writes no terminator, so the next line adds it.
    folder.copy(szFolder, folder.size());
    szFolder[folder.size()] = 0;
}

extern "C" __attribute__((visibility("default"))) void DockletGetRootFolder(platform::HWND hwnd, char* szFolder) {
    {
        std::lock_guard<std::mutex> lock(gFakeHostMutex);
        gFakeHostCalls.push_back({hwnd, "DockletGetRootFolder", ""});
    }
    std::string folder = "/opt/dock/";
    folder.copy(szFolder, folder.size());
    szFolder[folder.size()] = 0;
}
