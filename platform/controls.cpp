// The controls of dialogs: each a window of the layer whose Qt widget shows
// it, speaking the Windows control messages and notifying its dialog of a
// person's actions the way the Windows controls do.
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <unordered_map>

#include "platform/dialog_internal.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/qt_bridge.h"
#include "platform/text.h"
#include "platform/window_internal.h"
#include "platform/windows.h"

namespace platform::detail {

namespace {

// Reads lParam as a pointer to null-terminated UTF-16 and copies the text, so the result outlives
// the message.
std::u16string TextOf(LPARAM lParam) { return std::u16string(WideView(reinterpret_cast<LPCWSTR>(lParam))); }

// "&&" shows one ampersand and a single "&" marks the next letter as a
// mnemonic, which a label shows without the ampersand.
QString WithoutMnemonics(std::u16string_view text) {
    QString out;
    // "Save && &Exit" becomes "Save & Exit": the pair yields one ampersand and is skipped whole,
    // the single one is dropped. A lone ampersand at the end disappears as well.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += QChar(text[i]);
    }
    return out;
}

// Reads the window's present style. Control::style_ is the style at creation and does not follow
// later changes.
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }

// Copies text and its terminator into a caller's buffer sized by its length
// message, as the Windows list messages do.
LRESULT CopyOut(const QString& text, LPARAM buffer) {
    auto* out = reinterpret_cast<WCHAR*>(buffer);
    // No buffer size comes with these messages, so the caller must have room for the length plus
    // one: "abc" writes 4 units and returns 3. The -1 for a null buffer equals CB_ERR and LB_ERR.
    if (out == nullptr) return -1;
    const std::u16string s = U(text);
    std::copy(s.begin(), s.end(), out);
    out[s.size()] = 0;
    return static_cast<LRESULT>(s.size());
}

// Raises a control's "changed by message" flag for a scope: what a message
// changes notifies nobody, only a person's action does.
class QuietScope {
public:
    // Remembers the earlier value instead of assuming false, so when scopes nest, the end of the
    // inner one leaves the flag raised for the outer.
    explicit QuietScope(bool& flag) : flag_(flag), before_(flag) { flag = true; }
    ~QuietScope() { flag_ = before_; }
    QuietScope(const QuietScope&) = delete;
    QuietScope& operator=(const QuietScope&) = delete;

private:
    bool& flag_;
    bool before_;
};

// Base of the controls. ControlProc makes one object per window at WM_CREATE, keeps it in
// Controls() and deletes it at WM_NCDESTROY. Message answers what a program sends; Click, Select
// and the other UserAction methods do what a person would do, and refuse with NotApplicable unless
// a subclass overrides them. Both change the same Qt widget, and the subclasses differ in how they
// keep program changes from being reported as a person's: by choosing a signal that only a
// person's action emits, or by a quiet flag.
class Control {
public:
    Control(HWND hwnd, const CREATESTRUCTW& cs)
        : hwnd_(hwnd), parent_(cs.hwndParent), id_(GetDlgCtrlID(hwnd)), style_(static_cast<DWORD>(cs.style)) {}
    virtual ~Control() {
        // The functions connected to the widget's signals capture this, and the widget can outlive
        // this object, so its connections are cut first.
        if (widget_ != nullptr) QObject::disconnect(widget_, nullptr, nullptr, nullptr);
    }
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    QWidget* Widget() const { return widget_; }
    virtual const char* Kind() const = 0;
    virtual bool Checked() const { return false; }
    virtual std::u16string StateText() const {
        // Text beyond 4095 units is cut off.
        WCHAR buffer[4096];
        GetWindowTextW(hwnd_, buffer, 4096);
        return std::u16string(buffer);
    }
    virtual LRESULT Message(UINT msg, WPARAM wParam, LPARAM lParam) {
        return DefWindowProcW(hwnd_, msg, wParam, lParam);
    }
    virtual UserAction Click() { return UserAction::NotApplicable; }
    virtual UserAction SetCheck(bool) { return UserAction::NotApplicable; }
    virtual UserAction Type(std::u16string_view) { return UserAction::NotApplicable; }
    virtual UserAction Select(int) { return UserAction::NotApplicable; }
    virtual UserAction SelectText(std::u16string_view) { return UserAction::NotApplicable; }
    virtual UserAction DoubleClick(int) { return UserAction::NotApplicable; }
    virtual UserAction Spin(int) { return UserAction::NotApplicable; }

protected:
    // Packs the control's id and the notification code into wParam and the window into lParam. The
    // message is sent, not posted, so the dialog's handler has finished, and may have changed this
    // control, by the time Command returns.
    void Command(WORD code) {
        SendMessageW(parent_, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id_), code), reinterpret_cast<LPARAM>(hwnd_));
    }
    // Every subclass constructor has to call this: ControlProc attaches widget_ to the window
    // afterwards, and the destructor disconnects it.
    void Place(QWidget* widget, const CREATESTRUCTW& cs) {
        widget_ = widget;
        widget->setGeometry(cs.x, cs.y, cs.cx, cs.cy);
    }

    HWND hwnd_;
    HWND parent_;
    int id_;
    DWORD style_;
    // Not deleted here; the widget was created with a Qt parent.
    QWidget* widget_ = nullptr;
};

// There is no lock, so the map belongs to the one thread that runs the controls' windows.
std::unordered_map<HWND, std::unique_ptr<Control>>& Controls() {
    static auto* controls = new std::unordered_map<HWND, std::unique_ptr<Control>>;
    return *controls;
}

Control* FindControl(HWND hwnd) {
    auto it = Controls().find(hwnd);
    return it == Controls().end() ? nullptr : it->second.get();
}

// --- static text, pictures and frames ---

