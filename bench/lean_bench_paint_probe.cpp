// Preloaded into the dock (LD_PRELOAD) by lean_bench.py: says on standard
// error when the first painter is opened on the dock's icon widget, so the
// start-up figure can tell that the icon was drawn before the dock quit.
// The dock calls QPainter's constructor through the dynamic linker, so the
// call comes here first; everything is handed on unchanged.
#include <QPaintDevice>

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <typeinfo>

// QPainter::QPainter(QPaintDevice*), by its linker name.
extern "C" void _ZN8QPainterC1EP12QPaintDevice(void* lpPainter, QPaintDevice* lpDevice) {
    using PFN_Constructor = void (*)(void*, QPaintDevice*);
    static const auto real = reinterpret_cast<PFN_Constructor>(dlsym(RTLD_NEXT, "_ZN8QPainterC1EP12QPaintDevice"));
    static bool bTold = false;
    if (!bTold && lpDevice != nullptr && std::strcmp(typeid(*lpDevice).name(), "10IconWidget") == 0) {
        bTold = true;
        const char szLine[] = "paint-probe: icon drawn\n";
        [[maybe_unused]] ssize_t n = write(STDERR_FILENO, szLine, sizeof szLine - 1);
    }
    real(lpPainter, lpDevice);
}
