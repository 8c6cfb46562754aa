// Dialog templates as data: the dialog and bitmap statements of a resource
// script, the registry of each module's templates and pictures, the dialog
// font and the conversion of dialog units to pixels.
#include "platform/dialog_template.h"

#include <QByteArrayView>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/qt_bridge.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/windows.h"

namespace platform {
namespace detail {
namespace {

// ---- reading the script into tokens ----

struct Token {
    // The sign is not part of a Number: '-' arrives as a Punct of its own, and
    // Parser::SignedNumber joins the two. End is a real token that closes the list, so the parser
    // can always look at one more token.
    enum Kind { Number, String, Name, Punct, End };
    Kind kind = End;
    std::string text;  // a name as written, a string decoded, the punctuation character
    // Filled for Number tokens only and kept between 0 and 0xFFFFFFFF by Tokenize. It is 64 bits
    // wide so that negating it, or comparing it with the limits of int, cannot overflow.
    std::int64_t value = 0;
    int line = 0;
};

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// Returns -1 for a character that is not a hexadecimal digit, which the loop in Tokenize uses as
// its end condition.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string LineError(int line, const std::string& message) { return "line " + std::to_string(line) + ": " + message; }

// Makes one pass over the text, and each token remembers the line it began on for later messages.
// On success the list ends with exactly one End token, which Parser depends on. On failure *error
// is set and *tokens may hold the tokens read so far, so the caller must drop them.
bool Tokenize(std::string_view s, std::vector<Token>* tokens, std::string* error) {
    int line = 1;
    bool lineStart = true;  // only blanks so far on this line, so '#' opens a preprocessor line
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == '\n') {
            ++line;
            lineStart = true;
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        if (c == '#' && lineStart) {
            // Symbols are not used, so #include, #define and #pragma carry
            // nothing we need; a backslash at the end continues the line.
            while (i < s.size() && s[i] != '\n') {
                // Only the backslash and the newline after it are passed over here, so the outer
                // loop keeps skipping the next line as part of the same directive. The line count
                // has to be raised here because the newline branch above does not see this
                // newline.
                if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\n') {
                    ++line;
                    ++i;
                }
                ++i;
            }
            // The newline that ends the directive is left in place, so the branch at the top of
            // the loop counts it and sets lineStart again.
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            while (i < s.size() && s[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            // An unclosed comment runs to the end of the script, so the message names the line
            // where it opened. Newlines inside are counted as they pass, or the lines reported for
            // all later tokens would be too low.
            int startLine = line;
            i += 2;
            while (i < s.size() && !(s[i] == '*' && i + 1 < s.size() && s[i + 1] == '/')) {
                if (s[i] == '\n') ++line;
                ++i;
            }
            if (i >= s.size()) {
                *error = LineError(startLine, "comment without its closing */");
                return false;
            }
            i += 2;
            continue;
        }

        // Blanks and comments leave lineStart alone, so a '#' after them still opens a directive.
        // Once a token has begun, a later '#' on that line falls through to the "unexpected
        // character" error.
        lineStart = false;
        Token token;
        token.line = line;
        if (c == '"') {
            token.kind = Token::String;
            ++i;
            for (;;) {
                if (i >= s.size() || s[i] == '\n') {
                    *error = LineError(token.line, "string without its closing quote");
                    return false;
                }
                char d = s[i];
                if (d == '"') {
                    // A doubled quote stands for one quote character and does not end the string:
                    // "a""b" gives the text a"b. This test must come before the closing case, or
                    // the string would end at the first of the two quotes.
                    if (i + 1 < s.size() && s[i + 1] == '"') {
                        token.text += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (d == '\\' && i + 1 < s.size()) {
                    char e = s[i + 1];
                    const char* replacement = nullptr;
                    switch (e) {
                        case 'n': replacement = "\n"; break;
                        case 't': replacement = "\t"; break;
                        case '"': replacement = "\""; break;
                        case '\\': replacement = "\\"; break;
                        default: break;
                    }
                    if (replacement) {
                        token.text += replacement;
                        i += 2;
                        continue;
                    }
                }
                token.text += d;
                ++i;
            }
        } else if (c >= '0' && c <= '9') {
            token.kind = Token::Number;
            std::size_t start = i;
            std::uint64_t value = 0;
            // Once set, this stays set, so a very long number is still refused even if the 64-bit
            // value has wrapped around to something small. The digits are read to their end first,
            // so that the message can quote the whole number.
            bool tooLarge = false;
            if (c == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
                i += 2;
                std::size_t digits = i;
                while (i < s.size() && HexDigit(s[i]) >= 0) {
                    value = value * 16 + static_cast<std::uint64_t>(HexDigit(s[i]));
                    tooLarge = tooLarge || value > 0xFFFFFFFFu;
                    ++i;
                }
                if (i == digits) {
                    *error = LineError(line, "hexadecimal number without digits");
                    return false;
                }
            } else {
                while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                    value = value * 10 + static_cast<std::uint64_t>(s[i] - '0');
                    tooLarge = tooLarge || value > 0xFFFFFFFFu;
                    ++i;
                }
            }
            // rc takes C's long and unsigned suffixes.
            while (i < s.size() && (s[i] == 'L' || s[i] == 'l' || s[i] == 'U' || s[i] == 'u')) ++i;
            // A letter, digit or underscore straight after the number makes it an error instead of
            // the start of a new token: 12ab is reported as "bad number 12ab", while 12L has
            // already lost its suffix and passes.
            if (i < s.size() && IsNameChar(s[i])) {
                std::size_t end = i;
                while (end < s.size() && IsNameChar(s[end])) ++end;
                *error = LineError(line, "bad number " + std::string(s.substr(start, end - start)));
                return false;
            }
            token.text = std::string(s.substr(start, i - start));
            if (tooLarge) {
                *error = LineError(line, "number " + token.text + " does not fit in 32 bits");
                return false;
            }
            token.value = static_cast<std::int64_t>(value);
        } else if (IsNameStart(c)) {
            token.kind = Token::Name;
            std::size_t start = i;
            while (i < s.size() && IsNameChar(s[i])) ++i;
            token.text = std::string(s.substr(start, i - start));
        } else if (c == ',' || c == '|' || c == '{' || c == '}' || c == '-') {
            token.kind = Token::Punct;
            token.text = std::string(1, c);
            ++i;
        } else {
            *error = LineError(line, std::string("unexpected character '") + c + "'");
            return false;
        }
        tokens->push_back(std::move(token));
    }
    // Carries the last line number, so an error about a script that stops too early points at its
    // end.
    Token end;
    end.kind = Token::End;
    end.line = line;
    tokens->push_back(end);
    return true;
}

// ---- names and kinds ----

#define ZP_STYLE(name) {#name, name}
// The macro makes the spelling and the value from the same word, so the two cannot disagree.
// Parser::Styles looks names up here with their exact case, unlike statement keywords, and a name
// absent from the table is a parse error, so a style new to the scripts has to be added here.
const std::map<std::string, DWORD, std::less<>>& StyleNames() {
    static const std::map<std::string, DWORD, std::less<>> names = {
        ZP_STYLE(WS_POPUP), ZP_STYLE(WS_CHILD), ZP_STYLE(WS_VISIBLE), ZP_STYLE(WS_DISABLED),
        ZP_STYLE(WS_CAPTION), ZP_STYLE(WS_BORDER), ZP_STYLE(WS_VSCROLL), ZP_STYLE(WS_HSCROLL),
        ZP_STYLE(WS_SYSMENU), ZP_STYLE(WS_GROUP), ZP_STYLE(WS_TABSTOP),
        ZP_STYLE(WS_EX_STATICEDGE), ZP_STYLE(WS_EX_CLIENTEDGE), ZP_STYLE(WS_EX_CONTEXTHELP),
        ZP_STYLE(WS_EX_TOPMOST), ZP_STYLE(WS_EX_TOOLWINDOW), ZP_STYLE(WS_EX_LAYERED),
        ZP_STYLE(DS_3DLOOK), ZP_STYLE(DS_FIXEDSYS), ZP_STYLE(DS_SETFONT), ZP_STYLE(DS_MODALFRAME),
        ZP_STYLE(DS_CONTROL), ZP_STYLE(DS_CENTER), ZP_STYLE(DS_CONTEXTHELP), ZP_STYLE(DS_SHELLFONT),
        ZP_STYLE(SS_LEFT), ZP_STYLE(SS_CENTER), ZP_STYLE(SS_RIGHT), ZP_STYLE(SS_BITMAP),
        ZP_STYLE(SS_ETCHEDFRAME), ZP_STYLE(SS_TYPEMASK), ZP_STYLE(SS_NOPREFIX), ZP_STYLE(SS_CENTERIMAGE),
        ZP_STYLE(SS_REALSIZEIMAGE), ZP_STYLE(SS_SUNKEN),
        ZP_STYLE(BS_PUSHBUTTON), ZP_STYLE(BS_DEFPUSHBUTTON), ZP_STYLE(BS_CHECKBOX), ZP_STYLE(BS_AUTOCHECKBOX),
        ZP_STYLE(BS_RADIOBUTTON), ZP_STYLE(BS_GROUPBOX), ZP_STYLE(BS_AUTORADIOBUTTON), ZP_STYLE(BS_TYPEMASK),
        ZP_STYLE(BS_MULTILINE),
        ZP_STYLE(ES_LEFT), ZP_STYLE(ES_AUTOHSCROLL), ZP_STYLE(ES_READONLY), ZP_STYLE(ES_NUMBER),
        ZP_STYLE(CBS_DROPDOWNLIST), ZP_STYLE(CBS_AUTOHSCROLL), ZP_STYLE(CBS_SORT), ZP_STYLE(CBS_HASSTRINGS),
        ZP_STYLE(LBS_NOTIFY), ZP_STYLE(LBS_SORT), ZP_STYLE(LBS_HASSTRINGS), ZP_STYLE(LBS_NOINTEGRALHEIGHT),
        ZP_STYLE(UDS_WRAP), ZP_STYLE(UDS_SETBUDDYINT), ZP_STYLE(UDS_ALIGNRIGHT), ZP_STYLE(UDS_ALIGNLEFT),
        ZP_STYLE(UDS_AUTOBUDDY), ZP_STYLE(UDS_ARROWKEYS), ZP_STYLE(UDS_NOTHOUSANDS),
        ZP_STYLE(TBS_AUTOTICKS), ZP_STYLE(TBS_VERT), ZP_STYLE(TBS_BOTH), ZP_STYLE(TBS_NOTICKS),
    };
    return names;
}
#undef ZP_STYLE

// The control statements with a fixed class, and the styles rc gives them
// before the statement's own (WS_CHILD | WS_VISIBLE come on top).
struct ControlKind {
    const char* keyword;
    const char16_t* className;
    DWORD style;
    // False for statements that go straight to the control number. Parser::Control then reads no
    // text and no comma: EDITTEXT starts with its number, LTEXT with its text.
    bool hasText;
};
constexpr ControlKind kControlKinds[] = {
    {"LTEXT", u"Static", SS_LEFT | WS_GROUP, true},
    {"RTEXT", u"Static", SS_RIGHT | WS_GROUP, true},
    {"CTEXT", u"Static", SS_CENTER | WS_GROUP, true},
    {"PUSHBUTTON", u"Button", BS_PUSHBUTTON | WS_TABSTOP, true},
    {"DEFPUSHBUTTON", u"Button", BS_DEFPUSHBUTTON | WS_TABSTOP, true},
    {"CHECKBOX", u"Button", BS_CHECKBOX | WS_TABSTOP, true},
    {"AUTOCHECKBOX", u"Button", BS_AUTOCHECKBOX | WS_TABSTOP, true},
    {"RADIOBUTTON", u"Button", BS_RADIOBUTTON, true},
    {"AUTORADIOBUTTON", u"Button", BS_AUTORADIOBUTTON, true},
    {"GROUPBOX", u"Button", BS_GROUPBOX, true},
    {"EDITTEXT", u"Edit", ES_LEFT | WS_BORDER | WS_TABSTOP, false},
    {"COMBOBOX", u"ComboBox", WS_TABSTOP, false},
    {"LISTBOX", u"ListBox", LBS_NOTIFY | WS_BORDER, false},
};

// Class names a CONTROL statement may give unquoted, as rc's headers define them.
struct ClassAlias {
    const char* name;
    const char16_t* className;
};
constexpr ClassAlias kClassAliases[] = {
    {"UPDOWN_CLASS", u"msctls_updown32"},
    {"TRACKBAR_CLASS", u"msctls_trackbar32"},
};

// Folds only the letters a to z, so the result does not depend on the locale. The length test
// comes first because the loop indexes both words by the length of a.
bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// Memory options of 16-bit resources; old scripts still write them and rc
// ignores them.
bool IsMemoryOption(const Token& t) {
    // A quoted string never counts as an option, so a bitmap whose file name is "FIXED" still has
    // its name read as one.
    if (t.kind != Token::Name) return false;
    for (const char* option : {"DISCARDABLE", "MOVEABLE", "FIXED", "PURE", "IMPURE", "PRELOAD", "LOADONCALL"}) {
        if (SameWord(t.text, option)) return true;
    }
    return false;
}

// ---- statements ----

class Parser {
public:
    // The list must end with an End token, as Tokenize leaves it. It is not changed afterwards,
    // which is why the methods may keep references to tokens while the position moves on.
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    const std::string& error() const { return error_; }

    // Reads statements of the form number, type, body until the End token and stops at the first
    // error, leaving its message in error_. *out may already hold earlier statements by then, so
    // ParseResourceScript passes in a local object.
    bool Run(ResourceScript* out) {
        // Dialogs and bitmaps are numbered apart: dialog 100 and bitmap 100 may both exist, but a
        // second dialog 100 is an error. RegisterModuleResources relies on this when it fills its
        // maps by number.
        std::set<int> dialogIds, bitmapIds;
        while (Peek().kind != Token::End) {
            // Still refers to the number after Integer has moved past it, so a message about a
            // duplicate carries the line of the number. A leading '-' is a Punct token and fails
            // the next test, so resource numbers are not negative.
            const Token& idToken = Peek();
            if (idToken.kind != Token::Number) return Fail(idToken, "expected a resource number but found " + Describe(idToken));
            int id = 0;
            if (!Integer(&id)) return false;
            const Token& type = Next();
            if (type.kind == Token::Name && SameWord(type.text, "BITMAP")) {
                if (!bitmapIds.insert(id).second) return Fail(idToken, "duplicate bitmap " + std::to_string(id));
                while (IsMemoryOption(Peek())) Next();
                BitmapStatement bitmap;
                bitmap.id = id;
                if (!String(&bitmap.fileName, "the bitmap's file name")) return false;
                out->bitmaps.push_back(std::move(bitmap));
            } else if (type.kind == Token::Name && (SameWord(type.text, "DIALOGEX") || SameWord(type.text, "DIALOG"))) {
                if (!dialogIds.insert(id).second) return Fail(idToken, "duplicate dialog " + std::to_string(id));
                DialogTemplate dialog;
                dialog.id = id;
                if (!Dialog(&dialog)) return false;
                out->dialogs.push_back(std::move(dialog));
            } else {
                return Fail(type, "unsupported resource type " + Describe(type));
            }
        }
        return true;
    }

private:
    const Token& Peek() const { return tokens_[pos_]; }
    const Token& Next() {
        const Token& t = tokens_[pos_];
        // The position never passes the End token, so Peek and Next stay within the list however
        // often they are called at the end of a broken script.
        if (t.kind != Token::End) ++pos_;
        return t;
    }
    bool PeekPunct(char c) const { return Peek().kind == Token::Punct && Peek().text[0] == c; }
    bool PeekWord(const char* word) const { return Peek().kind == Token::Name && SameWord(Peek().text, word); }

    static std::string Describe(const Token& t) {
        switch (t.kind) {
            case Token::End: return "the end of the script";
            case Token::String: return "\"" + t.text + "\"";
            case Token::Punct: return "'" + t.text + "'";
            default: return t.text;
        }
    }

    // Always returns false, so a caller can record the message and give up in one return
    // statement.
    bool Fail(const Token& at, const std::string& message) {
        error_ = LineError(at.line, message);
        return false;
    }

    bool Comma(const char* after) {
        if (PeekPunct(',')) {
            Next();
            return true;
        }
        return Fail(Peek(), std::string("expected ',' after ") + after + " but found " + Describe(Peek()));
    }

    bool SignedNumber(std::int64_t* value, const char* what) {
        bool negative = PeekPunct('-');
        if (negative) Next();
        const Token& t = Next();
        if (t.kind != Token::Number) return Fail(t, std::string("expected ") + what + " but found " + Describe(t));
        *value = negative ? -t.value : t.value;
        return true;
    }

    bool Integer(int* value, const char* what = "a number") {
        std::int64_t v = 0;
        // Taken before SignedNumber moves on, so the message names the line where the number
        // begins, its minus sign included.
        int line = Peek().line;
        if (!SignedNumber(&v, what)) return false;
        // The tokenizer lets through anything up to 0xFFFFFFFF, but an int holds less: 3000000000
        // is a valid token and still fails here. As a style the same number is accepted, since
        // Styles does not come this way.
        if (v < INT_MIN || v > INT_MAX) {
            error_ = LineError(line, std::string(what) + " out of range");
            return false;
        }
        *value = static_cast<int>(v);
        return true;
    }

    bool String(std::string* value, const char* what) {
        const Token& t = Next();
        if (t.kind != Token::String) return Fail(t, std::string("expected ") + what + " but found " + Describe(t));
        *value = t.text;
        return true;
    }

    // Names and numbers joined by '|', applied from left to right over the
    // styles already in *value: a NOT takes its bits away again, so a
    // statement can remove even the styles rc gives it by default.
    bool Styles(DWORD* value) {
        for (;;) {
            // NOT applies to the single style after it, not to the rest of the chain: in NOT
            // WS_VISIBLE | WS_GROUP the first is cleared and the second set. Each name after a '|'
            // needs its own NOT.
            bool remove = PeekWord("NOT");
            if (remove) Next();
            const Token& t = Next();
            DWORD bits = 0;
            if (t.kind == Token::Number) {
                bits = static_cast<DWORD>(t.value);
            } else if (t.kind == Token::Name) {
                auto found = StyleNames().find(t.text);
                if (found == StyleNames().end()) return Fail(t, "unknown style name " + t.text);
                bits = found->second;
            } else {
                return Fail(t, "expected a style but found " + Describe(t));
            }
            *value = remove ? (*value & ~bits) : (*value | bits);
            if (!PeekPunct('|')) return true;
            Next();
        }
    }

    bool Rect(int* x, int* y, int* cx, int* cy) {
        // The chain stops at the first part that fails, so error_ keeps the message for that part,
        // and the fields after it are left as they were.
        return Integer(x, "x") && Comma("x") && Integer(y, "y") && Comma("y") && Integer(cx, "the width") &&
               Comma("the width") && Integer(cy, "the height");
    }

    bool Dialog(DialogTemplate* dialog) {
        while (IsMemoryOption(Peek())) Next();
        if (!Rect(&dialog->x, &dialog->y, &dialog->cx, &dialog->cy)) return false;
        // The number is checked and then dropped. Both DIALOG and DIALOGEX take it here, as Run
        // sends them through the same method.
        if (PeekPunct(',')) {  // DIALOGEX's help context number
            Next();
            int helpId = 0;
            if (!Integer(&helpId, "the help number")) return false;
        }

        // These record that a statement was present at all, which its value cannot tell: STYLE 0
        // must not bring in the default style, and an empty CAPTION still gives the dialog a title
        // bar.
        bool hasStyle = false, hasCaption = false, hasFont = false;
        DWORD style = 0;
        for (;;) {
            if (PeekWord("STYLE")) {
                Next();
                hasStyle = true;
                if (!Styles(&style)) return false;
            } else if (PeekWord("EXSTYLE")) {
                Next();
                if (!Styles(&dialog->exStyle)) return false;
            } else if (PeekWord("CAPTION")) {
                Next();
                hasCaption = true;
                std::string caption;
                if (!String(&caption, "the caption")) return false;
                dialog->caption = Utf8ToUtf16(caption);
            } else if (PeekWord("FONT")) {
                Next();
                hasFont = true;
                std::string name;
                // The size and name are required. Weight, italic flag and character set may follow
                // in that order, and each can be given only if those before it are, hence the
                // nested tests.
                if (!Integer(&dialog->fontPointSize, "the font size") || !Comma("the font size") ||
                    !String(&name, "the font name"))
                    return false;
                dialog->fontName = Utf8ToUtf16(name);
                if (PeekPunct(',')) {
                    Next();
                    if (!Integer(&dialog->fontWeight, "the font weight")) return false;
                    if (PeekPunct(',')) {
                        Next();
                        int italic = 0;
                        if (!Integer(&italic, "the italic flag")) return false;
                        dialog->fontItalic = italic != 0;
                        if (PeekPunct(',')) {
                            Next();
                            int charset = 0;  // the platform's text is Unicode throughout
                            if (!Integer(&charset, "the character set")) return false;
                        }
                    }
                }
            } else if (PeekWord("BEGIN") || PeekPunct('{')) {
                break;
            } else {
                return Fail(Peek(), "expected a dialog statement or BEGIN but found " + Describe(Peek()));
            }
        }
        // The implied bits are added after the style is settled, so they also apply to the
        // default, and a NOT WS_CAPTION in the STYLE statement does not outweigh a CAPTION
        // statement.
        dialog->style = hasStyle ? style : (WS_POPUP | WS_BORDER | WS_SYSMENU);
        if (hasCaption) dialog->style |= WS_CAPTION;
        if (hasFont) dialog->style |= DS_SETFONT;

        const Token& begin = Next();
        for (;;) {
            // Next does not move past End, so a missing END has to be noticed here. The message
            // names the line of BEGIN, which is more use than the last line of the script.
            if (Peek().kind == Token::End)
                return Fail(begin, "BEGIN of dialog " + std::to_string(dialog->id) + " has no END");
            if (PeekWord("END") || PeekPunct('}')) {
                Next();
                return true;
            }
            ControlTemplate control;
            if (!Control(&control)) return false;
            dialog->controls.push_back(std::move(control));
        }
    }

    // A control's text: a quoted string, or a number naming a resource.
    bool ControlText(ControlTemplate* control) {
        // Either text or textResource is filled, never both, so code that uses the template can
        // tell a literal text from a resource number by which one is set.
        if (Peek().kind == Token::String) {
            control->text = Utf8ToUtf16(Next().text);
            return true;
        }
        return Integer(&control->textResource, "the control's text");
    }

    // Handles two layouts. CONTROL gives text, number, class, style, rectangle and an optional
    // extended style. The short statements take class and base style from kControlKinds, so they
    // give text (if any), number and rectangle first, then optionally style and extended style.
    bool Control(ControlTemplate* control) {
        const Token& keyword = Next();
        if (keyword.kind == Token::Name && SameWord(keyword.text, "CONTROL")) {
            if (!ControlText(control) || !Comma("the text") || !Integer(&control->id, "the control number") ||
                !Comma("the control number"))
                return false;
            const Token& cls = Next();
            if (cls.kind == Token::String) {
                control->className = Utf8ToUtf16(cls.text);
            } else if (cls.kind == Token::Name) {
                for (const ClassAlias& alias : kClassAliases) {
                    if (cls.text == alias.name) control->className = alias.className;
                }
                // The class name of a new control is empty, so if it is still empty after the loop
                // no alias matched. Aliases are compared with their exact case.
                if (control->className.empty()) return Fail(cls, "unknown control class " + cls.text);
            } else {
                return Fail(cls, "expected the control's class but found " + Describe(cls));
            }
            // Must be set before Styles runs, as Styles works on the bits already there: NOT
            // WS_VISIBLE in the statement then gives a control that starts hidden.
            control->style = WS_CHILD | WS_VISIBLE;
            if (!Comma("the class") || !Styles(&control->style) || !Comma("the style") ||
                !Rect(&control->x, &control->y, &control->cx, &control->cy))
                return false;
            if (PeekPunct(',')) {
                Next();
                if (!Styles(&control->exStyle)) return false;
            }
            return true;
        }

        const ControlKind* kind = nullptr;
        if (keyword.kind == Token::Name) {
            for (const ControlKind& k : kControlKinds) {
                if (SameWord(keyword.text, k.keyword)) kind = &k;
            }
        }
        if (!kind) return Fail(keyword, "expected a control statement or END but found " + Describe(keyword));
        control->className = kind->className;
        control->style = WS_CHILD | WS_VISIBLE | kind->style;
        if (kind->hasText && (!ControlText(control) || !Comma("the text"))) return false;
        if (!Integer(&control->id, "the control number") || !Comma("the control number") ||
            !Rect(&control->x, &control->y, &control->cx, &control->cy))
            return false;
        // The extended style can only follow an ordinary style, because the position decides which
        // of the two is meant.
        if (PeekPunct(',')) {
            Next();
            if (!Styles(&control->style)) return false;
            if (PeekPunct(',')) {
                Next();
                if (!Styles(&control->exStyle)) return false;
            }
        }
        return true;
    }

    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    std::string error_;
};

// ---- the registry ----

struct ModuleResources {
    // Kept whole, since SameData compares it with the text of the next registration.
    std::string script;
    // The bytes of each file the script names, to see a repeated
    // registration of the same data without parsing and decoding again.
    std::vector<std::pair<std::string, std::string>> files;
    std::map<int, DialogTemplate> dialogs;
    std::map<int, QImage> bitmaps;
};

// The lock and the map are created at their first use, so a registration made while other static
// objects are still being built finds them ready. Registry() may be touched only while this lock
// is held.
std::mutex& RegistryLock() {
    static std::mutex lock;
    return lock;
}
std::map<HINSTANCE, std::shared_ptr<const ModuleResources>>& Registry() {
    static std::map<HINSTANCE, std::shared_ptr<const ModuleResources>> modules;
    return modules;
}

// The lock covers only the lookup and the copy of the pointer. Callers then read without it: a
// registered set is const, and their shared_ptr keeps it alive even if another thread registers a
// new one meanwhile.
std::shared_ptr<const ModuleResources> ResourcesOf(HINSTANCE module) {
    std::lock_guard<std::mutex> hold(RegistryLock());
    auto found = Registry().find(module);
    return found == Registry().end() ? nullptr : found->second;
}

const ResourceFile* FindFile(std::string_view name, const ResourceFile* files, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // Entries without a name are skipped, because comparing a string_view with a null pointer
        // is undefined. Names must match exactly, and the first match wins.
        if (files[i].name && name == files[i].name) return &files[i];
    }
    return nullptr;
}

std::string_view BytesOf(const ResourceFile& file) {
    // A file without data becomes an empty view whatever size it claims, so comparing or copying
    // it does not read through a null pointer.
    return {reinterpret_cast<const char*>(file.data), file.data ? file.size : 0};
}

bool SameData(const ModuleResources& old, std::string_view script, const ResourceFile* files, std::size_t count) {
    // With equal scripts the same files are named, so checking those kept from last time is
    // enough. Files in the new list that the script does not mention are ignored.
    if (old.script != script) return false;
    for (const auto& [name, bytes] : old.files) {
        const ResourceFile* file = FindFile(name, files, count);
        if (!file || BytesOf(*file) != bytes) return false;
    }
    return true;
}

BOOL InvalidResources() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// Windows' MulDiv: a * b / c from a 64-bit product, rounded half away from
// zero; -1 when c is 0 or the result does not fit.
int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    // The product of two ints always fits in 64 bits, and so does its negation below. In 32 bits
    // it could overflow although the final quotient is small.
    std::int64_t product = static_cast<std::int64_t>(a) * b;
    bool negative = (product < 0) != (c < 0);
    std::uint64_t magnitude = product < 0 ? static_cast<std::uint64_t>(-product) : static_cast<std::uint64_t>(product);
    std::uint64_t divisor = c < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(c)) : static_cast<std::uint64_t>(c);
    // Adding half the divisor before dividing rounds to the nearest, and working on magnitudes
    // makes halves go away from zero on both sides: 6 * 7 / 4 is (42 + 2) / 4 = 11 for 10.5, and
    // -6 * 7 / 4 is -11.
    std::uint64_t quotient = (magnitude + divisor / 2) / divisor;
    if (quotient > static_cast<std::uint64_t>(INT_MAX)) return -1;
    return negative ? -static_cast<int>(quotient) : static_cast<int>(quotient);
}

}  // namespace