class StaticControl : public Control {
public:
    StaticControl(HWND hwnd, const CREATESTRUCTW& cs, QWidget* parent) : Control(hwnd, cs) {
        const DWORD type = style_ & SS_TYPEMASK;
        label_ = new QLabel(parent);
        // Keeps Qt from taking text such as "<b>" for markup.
        label_->setTextFormat(Qt::PlainText);
        if (type == SS_BITMAP) {
            label_->setAlignment(Qt::AlignCenter);
        } else if (type == SS_ETCHEDFRAME) {
            label_->setFrameStyle(QFrame::Box | QFrame::Sunken);
        } else {
            // Left is what remains for the other text types; SS_CENTERIMAGE centres the text
            // vertically, where it would otherwise start at the top.
            Qt::Alignment align = type == SS_CENTER ? Qt::AlignHCenter : type == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
            label_->setAlignment(align | ((style_ & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop));
            label_->setWordWrap(true);
            ShowText(WideView(cs.lpszName));
        }
        // Comes last, so it replaces the frame style of an etched frame.
        if (style_ & SS_SUNKEN) label_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        Place(label_, cs);
    }
    const char* Kind() const override { return (style_ & SS_TYPEMASK) == SS_BITMAP ? "picture" : "static"; }
    LRESULT Message(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_SETTEXT) {
            // A picture ignores the text but reports success all the same.
            if ((style_ & SS_TYPEMASK) != SS_BITMAP) ShowText(TextOf(lParam));
            return TRUE;
        }
        if (msg == STM_SETIMAGE && wParam == IMAGE_BITMAP) {
            // The earlier handle is returned and not freed, so bitmaps stay the business of
            // whoever made them.
            HBITMAP before = bitmap_;
            bitmap_ = reinterpret_cast<HBITMAP>(lParam);
            // The control keeps a copy of the pixels: the caller may delete
            // its bitmap while the control still shows it.
            const QImage* pixels = PixelsOfBitmapHandle(bitmap_);
            // A handle without pixels clears the label.
            ShowImage(pixels ? *pixels : QImage());
            return reinterpret_cast<LRESULT>(before);
        }
        if (msg == STM_GETIMAGE && wParam == IMAGE_BITMAP) return reinterpret_cast<LRESULT>(bitmap_);
        return Control::Message(msg, wParam, lParam);
    }
    // Leaves bitmap_ alone: an image shown through ShowResourceBitmap does not appear in
    // STM_GETIMAGE.
    void ShowImage(const QImage& image) {
        if (image.isNull()) {
            label_->clear();
            return;
        }
        label_->setPixmap(QPixmap::fromImage(image));
    }

private:
    void ShowText(std::u16string_view text) {
        // SS_NOPREFIX shows each ampersand as written.
        label_->setText((style_ & SS_NOPREFIX) ? Q(text) : WithoutMnemonics(text));
    }
    QLabel* label_;
    HBITMAP bitmap_ = nullptr;
};

// --- buttons, check boxes, radio buttons, group boxes ---

class ButtonControl : public Control {
public:
    // check_ is set only for check boxes and radio buttons. For push buttons and group boxes it
    // stays null, and Checked, SetCheck and BM_SETCHECK rely on that to tell them apart. Button
    // texts keep their ampersands, since Qt marks mnemonics the same way.
    ButtonControl(HWND hwnd, const CREATESTRUCTW& cs, QWidget* parent) : Control(hwnd, cs), type_(style_ & BS_TYPEMASK) {
        const QString text = Q(WideView(cs.lpszName));
        switch (type_) {
        case BS_GROUPBOX: {
            auto* box = new QGroupBox(text, parent);
            Place(box, cs);
            box->lower();  // drawn behind the controls it frames
            // Lets clicks inside the frame pass through to what lies beneath it.
            box->setAttribute(Qt::WA_TransparentForMouseEvents);
            return;
        }
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
            check_ = new QCheckBox(text, parent);
            Place(check_, cs);
            break;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            check_ = new QRadioButton(text, parent);
            // Groups follow WS_GROUP, not Qt's parent rule.
            check_->setAutoExclusive(false);
            Place(check_, cs);
            break;
        default: {
            auto* push = new QPushButton(text, parent);
            // Enter is the dialog's business (dialogs.cpp), not Qt's.
            push->setAutoDefault(false);
            push->setDefault(type_ == BS_DEFPUSHBUTTON);
            Place(push, cs);
            QObject::connect(push, &QPushButton::clicked, push, [this] { Command(BN_CLICKED); });
            return;
        }
        }
        // Connected to clicked and not to toggled, because setChecked does not emit clicked. A
        // BM_SETCHECK therefore notifies nobody, and OnClicked can correct the state without
        // calling itself again.
        QObject::connect(check_, &QAbstractButton::clicked, check_, [this](bool nowChecked) { OnClicked(nowChecked); });
    }
    const char* Kind() const override {
        switch (type_) {
        case BS_GROUPBOX: return "group";
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX: return "checkbox";
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return "radio";
        case BS_DEFPUSHBUTTON: return "defbutton";
        default: return "button";
        }
    }
    bool Checked() const override { return check_ != nullptr && check_->isChecked(); }
    LRESULT Message(UINT msg, WPARAM wParam, LPARAM lParam) override {
        switch (msg) {
        case WM_SETTEXT: {
            const QString text = Q(TextOf(lParam));
            // A group box is no QAbstractButton and takes its text through setTitle.
            if (auto* box = qobject_cast<QGroupBox*>(widget_)) box->setTitle(text);
            else if (auto* button = qobject_cast<QAbstractButton*>(widget_)) button->setText(text);
            return TRUE;
        }
        case BM_GETCHECK:
            return Checked() ? BST_CHECKED : BST_UNCHECKED;
        case BM_SETCHECK:
            // Any value but BST_CHECKED clears the mark. The other radio buttons of the group are
            // left as they are; only a click unchecks them.
            if (check_ != nullptr) check_->setChecked(wParam == BST_CHECKED);
            return 0;
        case BM_CLICK:
            // Unlike the other messages here, this one notifies the dialog, as a mouse click
            // would. Qt ignores it on a disabled button.
            Click();
            return 0;
        default:
            return Control::Message(msg, wParam, lParam);
        }
    }
    UserAction Click() override {
        // The cast below holds only for real buttons, and a group box is none.
        if (type_ == BS_GROUPBOX) return UserAction::NotApplicable;
        // The same path as the mouse: Qt's click emits clicked().
        static_cast<QAbstractButton*>(widget_)->click();
        return UserAction::Done;
    }
    UserAction SetCheck(bool checked) override {
        if (check_ == nullptr) return UserAction::NotApplicable;
        // Nothing needs clicking when the state is right already, so the dialog gets no
        // BN_CLICKED.
        if (check_->isChecked() == checked) return UserAction::Done;
        // The click follows the rules of OnClicked. Done means that the click was made, not that
        // the wanted state was reached: a button without "auto" leaves that to its dialog.
        return Click();
    }

private:
    // nowChecked is the state after Qt's own toggle. BS_AUTOCHECKBOX matches neither branch and
    // keeps it. A BS_CHECKBOX that was clear arrives as true and is set back to false before the
    // dialog hears of the click.
    void OnClicked(bool nowChecked) {
        if (type_ == BS_AUTORADIOBUTTON) {
            // A click on a radio button always leaves it checked, and
            // unchecks the other automatic ones of its group.
            check_->setChecked(true);
            UncheckGroupSiblings();
        } else if (type_ == BS_CHECKBOX || type_ == BS_RADIOBUTTON) {
            // Buttons without "auto" change only when their dialog says so.
            check_->setChecked(!nowChecked);
        }
        // Sent once the state is settled, so a handler that asks with BM_GETCHECK gets the final
        // answer.
        Command(BN_CLICKED);
    }
    void UncheckGroupSiblings() {
        const std::vector<HWND> siblings = ChildWindows(parent_);
        std::size_t self = 0;
        while (self < siblings.size() && siblings[self] != hwnd_) ++self;
        if (self == siblings.size()) return;
        // A group runs from a control with WS_GROUP up to the next one that has it. With A
        // (WS_GROUP), B, C and D (WS_GROUP), a click on C walks back to A, unchecks A and B, and
        // stops at D. If no control before this one has the style, the group starts at the first
        // sibling.
        std::size_t first = self;
        while (first > 0 && !(StyleOf(siblings[first]) & WS_GROUP)) --first;
        for (std::size_t i = first; i < siblings.size(); ++i) {
            if (i > first && (StyleOf(siblings[i]) & WS_GROUP)) break;
            if (i == self) continue;
            // Null for a window without a control and for other kinds of control; these are passed
            // over and do not end the group.
            auto* other = dynamic_cast<ButtonControl*>(FindControl(siblings[i]));
            if (other != nullptr && other->type_ == BS_AUTORADIOBUTTON) other->check_->setChecked(false);
        }
    }

