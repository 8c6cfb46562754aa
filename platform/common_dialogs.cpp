#include "platform/common_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include "platform/automation.h"
#include "platform/error.h"
#include "platform/text.h"

namespace platform {

namespace {

// "Text files (*.txt)\0*.txt\0\0" becomes Qt's "Text files (*.txt)".
std::u16string QtFilter(LPCWSTR filter) {
    std::u16string result;
    if (filter == nullptr) return result;
    for (LPCWSTR p = filter; *p != 0;) {
        std::u16string_view description = WideView(p);
        p += description.size() + 1;
        std::u16string_view patterns = WideView(p);
        if (patterns.empty()) break;
        p += patterns.size() + 1;
        if (!result.empty()) result += u";;";
        std::u16string spaced(patterns);
        for (char16_t& c : spaced)
            if (c == u';') c = u' ';
        result += std::u16string(description);
        if (description.find(u'(') == std::u16string_view::npos) result += u" (" + spaced + u")";
    }
    return result;
}

}  // namespace

BOOL GetOpenFileNameW(OPENFILENAMEW* ofn) {
    if (ofn == nullptr || ofn->lStructSize != sizeof(OPENFILENAMEW) || ofn->lpstrFile == nullptr ||
        ofn->nMaxFile == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FileDialogRequest request;
    request.save = (ofn->Flags & OFN_CREATEPROMPT) != 0;  // a new name is acceptable
    request.title = std::u16string(WideView(ofn->lpstrTitle ? ofn->lpstrTitle : u"Open"));
    request.filter = QtFilter(ofn->lpstrFilter);
    request.initialPath = std::u16string(WideView(ofn->lpstrFile));
    if (request.initialPath.empty() && ofn->lpstrInitialDir != nullptr)
        request.initialPath = std::u16string(WideView(ofn->lpstrInitialDir));

    std::optional<std::u16string> chosen = ShowFileDialog(request);
    if (!chosen || chosen->empty()) return FALSE;

    QFileInfo info(QString::fromStdU16String(*chosen));
    if ((ofn->Flags & OFN_PATHMUSTEXIST) && !info.absoluteDir().exists()) return FALSE;
    if ((ofn->Flags & OFN_FILEMUSTEXIST) && !(ofn->Flags & OFN_CREATEPROMPT) && !info.exists()) return FALSE;
    std::u16string path = info.absoluteFilePath().toStdU16String();
    if (path.size() + 1 > ofn->nMaxFile) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    lstrcpynW(ofn->lpstrFile, path.c_str(), static_cast<int>(ofn->nMaxFile));
    return TRUE;
}

}  // namespace platform
