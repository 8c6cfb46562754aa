/*
 * Keeps one replaceable answer function for each kind of modal interaction and runs the file
 * dialog that consults its own. The setters swap a function in under a shared mutex; the lookups
 * in detail return a pointer to the stored function, or null when it is empty, and a caller takes
 * null as the sign to show real UI. ShowFileDialog makes that choice inside a closure run on the
 * UI thread. The closure writes to a captured local, so RunOnUiThread has to finish it before
 * returning.
 */
#include "platform/automation.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QString>

#include <mutex>

#include "platform/text.h"
#include "platform/ui_thread.h"

namespace platform {

namespace {
// Installed at start-up and read on the UI thread; the mutex only guards
// installation against a concurrent read.
std::mutex gMutex;
MessageBoxResponder gMessageBox;
FileDialogResponder gFileDialog;
ColorDialogResponder gColorDialog;
PopupMenuResponder gPopupMenu;

// The size is passed along, so the text needs no terminator and embedded nulls survive.
QString Q(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

void SetMessageBoxResponder(MessageBoxResponder responder) {
    std::lock_guard<std::mutex> lock(gMutex);
    // Installing an empty function uninstalls the responder, because the lookup then returns null.
    gMessageBox = std::move(responder);
}

void SetFileDialogResponder(FileDialogResponder responder) {
    std::lock_guard<std::mutex> lock(gMutex);
    gFileDialog = std::move(responder);
}

void SetColorDialogResponder(ColorDialogResponder responder) {
    std::lock_guard<std::mutex> lock(gMutex);
    gColorDialog = std::move(responder);
}

void SetPopupMenuResponder(PopupMenuResponder responder) {
    std::lock_guard<std::mutex> lock(gMutex);
    gPopupMenu = std::move(responder);
}

namespace detail {
const MessageBoxResponder* CurrentMessageBoxResponder() {
    std::lock_guard<std::mutex> lock(gMutex);
    // The pointer is to the global itself, not to a copy, so a later Set call changes what it
    // refers to.
    return gMessageBox ? &gMessageBox : nullptr;
}
const FileDialogResponder* CurrentFileDialogResponder() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gFileDialog ? &gFileDialog : nullptr;
}
const ColorDialogResponder* CurrentColorDialogResponder() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gColorDialog ? &gColorDialog : nullptr;
}
const PopupMenuResponder* CurrentPopupMenuResponder() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gPopupMenu ? &gPopupMenu : nullptr;
}
}  // namespace detail

std::optional<std::u16string> ShowFileDialog(const FileDialogRequest& request) {
    std::optional<std::u16string> result;
    RunOnUiThread([&] {
        if (const FileDialogResponder* responder = detail::CurrentFileDialogResponder()) {
            // An empty answer is final: it counts as a cancelled dialog and does not fall through
            // to Qt's.
            result = (*responder)(request);
            return;
        }
        // Stays empty when either dialog is cancelled, which is what leaves result unset below.
        QString chosen;
        if (request.save) {
            // The dialog itself asks before a file is replaced.
            QFileDialog dialog(nullptr, Q(request.title), Q(request.initialPath), Q(request.filter));
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            if (!request.defaultSuffix.empty()) dialog.setDefaultSuffix(Q(request.defaultSuffix));
            // An existing folder opens with no name proposed; any other path is split by Qt into a
            // folder to open and a name to preselect.
            if (QFileInfo(Q(request.initialPath)).isDir()) dialog.setDirectory(Q(request.initialPath));
            else dialog.selectFile(Q(request.initialPath));
            // value(0) gives an empty string for an empty list, where indexing would fail.
            if (dialog.exec() == QDialog::Accepted) chosen = dialog.selectedFiles().value(0);
        } else {
            chosen = QFileDialog::getOpenFileName(nullptr, Q(request.title), Q(request.initialPath), Q(request.filter));
        }
        if (!chosen.isEmpty())
            result = std::u16string(reinterpret_cast<const char16_t*>(chosen.utf16()),
                                    static_cast<std::size_t>(chosen.size()));
    });
    return result;
}

}  // namespace platform