// Both pointers may be null. *out is written only when the whole script has parsed, so a failure
// leaves the caller's object as it was, and *error is written only on failure.
bool ParseResourceScript(std::string_view text, ResourceScript* out, std::string* error) {
    std::string message;
    std::vector<Token> tokens;
    ResourceScript script;
    bool ok = Tokenize(text, &tokens, &message);
    if (ok) {
        Parser parser(std::move(tokens));
        ok = parser.Run(&script);
        if (!ok) message = parser.error();
    }
    if (!ok) {
        if (error) *error = message;
        return false;
    }
    if (out) *out = std::move(script);
    return true;
}

// Hands out a copy, which stays valid when the module is registered again. An unknown module and
// an unknown number both give nullopt.
std::optional<DialogTemplate> FindDialogTemplate(HINSTANCE module, int id) {
    std::shared_ptr<const ModuleResources> resources = ResourcesOf(module);
    if (!resources) return std::nullopt;
    auto found = resources->dialogs.find(id);
    if (found == resources->dialogs.end()) return std::nullopt;
    return found->second;
}

// A null image means that either the module or the number is unknown. Pictures were decoded at
// registration, so this is only a lookup, and QImage shares its pixels between copies until one is
// changed.
QImage LoadBitmapResource(HINSTANCE module, int id) {
    std::shared_ptr<const ModuleResources> resources = ResourcesOf(module);
    if (!resources) return {};
    auto found = resources->bitmaps.find(id);
    return found == resources->bitmaps.end() ? QImage() : found->second;
}

