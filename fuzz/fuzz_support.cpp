#include "fuzz/fuzz_support.h"

#include <QGuiApplication>

#include <unistd.h>

#include "platform/automation.h"
#include "platform/wintypes.h"

namespace fuzzsupport {

const std::string& ScratchFolder() {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/zandelle-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern;
    }();
    return folder;
}

void InitializeOffscreenQt() {
    static int argc = 1;
    static char name[] = "zandelle-fuzz";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Leaked on purpose: it must outlive every input, and the process ends
    // without returning from the fuzzer's loop.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

void AnswerMessageBoxesSilently() {
    platform::SetMessageBoxResponder([](std::u16string_view, std::u16string_view, platform::UINT) { return platform::IDOK; });
}

}  // namespace fuzzsupport