    DWORD type_;
    QAbstractButton* check_ = nullptr;  // check boxes and radio buttons
};

// --- single-line edits ---

class EditControl : public Control {
public:
    EditControl(HWND hwnd, const CREATESTRUCTW& cs, QWidget* parent) : Control(hwnd, cs) {
        edit_ = new QLineEdit(parent);
        // The validator holds back typed keys only. Text set by program goes past it, which is why
        // Type removes the other characters itself.
        if (style_ & ES_NUMBER)
            edit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit_));
        edit_->setReadOnly((style_ & ES_READONLY) != 0);
        edit_->setMaxLength(32767);
        // The first text is set before the signal is connected, so creating the edit sends no
        // EN_CHANGE.
        edit_->setText(Q(WideView(cs.lpszName)));
        Place(edit_, cs);
        // Every change of the text, typed or set, is reported, as Windows
        // does for single-line edits.
        QObject::connect(edit_, &QLineEdit::textChanged, edit_, [this](const QString& text) {
            // The window text is stored first, so a handler of EN_CHANGE that reads it gets the
            // new text.
            StoreWindowText(hwnd_, U(text));
            Command(EN_CHANGE);
        });
    }
    const char* Kind() const override { return "edit"; }
    LRESULT Message(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_SETTEXT) {
            const QString text = Q(TextOf(lParam));
            // Setting the text it already has leaves the cursor where the person put it.
            if (edit_->text() != text) {
                edit_->setText(text);
                // A set text shows from its beginning, as a Windows edit does.
                edit_->setCursorPosition(0);
            }
            return TRUE;
        }
        if (msg == EM_LIMITTEXT) {
            // 0 returns to the limit set at creation. The cap keeps a very large wParam from
            // turning negative in the conversion to int.
            edit_->setMaxLength(wParam == 0 ? 32767 : static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFF)));
            return 0;
        }
        return Control::Message(msg, wParam, lParam);
    }
    UserAction Type(std::u16string_view text) override {
        // Read-only stops a person, not the program: WM_SETTEXT still changes the text.
        if (edit_->isReadOnly()) return UserAction::NotApplicable;
        QString typed = Q(text);
        if (style_ & ES_NUMBER) typed.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        // Replaces the whole text instead of inserting at the cursor, and reports one EN_CHANGE
        // for all of it, or none if the text is the same. In a number edit limited to 2, "12a3"
        // becomes "123" and then "12".
        edit_->setText(typed.left(edit_->maxLength()));
        return UserAction::Done;
    }
    QLineEdit* Edit() const { return edit_; }

private:
    QLineEdit* edit_;
};

// Case-insensitive order and prefix matching of list entries, as the
// Windows lists compare them.
QString Folded(const QString& s) { return s.toCaseFolded(); }

// --- drop-down lists ---