QFont DialogFont(const DialogTemplate& dialog) {
    QString name = QString::fromStdU16String(dialog.fontName);
    QFont font;
    if (name.isEmpty() || name.compare(QLatin1String("MS Shell Dlg"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("MS Shell Dlg 2"), Qt::CaseInsensitive) == 0) {
        // Templates are laid out for 8 points of the shell font; the system's
        // own UI font at its own size is what 8 points means here.
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        // Other sizes scale in proportion to 8: with a 9-point system font, a template asking for
        // 10 points gets 9 * 10 / 8 = 11.25.
        if (dialog.fontPointSize > 0 && dialog.fontPointSize != 8) {
            // Qt reports -1 as the point size of a font that was set in pixels, so the pixel size
            // is scaled instead: 13 pixels at 10 points give 130 / 8 = 16, and qMax keeps a tiny
            // result from reaching 0.
            if (font.pointSizeF() > 0) {
                font.setPointSizeF(font.pointSizeF() * dialog.fontPointSize / 8.0);
            } else if (font.pixelSize() > 0) {
                font.setPixelSize(qMax(1, font.pixelSize() * dialog.fontPointSize / 8));
            }
        }
    } else {
        font = QFont(name, dialog.fontPointSize > 0 ? dialog.fontPointSize : -1);
    }
    // The Windows weights 1..1000 are Qt's scale too; 0 means "any".
    if (dialog.fontWeight > 0) font.setWeight(static_cast<QFont::Weight>(qBound(1, dialog.fontWeight, 1000)));
    if (dialog.fontItalic) font.setItalic(true);
    return font;
}

BaseUnits DialogBaseUnits(const QFont& font) {
    QFontMetrics metrics(font);
    int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The text has 52 letters, so dividing by 26 gives twice the average width, and adding 1
    // before halving rounds to the nearest: 338 pixels give 13, then 14 / 2 = 7 for an average of
    // 6.5.
    return {(letters / 26 + 1) / 2, metrics.height()};
}

QRect DialogUnitsToPixels(int x, int y, int cx, int cy, BaseUnits units) {
    // A horizontal dialog unit is a quarter of the base width, a vertical one an eighth of the
    // base height: with units 7 by 15, a size of 50 by 14 becomes 88 by 26. Position and size are
    // rounded apart, so x = 2 and cx = 2 end at 4 + 4 = 8, although 4 units alone make 7.
    return QRect(MulDiv(x, units.cx, 4), MulDiv(y, units.cy, 8), MulDiv(cx, units.cx, 4), MulDiv(cy, units.cy, 8));
}

}  // namespace detail

