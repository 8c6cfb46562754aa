#include "tests/core/fake_host.h"

std::vector<FakeHostCall> gFakeHostCalls;

extern "C" __attribute__((visibility("default"))) void DockletSetLabel(platform::HWND hwnd, const char* szLabel) {
    gFakeHostCalls.push_back({hwnd, "DockletSetLabel", szLabel ? szLabel : "(null)"});
}

extern "C" __attribute__((visibility("default"))) void DockletGetRelativeFolder(platform::HWND hwnd, char* szFolder) {
    gFakeHostCalls.push_back({hwnd, "DockletGetRelativeFolder", ""});
    std::string folder = "./docklets/zandelle/";
    folder.copy(szFolder, folder.size());
    szFolder[folder.size()] = 0;
}

extern "C" __attribute__((visibility("default"))) void DockletGetRootFolder(platform::HWND hwnd, char* szFolder) {
    gFakeHostCalls.push_back({hwnd, "DockletGetRootFolder", ""});
    std::string folder = "/opt/dock/";
    folder.copy(szFolder, folder.size());
    szFolder[folder.size()] = 0;
}