class ComboControl : public Control {
public:
    ComboControl(HWND hwnd, const CREATESTRUCTW& cs, QWidget* parent) : Control(hwnd, cs) {
        combo_ = new QComboBox(parent);
        combo_->setEditable(false);
        // The height in the template covers the closed box and the open list, so one line is taken
        // off: 160 pixels with a 16 pixel font give 10 - 1 = 9 entries. At least 5 are shown, and
        // the inner max avoids a division by zero.
        combo_->setMaxVisibleItems(std::max(5, cs.cy / std::max(1, combo_->fontMetrics().height()) - 1));
        Place(combo_, cs);
        // The template's height is the dropped list's; the box itself is one line.
        combo_->setGeometry(cs.x, cs.y, cs.cx, combo_->sizeHint().height());
        // activated comes only from a person's choice, not from setCurrentIndex, so changes by
        // message need no quiet flag here.
        QObject::connect(combo_, &QComboBox::activated, combo_, [this](int index) { OnChosen(index); });
    }
    const char* Kind() const override { return "dropdown"; }
    std::u16string StateText() const override {
        return combo_->currentIndex() < 0 ? std::u16string() : U(combo_->currentText());
    }
    LRESULT Message(UINT msg, WPARAM wParam, LPARAM lParam) override {
        const int count = combo_->count();
        // Goes through a signed type so that a wParam of -1 arrives as -1, which stands for "at
        // the end" or "none" below.
        const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
        switch (msg) {
        case CB_ADDSTRING: {
            const QString text = Q(TextOf(lParam));
            int at = count;
            // The new entry goes after those that compare equal: "pear" added to "apple", "Pear"
            // lands at index 2. The search expects the list to be in order already.
            if (style_ & CBS_SORT) {
                at = 0;
                while (at < count && Folded(combo_->itemText(at)).compare(Folded(text)) <= 0) ++at;
            }
            Insert(at, text);
            return at;
        }
        // Takes the place it is given even in a sorted list; a negative index appends.
        case CB_INSERTSTRING: {
            if (index > count) return CB_ERR;
            const int at = index < 0 ? count : index;
            Insert(at, Q(TextOf(lParam)));
            return at;
        }
        case CB_DELETESTRING: {
            if (index < 0 || index >= count) return CB_ERR;
            // Deleting the selected entry leaves none selected; Qt would
            // pick a neighbour.
            const bool selected = combo_->currentIndex() == index;
            combo_->removeItem(index);
            if (selected) combo_->setCurrentIndex(-1);
            // The window text is brought into line after each change that can affect the
            // selection.
            Selected();
            return combo_->count();
        }
        case CB_RESETCONTENT:
            combo_->clear();
            Selected();
            return 0;
        case CB_GETCOUNT:
            return count;
        case CB_GETCURSEL:
            return combo_->currentIndex() < 0 ? CB_ERR : combo_->currentIndex();
        case CB_SETCURSEL:
            // An index out of range, -1 included, clears the selection and is answered with
            // CB_ERR.
            combo_->setCurrentIndex(index >= 0 && index < count ? index : -1);
            Selected();
            return index >= 0 && index < count ? index : CB_ERR;
        case CB_GETLBTEXTLEN:
            // Counted without the terminator, so a buffer for CB_GETLBTEXT needs one unit more.
            return index >= 0 && index < count ? combo_->itemText(index).size() : CB_ERR;
        case CB_GETLBTEXT:
            return index >= 0 && index < count ? CopyOut(combo_->itemText(index), lParam) : CB_ERR;
        case CB_FINDSTRING:
        case CB_FINDSTRINGEXACT:
            return Find(index, Q(TextOf(lParam)), msg == CB_FINDSTRINGEXACT);
        case CB_SELECTSTRING: {
            const LRESULT found = Find(index, Q(TextOf(lParam)), false);
            // When nothing matches, the selection stays as it was.
            if (found != CB_ERR) {
                combo_->setCurrentIndex(static_cast<int>(found));
                Selected();
            }
            return found;
        }
        default:
            return Control::Message(msg, wParam, lParam);
        }
    }
    UserAction Select(int index) override {
        if (index < 0 || index >= combo_->count()) return UserAction::OutOfRange;
        // Called directly because setting the index in code does not emit activated.
        OnChosen(index);
        return UserAction::Done;
    }
    // findText gives -1 for a missing text, which Select turns into OutOfRange. Case matters here,
    // unlike in CB_FINDSTRING.
    UserAction SelectText(std::u16string_view text) override { return Select(combo_->findText(Q(text))); }

private:
    // Searches after `start` to the end and then from the top, as Windows does.
    LRESULT Find(int start, const QString& wanted, bool exact) const {
        const int count = combo_->count();
        const QString key = Folded(wanted);
        for (int n = 0; n < count; ++n) {
            // With 4 entries and start 2 the order is 3, 0, 1, 2, so the start entry itself comes
            // last. A start out of range counts as -1 and begins at 0.
            const int i = ((start < 0 || start >= count ? -1 : start) + 1 + n) % count;
            const QString item = Folded(combo_->itemText(i));
            // Either way the comparison ignores case. An empty key is a prefix of every entry and
            // so matches the first one looked at.
            if (exact ? item == key : item.startsWith(key)) return i;
        }
        return CB_ERR;
    }
    // A drop-down list's window text is its selected entry.
    void Selected() { StoreWindowText(hwnd_, StateText()); }
    // Qt selects the first entry put into an empty box; a Windows list has
    // no selection until one is made.
    void Insert(int at, const QString& text) {
        const bool none = combo_->currentIndex() < 0;
        combo_->insertItem(at, text);
        if (none) combo_->setCurrentIndex(-1);
        Selected();
    }
    // Shared by a real choice in the box and by Select. Index and window text are updated before
    // the dialog is told, so its handler reads the new selection.
    void OnChosen(int index) {
        combo_->setCurrentIndex(index);
        Selected();
        Command(CBN_SELCHANGE);
        Command(CBN_SELENDOK);
    }
    QComboBox* combo_;
};

// --- list boxes ---

