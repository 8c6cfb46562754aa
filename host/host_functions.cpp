// The nine host functions the dock offers its docklets, exported from the
// program by name (see host_exports.list). A docklet may call them from any
// thread; each is carried to the UI thread, where the dock's state lives.
#include <QFileInfo>
#include <QImage>

#include <cstring>
#include <type_traits>

#include "abi/dock_abi.h"
#include "host/dock.h"
#include "host/icon_widget.h"
#include "platform/automation.h"
#include "platform/qt_bridge.h"
#include "platform/text.h"
#include "platform/ui_thread.h"

using namespace platform;

namespace {

// Paths handed back to a docklet fit the Windows path limit of its buffers.
constexpr std::size_t kPathBuffer = 260;

std::string Str(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void DockletSetLabel(HWND hwndDocklet, const char* szLabel) {
    std::string label = Str(szLabel);
    RunOnUiThread([&] {
        Dock& dock = Dock::Get();
        dock.Trace("DockletSetLabel " + Quoted(label));
        if (DockletIcon* icon = dock.Find(hwndDocklet)) {
            icon->label = label;
            dock.Repaint(icon);
        }
    });
}

__attribute__((visibility("default"))) void DockletSetImageOverlay(HWND hwndDocklet, GpImage* lpImageOverlay,
                                                                   BOOL bAutomaticallyDeleteImage) {
    RunOnUiThread([&] {
        Dock& dock = Dock::Get();
        const QImage* pixels = ImageOf(lpImageOverlay);
        dock.Trace(pixels ? "DockletSetImageOverlay " + std::to_string(pixels->width()) + "x" +
                                std::to_string(pixels->height())
                          : std::string("DockletSetImageOverlay none"));
        if (DockletIcon* icon = dock.Find(hwndDocklet)) {
            // The dock keeps its own copy: an image the docklet keeps may
            // change or go away after this call.
            icon->overlay = pixels ? pixels->copy() : QImage();
            dock.Repaint(icon);
        }
    });
    if (bAutomaticallyDeleteImage && lpImageOverlay != nullptr) GdipDisposeImage(lpImageOverlay);
}

__attribute__((visibility("default"))) void DockletSetImageFile(HWND hwndDocklet, const char* szImage) {
    std::string path = Str(szImage);
    RunOnUiThread([&] {
        Dock& dock = Dock::Get();
        dock.Trace("DockletSetImageFile " + Quoted(path));
        if (DockletIcon* icon = dock.Find(hwndDocklet)) {
            icon->imageFile = path;
            icon->image = DecodeImageFile(QString::fromStdString(dock.ResolvePath(path)));
            dock.Repaint(icon);
        }
    });
}

__attribute__((visibility("default"))) BOOL DockletBrowseForImage(HWND, char* szImage,
                                                                  const char* szAlternativeRelativeRoot) {
    if (szImage == nullptr) return FALSE;
    std::string current = Str(szImage);
    std::string root = Str(szAlternativeRelativeRoot);
    BOOL chosen = FALSE;
    RunOnUiThread([&] {
        Dock& dock = Dock::Get();
        dock.Trace("DockletBrowseForImage " + Quoted(current) + " " + Quoted(root));
        // The chooser opens where the current image lies, else in the folder
        // the docklet names (relative to the dock's root).
        FileDialogRequest request;
        request.title = u"Choose an image";
        request.filter = u"Images (*.png *.gif *.jpg *.jpeg *.bmp *.ico);;All files (*)";
        std::string start = current.empty() ? "" : dock.ResolvePath(current);
        if (start.empty() || !QFileInfo::exists(QString::fromStdString(start)))
            start = dock.ResolvePath(root.empty() ? std::string(Dock::kRelativeFolder) : root);
        request.initialPath = Utf8ToUtf16(start);
        std::optional<std::u16string> answer = ShowFileDialog(request);
        if (!answer) return;
        std::string path = QFileInfo(QString::fromStdU16String(*answer)).absoluteFilePath().toStdString();
        // A path that does not fit the docklet's buffer is refused rather
        // than cut into a path naming some other file.
        if (path.size() + 1 > kPathBuffer) return;
        std::memcpy(szImage, path.c_str(), path.size() + 1);
        chosen = TRUE;
    });
    return chosen;
}

__attribute__((visibility("default"))) GpImage* DockletLoadGDIPlusImage(const char* szImage) {
    std::string path = Str(szImage);
    GpImage* image = nullptr;
    RunOnUiThread([&] {
        Dock& dock = Dock::Get();
        GdipLoadImageFromFile(Utf8ToUtf16(dock.ResolvePath(path)).c_str(), &image);
        const QImage* pixels = ImageOf(image);
        dock.Trace("DockletLoadGDIPlusImage " + Quoted(path) + " " +
                   (pixels ? std::to_string(pixels->width()) + "x" + std::to_string(pixels->height())
                           : std::string("null")));
    });
    return image;
}

__attribute__((visibility("default"))) void DockletLockMouseEffect(HWND hwndDocklet, BOOL bLock) {
    RunOnUiThread([&] {
        Dock& dock = Dock::Get();
        dock.Trace(std::string("DockletLockMouseEffect ") + (bLock ? "TRUE" : "FALSE"));
        if (DockletIcon* icon = dock.Find(hwndDocklet)) icon->mouseLocked = bLock != FALSE;
    });
}

__attribute__((visibility("default"))) void DockletSetToolTip(HWND hwndDocklet, const char* szText) {
    std::string text = Str(szText);
    RunOnUiThread([&] {
        Dock& dock = Dock::Get();
        dock.Trace("DockletSetToolTip " + Quoted(text));
        // The widget's own tooltip: what a person resting the pointer on
        // the icon is shown.
        if (DockletIcon* icon = dock.Find(hwndDocklet); icon != nullptr && icon->widget != nullptr)
            icon->widget->setToolTip(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    });
}

__attribute__((visibility("default"))) void DockletGetRootFolder(HWND, char* szFolder) {
    if (szFolder == nullptr) return;
    Dock& dock = Dock::Get();
    lstrcpynA(szFolder, dock.RootFolder().c_str(), DOCK_FOLDER_BUFFER);
    dock.Trace("DockletGetRootFolder " + Quoted(szFolder));
}

__attribute__((visibility("default"))) void DockletGetRelativeFolder(HWND, char* szFolder) {
    if (szFolder == nullptr) return;
    lstrcpynA(szFolder, Dock::kRelativeFolder, DOCK_FOLDER_BUFFER);
    Dock::Get().Trace("DockletGetRelativeFolder " + Quoted(szFolder));
}

}  // extern "C"

// The docklet calls these through the types it was built with.
static_assert(std::is_same_v<decltype(&DockletSetLabel), PFN_DockletSetLabel>);
static_assert(std::is_same_v<decltype(&DockletSetImageOverlay), PFN_DockletSetImageOverlay>);
static_assert(std::is_same_v<decltype(&DockletSetImageFile), PFN_DockletSetImageFile>);
static_assert(std::is_same_v<decltype(&DockletBrowseForImage), PFN_DockletBrowseForImage>);
static_assert(std::is_same_v<decltype(&DockletLoadGDIPlusImage), PFN_DockletLoadGDIPlusImage>);
static_assert(std::is_same_v<decltype(&DockletLockMouseEffect), PFN_DockletLockMouseEffect>);
static_assert(std::is_same_v<decltype(&DockletGetRootFolder), PFN_DockletGetRootFolder>);
static_assert(std::is_same_v<decltype(&DockletGetRelativeFolder), PFN_DockletGetRelativeFolder>);
static_assert(std::is_same_v<decltype(&DockletSetToolTip), PFN_DockletSetToolTip>);