// Builds the complete set first and puts it in the registry as the last step. Any failure before
// that returns FALSE with ERROR_INVALID_PARAMETER and leaves the module's earlier resources in
// use.
BOOL RegisterModuleResources(HINSTANCE hModule, const char* script, const ResourceFile* files, std::size_t fileCount) {
    using namespace detail;
    if (!script || (fileCount > 0 && !files)) return InvalidResources();
    std::string_view text(script);

    // Every instance registers at its start; the same data again costs a
    // comparison, not a parse and a decode.
    if (std::shared_ptr<const ModuleResources> old = ResourcesOf(hModule)) {
        if (SameData(*old, text, files, fileCount)) return TRUE;
    }

    ResourceScript parsed;
    // The parser's message is dropped here, so the caller learns only that the data was refused.
    // ParseResourceScript called directly gives the line and the reason.
    if (!ParseResourceScript(text, &parsed, nullptr)) return InvalidResources();

    auto resources = std::make_shared<ModuleResources>();
    resources->script = std::string(text);
    for (const BitmapStatement& bitmap : parsed.bitmaps) {
        const ResourceFile* file = FindFile(bitmap.fileName, files, fileCount);
        // Every picture the script names must be among the files and have data: one missing file
        // makes the whole registration fail, not just that bitmap.
        if (!file || !file->data || file->size > static_cast<std::size_t>(INT_MAX)) return InvalidResources();
        QImage image = DecodeImage(QByteArrayView(file->data, static_cast<qsizetype>(file->size)));
        if (image.isNull()) return InvalidResources();
        resources->bitmaps.emplace(bitmap.id, std::move(image));
        // Copies the bytes, so a later SameData does not depend on the caller keeping its buffers.
        // Two bitmaps that name the same file add it twice, which only repeats a comparison.
        resources->files.emplace_back(bitmap.fileName, std::string(BytesOf(*file)));
    }
    for (DialogTemplate& dialog : parsed.dialogs) {
        // Read before the template is moved from, so the key does not depend on the state of the
        // moved object. The parser has refused duplicates, so emplace finds no entry already
        // there.
        int id = dialog.id;
        resources->dialogs.emplace(id, std::move(dialog));
    }

    // Taken only now, so parsing and decoding do not hold up lookups from other threads. If two
    // threads register the same module at once, both do the work and the later assignment stays.
    std::lock_guard<std::mutex> hold(RegistryLock());
    Registry()[hModule] = std::move(resources);
    return TRUE;
}

}  // namespace platform