class ListControl : public Control {
public:
    ListControl(HWND hwnd, const CREATESTRUCTW& cs, QWidget* parent) : Control(hwnd, cs) {
        list_ = new QListWidget(parent);
        list_->setSelectionMode(QAbstractItemView::SingleSelection);
        Place(list_, cs);
        // currentRowChanged fires for changes by message too, hence the check of quiet_. Without
        // LBS_NOTIFY the dialog hears nothing at all.
        QObject::connect(list_, &QListWidget::currentRowChanged, list_, [this](int) {
            if (!quiet_ && (style_ & LBS_NOTIFY)) Command(LBN_SELCHANGE);
        });
        QObject::connect(list_, &QListWidget::itemDoubleClicked, list_, [this](QListWidgetItem*) {
            if (style_ & LBS_NOTIFY) Command(LBN_DBLCLK);
        });
    }
    const char* Kind() const override { return "list"; }
    std::u16string StateText() const override {
        return list_->currentRow() < 0 ? std::u16string() : U(list_->currentItem()->text());
    }
    LRESULT Message(UINT msg, WPARAM wParam, LPARAM lParam) override {
        const int count = list_->count();
        const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
        // Lowered again by the destructor on each of the early returns below.
        QuietScope quiet(quiet_);  // a list changed by message notifies nobody
        switch (msg) {
        case LB_ADDSTRING: {
            const QString text = Q(TextOf(lParam));
            int at = count;
            // The same placing as in the drop-down list: after equal entries, ignoring case.
            if (style_ & LBS_SORT) {
                at = 0;
                while (at < count && Folded(list_->item(at)->text()).compare(Folded(text)) <= 0) ++at;
            }
            list_->insertItem(at, text);
            return at;
        }
        case LB_INSERTSTRING: {
            if (index > count) return LB_ERR;
            const int at = index < 0 ? count : index;
            list_->insertItem(at, Q(TextOf(lParam)));
            return at;
        }
        case LB_DELETESTRING:
            if (index < 0 || index >= count) return LB_ERR;
            // takeItem hands over ownership of the entry, which would leak if it were not deleted.
            delete list_->takeItem(index);
            return list_->count();
        case LB_RESETCONTENT:
            list_->clear();
            return 0;
        case LB_GETCOUNT:
            return count;
        case LB_GETCURSEL:
            return list_->currentRow() < 0 ? LB_ERR : list_->currentRow();
        case LB_SETCURSEL:
            if (index < 0 || index >= count) {
                // Clearing the selection answers LB_ERR too, as on Windows.
                list_->setCurrentRow(-1);
                return LB_ERR;
            }
            list_->setCurrentRow(index);
            return index;
        case LB_GETTEXTLEN:
            return index >= 0 && index < count ? list_->item(index)->text().size() : LB_ERR;
        case LB_GETTEXT:
            return index >= 0 && index < count ? CopyOut(list_->item(index)->text(), lParam) : LB_ERR;
        default:
            return Control::Message(msg, wParam, lParam);
        }
    }
    UserAction Select(int index) override {
        if (index < 0 || index >= list_->count()) return UserAction::OutOfRange;
        if (list_->currentRow() == index) {
            // Clicking the selected entry again still tells the dialog.
            if (style_ & LBS_NOTIFY) Command(LBN_SELCHANGE);
        } else {
            // The row change emits the signal that sends LBN_SELCHANGE. The branch above sends it
            // by hand because an unchanged row emits nothing, so either way the dialog gets it
            // once.
            list_->setCurrentRow(index);
        }
        return UserAction::Done;
    }
    UserAction SelectText(std::u16string_view text) override {
        const auto found = list_->findItems(Q(text), Qt::MatchExactly);
        // The first of several equal entries is taken.
        return found.isEmpty() ? UserAction::OutOfRange : Select(list_->row(found.first()));
    }
    UserAction DoubleClick(int index) override {
        // A double click selects first, so the dialog gets LBN_SELCHANGE before LBN_DBLCLK, and a
        // bad index sends neither.
        UserAction selected = Select(index);
        if (selected != UserAction::Done) return selected;
        if (style_ & LBS_NOTIFY) Command(LBN_DBLCLK);
        return UserAction::Done;
    }

private:
    QListWidget* list_;
    bool quiet_ = false;
};

// --- up-down controls ---

