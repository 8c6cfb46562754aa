/*
 * Shows a modal message box and turns the click back into a Windows button id. MessageBoxW builds
 * its own strings and does the rest on the UI thread, where an installed responder answers instead
 * of Qt. Otherwise masks split the type word: the low four bits choose the buttons, the next four
 * the icon, the next four the default. The id array filled by MessageBoxButtons ties each Qt
 * button to its id by position.
 */
#include "platform/message_box.h"

#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include "platform/automation.h"
#include "platform/text.h"
#include "platform/ui_thread.h"

namespace platform {

int MessageBoxButtons(UINT uType, int* buttons) {
    switch (uType & MB_TYPEMASK) {
    case MB_OKCANCEL:
        buttons[0] = IDOK;
        buttons[1] = IDCANCEL;
        return 2;
    case MB_YESNOCANCEL:
        buttons[0] = IDYES;
        buttons[1] = IDNO;
        buttons[2] = IDCANCEL;
        return 3;
    case MB_YESNO:
        buttons[0] = IDYES;
        buttons[1] = IDNO;
        return 2;
    // MB_OK and unlisted types get OK alone, so the count is at least 1 and index 0 is valid for
    // callers.
    default:
        buttons[0] = IDOK;
        return 1;
    }
}

int MessageBoxDefaultButton(UINT uType) {
    int buttons[3];
    int count = MessageBoxButtons(uType, buttons);
    // MB_YESNO with MB_DEFBUTTON2 is 0x104: 0x100 >> 8 gives index 1, IDNO. MB_OKCANCEL with
    // MB_DEFBUTTON3 gives index 2, past its two buttons, so the first one is the default.
    int index = static_cast<int>((uType & MB_DEFMASK) >> 8);
    return buttons[index < count ? index : 0];
}

int MessageBoxW(HWND, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
    std::u16string text(WideView(lpText));
    std::u16string caption(lpCaption ? WideView(lpCaption) : std::u16string_view(u"Error"));
    // Stays 0 if the lambda does not run. The lambda captures locals by reference, so it must
    // finish before this function returns.
    int result = 0;
    RunOnUiThread([&] {
        if (const MessageBoxResponder* responder = detail::CurrentMessageBoxResponder()) {
            result = (*responder)(caption, text, uType);
            return;
        }
        QMessageBox box;
        box.setWindowTitle(QString::fromUtf16(caption.data(), static_cast<qsizetype>(caption.size())));
        box.setText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
        switch (uType & MB_ICONMASK) {
        case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: break;
        }
        int ids[3];
        int count = MessageBoxButtons(uType, ids);
        const int defaultId = MessageBoxDefaultButton(uType);
        QPushButton* qtButtons[3] = {};
        for (int i = 0; i < count; ++i) {
            QMessageBox::StandardButton standard = ids[i] == IDOK       ? QMessageBox::Ok
                                                   : ids[i] == IDCANCEL ? QMessageBox::Cancel
                                                   : ids[i] == IDYES    ? QMessageBox::Yes
                                                                        : QMessageBox::No;
            qtButtons[i] = box.addButton(standard);
            if (ids[i] == defaultId) box.setDefaultButton(qtButtons[i]);
        }
        // Escape and the close box answer Cancel where the box has it, as on
        // Windows; a box with OK alone answers OK.
        bool hasCancel = false;
        for (int i = 0; i < count; ++i) hasCancel = hasCancel || ids[i] == IDCANCEL;
        if (!hasCancel && count == 1) box.setEscapeButton(qtButtons[0]);
        box.exec();
        // The answer when clickedButton matches none of the buttons added here: with MB_YESNO that
        // is 0.
        result = hasCancel ? IDCANCEL : (count == 1 ? ids[0] : 0);
        for (int i = 0; i < count; ++i)
            if (box.clickedButton() == qtButtons[i]) result = ids[i];
    });
    return result;
}

}  // namespace platform
