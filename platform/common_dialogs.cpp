/*
 * Implements the Windows open, save and colour dialogs over Qt or an automation answer. Each
 * function checks the caller's structure, copies it into a request and has that answered: file
 * requests by ShowFileDialog, colour requests by a closure on the UI thread. The answer is then
 * checked against the caller's flags and buffer size, since one from the automation has passed no
 * dialog's own checks. The caller's structure is written last, so a cancelled or refused dialog
 * leaves it unchanged.
 */
#include "platform/common_dialogs.h"

#include <QColor>
#include <QColorDialog>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/automation.h"
#include "platform/error.h"
#include "platform/message_box.h"
#include "platform/qt_bridge.h"
#include "platform/text.h"
#include "platform/ui_thread.h"

namespace platform {

namespace {

// "Text files (*.txt)\0*.txt\0\0" becomes Qt's "Text files (*.txt)".
std::u16string QtFilter(LPCWSTR filter) {
    std::u16string result;
    if (filter == nullptr) return result;
    // Each round consumes one pair, stepping p over both strings and their terminators; an empty
    // description ends the list.
    for (LPCWSTR p = filter; *p != 0;) {
        std::u16string_view description = WideView(p);
        p += description.size() + 1;
        std::u16string_view patterns = WideView(p);
        // A description without patterns ends the list too and is dropped.
        if (patterns.empty()) break;
        p += patterns.size() + 1;
        if (!result.empty()) result += u";;";
        std::u16string spaced(patterns);
        for (char16_t& c : spaced)
            if (c == u';') c = u' ';
        result += std::u16string(description);
        // Qt reads the patterns from the parentheses, so they are added only where the description
        // has none. "Images", "*.png;*.bmp" becomes "Images (*.png *.bmp)", while "All (*.*)", "*"
        // stays "All (*.*)" and its separate pattern is not used.
        if (description.find(u'(') == std::u16string_view::npos) result += u" (" + spaced + u")";
    }
    return result;
}

// RunQtColorDialog indexes this many entries without checking; ChooseColorW fills the request with
// exactly as many.
constexpr int kCustomColors = 16;

// Red is in the lowest byte: 0x00FF8000 is red 0, green 0x80, blue 0xFF.
QColor FromColorRef(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
COLORREF ToColorRef(const QColor& c) {
    return static_cast<COLORREF>(c.red()) | static_cast<COLORREF>(c.green()) << 8 |
           static_cast<COLORREF>(c.blue()) << 16;
}

// Qt's colour dialog; the chosen colour, or nothing when cancelled. UI thread.
std::optional<COLORREF> RunQtColorDialog(HWND owner, const ColorDialogRequest& request,
                                         std::vector<COLORREF>* customColors) {
    // Qt keeps the custom colours for the whole process, so every dialog
    // starts from the caller's, not from what the last dialog left.
    for (int i = 0; i < kCustomColors; ++i)
        QColorDialog::setCustomColor(i, FromColorRef(request.customColors[static_cast<std::size_t>(i)]));
    // The owner may be a control inside a window, so the dialog is attached to the top-level
    // window around it.
    QWidget* ownerWidget = WidgetOf(owner);
    QColorDialog dialog(request.hasInitial ? FromColorRef(request.initial) : QColor(0, 0, 0),
                        ownerWidget != nullptr ? ownerWidget->window() : nullptr);
    // A desktop's own colour dialog knows nothing of Qt's custom colours.
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // Leaves before customColors is written, so colours edited in a cancelled dialog are not
    // passed back.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    for (int i = 0; i < kCustomColors; ++i)
        (*customColors)[static_cast<std::size_t>(i)] = ToColorRef(QColorDialog::customColor(i));
    return ToColorRef(dialog.selectedColor());
}

}  // namespace

BOOL GetOpenFileNameW(OPENFILENAMEW* ofn) {
    if (ofn == nullptr || ofn->lStructSize != sizeof(OPENFILENAMEW) || ofn->lpstrFile == nullptr ||
        ofn->nMaxFile == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FileDialogRequest request;
    // An open dialog would refuse a name that does not exist yet, so this flag switches the
    // request to the save form.
    request.save = (ofn->Flags & OFN_CREATEPROMPT) != 0;  // a new name is acceptable
    request.title = std::u16string(WideView(ofn->lpstrTitle ? ofn->lpstrTitle : u"Open"));
    request.filter = QtFilter(ofn->lpstrFilter);
    request.initialPath = std::u16string(WideView(ofn->lpstrFile));
    if (request.initialPath.empty() && ofn->lpstrInitialDir != nullptr)
        request.initialPath = std::u16string(WideView(ofn->lpstrInitialDir));

    std::optional<std::u16string> chosen = ShowFileDialog(request);
    // A cancel returns FALSE without setting an error, unlike a bad argument or a short buffer.
    if (!chosen || chosen->empty()) return FALSE;

    QFileInfo info(QString::fromStdU16String(*chosen));
    if ((ofn->Flags & OFN_PATHMUSTEXIST) && !info.absoluteDir().exists()) return FALSE;
    // OFN_CREATEPROMPT overrides OFN_FILEMUSTEXIST: with both set, a missing file is accepted.
    if ((ofn->Flags & OFN_FILEMUSTEXIST) && !(ofn->Flags & OFN_CREATEPROMPT) && !info.exists()) return FALSE;
    std::u16string path = info.absoluteFilePath().toStdU16String();
    // Tested first because lstrcpynW would cut the path short. With nMaxFile 260, a path of 259
    // units fits with its terminator and one of 260 does not.
    if (path.size() + 1 > ofn->nMaxFile) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    lstrcpynW(ofn->lpstrFile, path.c_str(), static_cast<int>(ofn->nMaxFile));
    return TRUE;
}

BOOL GetSaveFileNameW(OPENFILENAMEW* ofn) {
    if (ofn == nullptr || ofn->lStructSize != sizeof(OPENFILENAMEW) || ofn->lpstrFile == nullptr ||
        ofn->nMaxFile == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FileDialogRequest request;
    request.save = true;
    request.title = std::u16string(WideView(ofn->lpstrTitle ? ofn->lpstrTitle : u"Save As"));
    request.filter = QtFilter(ofn->lpstrFilter);
    request.initialPath = std::u16string(WideView(ofn->lpstrFile));
    if (request.initialPath.empty() && ofn->lpstrInitialDir != nullptr)
        request.initialPath = std::u16string(WideView(ofn->lpstrInitialDir));
    if (ofn->lpstrDefExt != nullptr) request.defaultSuffix = std::u16string(WideView(ofn->lpstrDefExt));

    // A person's Qt dialog has asked about replacing a file already; an
    // answer from the automation has not.
    const bool answered = detail::CurrentFileDialogResponder() != nullptr;
    std::optional<std::u16string> chosen = ShowFileDialog(request);
    if (!chosen || chosen->empty()) return FALSE;

    QFileInfo info(QString::fromStdU16String(*chosen));
    // Skipping the first character keeps a leading dot from counting as an extension. With "png",
    // "photo" becomes "photo.png", ".profile" becomes ".profile.png" and "a.txt" stays. This comes
    // before the checks below so that they, and the question about replacing, concern the final
    // name.
    if (!request.defaultSuffix.empty() && !info.fileName().mid(1).contains(QLatin1Char('.')))
        info = QFileInfo(info.filePath() + QLatin1Char('.') + QString::fromStdU16String(request.defaultSuffix));
    if ((ofn->Flags & OFN_PATHMUSTEXIST) && !info.absoluteDir().exists()) return FALSE;
    std::u16string path = info.absoluteFilePath().toStdU16String();
    if (path.size() + 1 > ofn->nMaxFile) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Keeping the file is the default: a script that gives no answer
    // replaces nothing.
    if (answered && (ofn->Flags & OFN_OVERWRITEPROMPT) && info.exists()) {
        const std::u16string question =
            info.fileName().toStdU16String() + u" already exists.\nDo you want to replace it?";
        // Any answer but yes returns with lpstrFile unchanged.
        if (MessageBoxW(ofn->hwndOwner, question.c_str(), request.title.c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
            return FALSE;
    }
    lstrcpynW(ofn->lpstrFile, path.c_str(), static_cast<int>(ofn->nMaxFile));
    return TRUE;
}

BOOL ChooseColorW(CHOOSECOLORW* cc) {
    if (cc == nullptr || cc->lStructSize != sizeof(CHOOSECOLORW) || cc->lpCustColors == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ColorDialogRequest request;
    request.hasInitial = (cc->Flags & CC_RGBINIT) != 0;
    // The top byte is no part of the colour and is cleared, here and in the result.
    request.initial = request.hasInitial ? cc->rgbResult & 0x00FFFFFF : 0;
    // Reads 16 entries unconditionally, so the caller's array must have that many.
    request.customColors.assign(cc->lpCustColors, cc->lpCustColors + kCustomColors);

    std::optional<COLORREF> chosen;
    // Starts as a copy because a responder does not touch it: after an automation answer the
    // caller gets the same custom colours back.
    std::vector<COLORREF> customColors = request.customColors;
    RunOnUiThread([&] {
        if (const ColorDialogResponder* responder = detail::CurrentColorDialogResponder())
            chosen = (*responder)(request);
        else
            chosen = RunQtColorDialog(cc->hwndOwner, request, &customColors);
    });
    if (!chosen) return FALSE;
    cc->rgbResult = *chosen & 0x00FFFFFF;
    std::copy(customColors.begin(), customColors.end(), cc->lpCustColors);
    return TRUE;
}

}  // namespace platform