class UpDownControl : public Control {
public:
    UpDownControl(HWND hwnd, const CREATESTRUCTW& cs, QWidget* parent) : Control(hwnd, cs) {
        // Qt's spin box brings its own edit field, so the two arrows are built from tool buttons
        // on a plain widget that fills the control's rectangle.
        auto* box = new QWidget(parent);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (Qt::ArrowType arrow : {Qt::UpArrow, Qt::DownArrow}) {
            auto* button = new QToolButton(box);
            button->setArrowType(arrow);
            // Holding an arrow down repeats clicked, and each repeat is a full Step with its own
            // notification.
            button->setAutoRepeat(true);
            // The arrows are the mouse's; the keyboard steps through the buddy.
            button->setFocusPolicy(Qt::NoFocus);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            layout->addWidget(button);
            QObject::connect(button, &QToolButton::clicked, box, [this, arrow] { Step(arrow == Qt::UpArrow ? 1 : -1); });
        }
        Place(box, cs);
        // Has to follow Place, because SetBuddy may move widget_ next to the buddy.
        if (style_ & UDS_AUTOBUDDY) {
            // The buddy is the control made just before this one.
            const std::vector<HWND> siblings = ChildWindows(parent_);
            // Starts at 1 because the first sibling has none before it.
            for (std::size_t i = 1; i < siblings.size(); ++i)
                if (siblings[i] == hwnd_) SetBuddy(siblings[i - 1]);
        }
    }
    ~UpDownControl() override {
        if (buddyWidget_ != nullptr) buddyWidget_->removeEventFilter(keys_.get());
    }
    const char* Kind() const override { return "updown"; }
    std::u16string StateText() const override { return Utf8ToUtf16(std::to_string(Position(nullptr))); }
    LRESULT Message(UINT msg, WPARAM wParam, LPARAM lParam) override {
        switch (msg) {
        case UDM_SETRANGE:
            // The upper limit is in the low word and the lower in the high word. The cast to short
            // restores the sign, so 0xFFFF is read as -1. The position is not fitted to a new
            // range until it is next set.
            lower_ = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lParam)));
            upper_ = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam)));
            return 0;
        case UDM_SETRANGE32:
            lower_ = static_cast<int>(static_cast<std::intptr_t>(wParam));
            upper_ = static_cast<int>(lParam);
            return 0;
        case UDM_GETRANGE:
            // Each limit is cut to 16 bits; UDM_GETRANGE32 gives them whole.
            return MAKELPARAM(static_cast<WORD>(upper_), static_cast<WORD>(lower_));
        case UDM_GETRANGE32:
            if (wParam) *reinterpret_cast<int*>(wParam) = lower_;
            if (lParam) *reinterpret_cast<int*>(lParam) = upper_;
            return 0;
        case UDM_SETPOS:
        case UDM_SETPOS32: {
            // The answer is the last position set here, even if a person has typed another number
            // into the buddy since.
            const int before = pos_;
            SetPosition(msg == UDM_SETPOS ? static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam)))
                                          : static_cast<int>(lParam));
            return before;
        }
        case UDM_GETPOS: {
            bool ok = true;
            const int pos = Position(&ok);
            // A high word of 1 says that the buddy holds no usable number; the low word is then
            // the last position.
            return MAKELPARAM(static_cast<WORD>(pos), ok ? 0 : 1);
        }
        case UDM_GETPOS32: {
            bool ok = true;
            const int pos = Position(&ok);
            // The flag reports an error, so it is the reverse of ok.
            if (lParam) *reinterpret_cast<BOOL*>(lParam) = ok ? FALSE : TRUE;
            return pos;
        }
        case UDM_SETBUDDY: {
            HWND before = buddy_;
            SetBuddy(reinterpret_cast<HWND>(wParam));
            return reinterpret_cast<LRESULT>(before);
        }
        case UDM_GETBUDDY:
            return reinterpret_cast<LRESULT>(buddy_);
        default:
            return Control::Message(msg, wParam, lParam);
        }
    }
    UserAction Click() override { return Spin(1); }
    // As the arrows would get there: the buddy shows the position and the
    // dialog hears of it.
    UserAction Select(int position) override {
        // A person cannot get past the ends, so such a position is refused, where UDM_SETPOS would
        // clamp it. min and max are needed because the range may run downwards.
        if (position < std::min(lower_, upper_) || position > std::max(lower_, upper_)) return UserAction::OutOfRange;
        SetPosition(position);
        // The message has room for 16 bits of the position only.
        SendMessageW(parent_, WM_VSCROLL, MAKEWPARAM(TB_THUMBPOSITION, static_cast<WORD>(pos_)),
                     reinterpret_cast<LPARAM>(hwnd_));
        return UserAction::Done;
    }
    UserAction Spin(int steps) override {
        // Goes one step at a time, so the dialog gets a WM_VSCROLL for each, as from that many
        // clicks. A negative count steps down.
        for (int i = 0; i < std::abs(steps); ++i) Step(steps > 0 ? 1 : -1);
        return UserAction::Done;
    }

private:
    // Steps the arrow keys of the buddy too, when asked.
    struct KeyFilter : QObject {
        explicit KeyFilter(UpDownControl* c) : control(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() != QEvent::KeyPress) return false;
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Up && key != Qt::Key_Down) return false;
            // The filter keeps the key from the buddy, so an arrow key changes the number and does
            // nothing else there.
            control->Step(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
        UpDownControl* control;
    };

    // The position: the buddy's number when it holds one in range.
    int Position(bool* ok) const {
        // A person can type into the buddy, so its text comes before pos_ when UDS_SETBUDDYINT
        // links the two.
        if ((style_ & UDS_SETBUDDYINT) && buddy_ != nullptr) {
            WCHAR text[64];
            GetWindowTextW(buddy_, text, 64);
            bool parsed = false;
            const int value = Q(WideView(text)).toInt(&parsed);
            const int lo = std::min(lower_, upper_), hi = std::max(lower_, upper_);
            // With a range of 0 to 100, "42" gives 42, while "250" or "abc" gives pos_ and sets ok
            // to false.
            if (parsed && value >= lo && value <= hi) {
                if (ok) *ok = true;
                return value;
            }
            if (ok) *ok = false;
            return pos_;
        }
        if (ok) *ok = true;
        return pos_;
    }
    void SetPosition(int pos) {
        // std::clamp needs its limits in order, and lower_ may be the larger.
        const int lo = std::min(lower_, upper_), hi = std::max(lower_, upper_);
        pos_ = std::clamp(pos, lo, hi);
        if ((style_ & UDS_SETBUDDYINT) && buddy_ != nullptr) {
            const std::u16string digits = Utf8ToUtf16(std::to_string(pos_));
            // If the buddy is an edit and its text changes, the dialog gets EN_CHANGE from it
            // before any WM_VSCROLL that Step or Select sends.
            SetWindowTextW(buddy_, digits.c_str());
        }
    }
    // "Up" moves toward the upper end of the range, whichever way it runs.
    void Step(int direction) {
        // The buddy's arrow keys and Spin get here without passing through the tool buttons, so
        // the check is made here for all of them.
        if (!IsWindowEnabled(hwnd_)) return;
        // Starts from the number in the buddy, so after a person types 42 the next step up gives
        // 43.
        int pos = Position(nullptr);
        // With lower 100 and upper 0, up means -1.
        const int delta = upper_ >= lower_ ? direction : -direction;
        const int lo = std::min(lower_, upper_), hi = std::max(lower_, upper_);
        int next = pos + delta;
        // In a range of 0 to 9, a step up from 9 gives 10, which becomes 0 with UDS_WRAP and 9
        // without. The dialog is told even if the position stayed the same.
        if (next > hi) next = (style_ & UDS_WRAP) ? lo : hi;
        if (next < lo) next = (style_ & UDS_WRAP) ? hi : lo;
        SetPosition(next);
        SendMessageW(parent_, WM_VSCROLL, MAKEWPARAM(TB_THUMBPOSITION, static_cast<WORD>(pos_)),
                     reinterpret_cast<LPARAM>(hwnd_));
    }
    void SetBuddy(HWND buddy) {
        // The former buddy would otherwise go on stepping this control with its arrow keys.
        if (buddyWidget_ != nullptr) buddyWidget_->removeEventFilter(keys_.get());
        buddy_ = buddy;
        buddyWidget_ = WidgetOf(buddy);
        // The handle is kept even so: a buddy without a widget still receives the number, and only
        // the keys and the alignment are skipped.
        if (buddyWidget_ == nullptr) return;
        if (style_ & UDS_ARROWKEYS) {
            if (!keys_) keys_ = std::make_unique<KeyFilter>(this);
            buddyWidget_->installEventFilter(keys_.get());
        }
        if (style_ & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
            // Sits inside the buddy's edge, which gives up that room.
            QRect b = buddyWidget_->geometry();
            const int width = widget_->width();
            if (style_ & UDS_ALIGNRIGHT) {
                // right() is the last column inside, hence the 1. A buddy at 10 of width 60 ends
                // at column 69; an up-down of width 16 then goes to 54, and the buddy keeps 44
                // columns, 10 to 53.
                widget_->setGeometry(b.right() + 1 - width, b.top(), width, b.height());
                buddyWidget_->setGeometry(b.left(), b.top(), std::max(0, b.width() - width), b.height());
            } else {
                widget_->setGeometry(b.left(), b.top(), width, b.height());
                buddyWidget_->setGeometry(b.left() + width, b.top(), std::max(0, b.width() - width), b.height());
            }
        }
    }

    // lower_ may be greater than upper_; the range then runs downwards, and code that needs
    // ordered limits takes min and max.
    int lower_ = 0;
    int upper_ = 100;
    int pos_ = 0;
    HWND buddy_ = nullptr;
    QWidget* buddyWidget_ = nullptr;
    // Made for the first buddy that needs it and then used for later ones too.
    std::unique_ptr<KeyFilter> keys_;
};

