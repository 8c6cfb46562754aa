// Inside the layer only: dialog templates as parsed from a module's resource
// script, their lookup, and the conversion of dialog units to pixels.
// Exported from the shared library for the layer's tests, not for the
// docklet or the dock.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QFont>
#include <QImage>
#include <QRect>

#include "platform/wintypes.h"

namespace platform::detail {

struct ControlTemplate {
    int id = 0;
    std::u16string className;  // "Button", "Edit", "Static", "ComboBox", "ListBox", "msctls_updown32", ...
    std::u16string text;
    int textResource = -1;     // the text was a number (a bitmap resource for SS_BITMAP statics)
    DWORD style = 0;           // WS_CHILD and WS_VISIBLE included unless the script removes them
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
};

struct DialogTemplate {
    int id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    std::u16string caption;
    std::u16string fontName;  // empty without a FONT statement
    int fontPointSize = 0;
    int fontWeight = 0;
    bool fontItalic = false;
    std::vector<ControlTemplate> controls;
};

struct BitmapStatement {
    int id = 0;
    std::string fileName;
};

struct ResourceScript {
    std::vector<DialogTemplate> dialogs;
    std::vector<BitmapStatement> bitmaps;
};

// Parses the dialog and bitmap statements of a resource script (UTF-8):
//   <id> BITMAP "<file>"
//   <id> DIALOGEX|DIALOG x, y, cx, cy
//     [STYLE s] [EXSTYLE s] [CAPTION "t"] [FONT size, "name"[, weight, italic, charset]]
//   BEGIN (or {) control statements END (or })
// with LTEXT, RTEXT, CTEXT, PUSHBUTTON, DEFPUSHBUTTON, CHECKBOX,
// AUTOCHECKBOX, RADIOBUTTON, AUTORADIOBUTTON, GROUPBOX, EDITTEXT, COMBOBOX,
// LISTBOX and CONTROL, each with rc's default styles. Ids are numbers, not
// symbols: preprocessor lines are skipped. Style expressions join the names
// of dialogs.h (and WS_POPUP, WS_VISIBLE) and numbers with '|'; NOT takes
// bits away, defaults included. Strings keep '&' as written. Returns false
// with a message naming the line on the first error.
ZP_EXPORT bool ParseResourceScript(std::string_view text, ResourceScript* out, std::string* error);

// A copy of the module's template, or nothing.
ZP_EXPORT std::optional<DialogTemplate> FindDialogTemplate(HINSTANCE module, int id);
// The module's bitmap resource decoded, or a null image.
ZP_EXPORT QImage LoadBitmapResource(HINSTANCE module, int id);

// The font a template asks for: "MS Shell Dlg" and "MS Shell Dlg 2" (and a
// template without a FONT statement) mean the system's UI font, at its own
// size for 8 points and scaled in proportion for other sizes; any other
// family is asked for by name at the template's size.
ZP_EXPORT QFont DialogFont(const DialogTemplate& dialog);

// The dialog base units of a font, as Windows measures them: the average
// width of the 52 Latin letters, rounded, and the font's height.
struct BaseUnits {
    int cx = 0;
    int cy = 0;
};
ZP_EXPORT BaseUnits DialogBaseUnits(const QFont& font);
ZP_EXPORT QRect DialogUnitsToPixels(int x, int y, int cx, int cy, BaseUnits units);

}  // namespace platform::detail