// --- track bars ---

class TrackBarControl : public Control {
public:
    TrackBarControl(HWND hwnd, const CREATESTRUCTW& cs, QWidget* parent) : Control(hwnd, cs) {
        slider_ = new QSlider((style_ & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
        slider_->setRange(0, 100);
        slider_->setPageStep(20);
        slider_->setSingleStep(1);
        slider_->setTickInterval(1);
        slider_->setTickPosition((style_ & TBS_NOTICKS)  ? QSlider::NoTicks
                                 : (style_ & TBS_BOTH)   ? QSlider::TicksBothSides
                                                         : QSlider::TicksBelow);
        Place(slider_, cs);
        // Qt emits this before the value changes, so OnMoved, called next, can tell a key or page
        // step from a drag.
        QObject::connect(slider_, &QSlider::actionTriggered, slider_, [this](int action) { action_ = action; });
        QObject::connect(slider_, &QSlider::valueChanged, slider_, [this](int value) { OnMoved(value); });
        // The end of a drag: the final position, then the end of tracking. OnMoved has sent the
        // positions in between.
        QObject::connect(slider_, &QSlider::sliderReleased, slider_, [this] {
            Scroll(TB_THUMBPOSITION, slider_->value());
            Scroll(TB_ENDTRACK, 0);
        });
    }
    const char* Kind() const override { return "trackbar"; }
    std::u16string StateText() const override { return Utf8ToUtf16(std::to_string(slider_->value())); }
    LRESULT Message(UINT msg, WPARAM wParam, LPARAM lParam) override {
        // Keeps valueChanged from reporting what the program changes here, including a value that
        // Qt moves to fit a new range.
        QuietScope quiet(quiet_);
        switch (msg) {
        case TBM_GETPOS:
            return slider_->value();
        case TBM_GETRANGEMIN:
            return slider_->minimum();
        case TBM_GETRANGEMAX:
            return slider_->maximum();
        case TBM_SETPOS:
            slider_->setValue(static_cast<int>(lParam));
            return 0;
        case TBM_SETRANGE:
            // The minimum is in the low word, the other way round from UDM_SETRANGE.
            slider_->setRange(static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam))),
                              static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lParam))));
            return 0;
        case TBM_SETRANGEMIN:
            slider_->setMinimum(static_cast<int>(lParam));
            return 0;
        case TBM_SETRANGEMAX:
            slider_->setMaximum(static_cast<int>(lParam));
            return 0;
        case TBM_SETTICFREQ:
            slider_->setTickInterval(static_cast<int>(wParam));
            return 0;
        case TBM_SETPAGESIZE: {
            // Page and line size messages answer with the size that was set before.
            const int before = slider_->pageStep();
            slider_->setPageStep(static_cast<int>(lParam));
            return before;
        }
        case TBM_GETPAGESIZE:
            return slider_->pageStep();
        case TBM_SETLINESIZE: {
            const int before = slider_->singleStep();
            slider_->setSingleStep(static_cast<int>(lParam));
            return before;
        }
        default:
            return Control::Message(msg, wParam, lParam);
        }
    }
    // As a drag of the thumb to the position and its release.
    UserAction Select(int position) override {
        if (position < slider_->minimum() || position > slider_->maximum()) return UserAction::OutOfRange;
        {
            // The value is set quietly because OnMoved would report it as well; the messages of a
            // whole drag are sent below instead.
            QuietScope quiet(quiet_);
            slider_->setValue(position);
        }
        Scroll(TB_THUMBTRACK, position);
        Scroll(TB_THUMBPOSITION, position);
        Scroll(TB_ENDTRACK, 0);
        return UserAction::Done;
    }

private:
    void Scroll(WORD code, int position) {
        // Only the thumb codes carry a position. For the others the dialog has to ask with
        // TBM_GETPOS.
        const WORD pos = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? static_cast<WORD>(position) : 0;
        SendMessageW(parent_, (style_ & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos),
                     reinterpret_cast<LPARAM>(hwnd_));
    }
    void OnMoved(int value) {
        if (quiet_) return;
        // What remains for a move by no listed action, such as dragging the thumb.
        WORD code = TB_THUMBTRACK;
        switch (action_) {
        case QAbstractSlider::SliderSingleStepAdd: code = TB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: code = TB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: code = TB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: code = TB_PAGEUP; break;
        case QAbstractSlider::SliderToMinimum: code = TB_TOP; break;
        case QAbstractSlider::SliderToMaximum: code = TB_BOTTOM; break;
        default: break;
        }
        // Cleared so that the next change does not pass for the same key or page step.
        action_ = QAbstractSlider::SliderNoAction;
        Scroll(code, value);
        // A drag ends with the release; a key or page step ends at once.
        if (code != TB_THUMBTRACK) Scroll(TB_ENDTRACK, 0);
    }
    QSlider* slider_;
    int action_ = QAbstractSlider::SliderNoAction;
    bool quiet_ = false;
};

std::unique_ptr<Control> MakeControl(HWND hwnd, const CREATESTRUCTW& cs) {
    QWidget* parent = WidgetOf(cs.hwndParent);
    if (parent == nullptr) return nullptr;
    // Folded, so "BUTTON" and "Button" name the same class; the names below must be in folded
    // form.
    const std::u16string cls = FoldName(cs.lpszClass);
    if (cls == u"static") return std::make_unique<StaticControl>(hwnd, cs, parent);
    if (cls == u"button") return std::make_unique<ButtonControl>(hwnd, cs, parent);
    if (cls == u"edit") return std::make_unique<EditControl>(hwnd, cs, parent);
    if (cls == u"combobox") return std::make_unique<ComboControl>(hwnd, cs, parent);
    if (cls == u"listbox") return std::make_unique<ListControl>(hwnd, cs, parent);
    if (cls == u"msctls_updown32") return std::make_unique<UpDownControl>(hwnd, cs, parent);
    if (cls == u"msctls_trackbar32") return std::make_unique<TrackBarControl>(hwnd, cs, parent);
    return nullptr;
}

LRESULT ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // Controls live in dialogs: without a parent that has a widget there
        // is nothing to show them in.
        std::unique_ptr<Control> control = MakeControl(hwnd, *cs);
        // From WM_CREATE, -1 makes the creation of the window fail.
        if (!control) return -1;
        AttachWidget(hwnd, control->Widget(), true);
        // Stored only when complete: messages that arrive while the constructor runs find no
        // control and get the default treatment.
        Controls()[hwnd] = std::move(control);
        return 0;
    }
    if (msg == WM_NCDESTROY) {
        // Destroys the control object; its destructor disconnects the widget's signals.
        Controls().erase(hwnd);
        return 0;
    }
    Control* control = FindControl(hwnd);
    return control ? control->Message(msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A person acts only on what is shown and enabled.
template <typename Action>
UserAction AsPerson(HWND hwnd, Action action) {
    Control* control = FindControl(hwnd);
    if (control == nullptr) return UserAction::NoSuchControl;
    // The order decides the answer: a control that is both disabled and hidden is reported as
    // Disabled.
    if (!IsWindowEnabled(hwnd)) return UserAction::Disabled;
    if (!IsWindowVisible(hwnd)) return UserAction::Hidden;
    return action(*control);
}

}  // namespace

void RegisterControlClasses() {
    // The names share one procedure, which tells them apart in MakeControl. A class added here
    // needs a branch there, or its windows cannot be created.
    for (LPCWSTR name : {u"Static", u"Button", u"Edit", u"ComboBox", u"ListBox", u"msctls_updown32",
                         u"msctls_trackbar32"})
        RegisterSystemClass(name, ControlProc);
}

bool DescribeControl(HWND hwnd, ControlInfo* info) {
    Control* control = FindControl(hwnd);
    // info is left untouched when the window is no control.
    if (control == nullptr) return false;
    info->kind = control->Kind();
    info->checked = control->Checked();
    info->text = control->StateText();
    return true;
}

void ShowResourceBitmap(HWND hwnd, const QImage& image) {
    // Does nothing for windows that are not static controls.
    if (auto* picture = dynamic_cast<StaticControl*>(FindControl(hwnd))) picture->ShowImage(image);
}

UserAction ControlClick(HWND hwnd) {
    // This and the functions below act for a person, so they refuse disabled and hidden controls.
    // A message such as BM_CLICK does not pass through these checks.
    return AsPerson(hwnd, [](Control& c) { return c.Click(); });
}
UserAction ControlSetCheck(HWND hwnd, bool checked) {
    return AsPerson(hwnd, [checked](Control& c) { return c.SetCheck(checked); });
}
UserAction ControlType(HWND hwnd, std::u16string_view text) {
    // The view is not copied, which suffices because the action runs before AsPerson returns.
    return AsPerson(hwnd, [text](Control& c) { return c.Type(text); });
}
UserAction ControlSelect(HWND hwnd, int index) {
    return AsPerson(hwnd, [index](Control& c) { return c.Select(index); });
}
UserAction ControlSelectText(HWND hwnd, std::u16string_view text) {
    return AsPerson(hwnd, [text](Control& c) { return c.SelectText(text); });
}
UserAction ControlDoubleClick(HWND hwnd, int index) {
    return AsPerson(hwnd, [index](Control& c) { return c.DoubleClick(index); });
}
UserAction ControlSpin(HWND hwnd, int steps) {
    return AsPerson(hwnd, [steps](Control& c) { return c.Spin(steps); });
}

}  // namespace platform::detail
