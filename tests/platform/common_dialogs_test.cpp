/*
 * Checks the colour chooser and the save-file dialog by calling ChooseColorW and GetSaveFileNameW
 * with filled-in request structures. In most tests a scoped responder stands in for the person: it
 * must be set before the call, it receives the request in the layer's own form, and its answer
 * comes back through the return value and the caller's structure or buffer. One colour test sets
 * no responder and drives the real QColorDialog from a timer instead. Requests are rebuilt for
 * each case, so a result written by one cannot satisfy the next.
 */
#include <QApplication>
#include <QColorDialog>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/automation.h"
#include "platform/common_dialogs.h"
#include "platform/error.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "platform/qt_bridge.h"
#include "platform/ui_thread.h"
#include "platform/windows.h"
#include "tests/support/scoped_overrides.h"

using namespace platform;

namespace {

// Channels that differ, so red and blue swapped shows.
constexpr COLORREF kTeal = 0x00998833;    // R 0x33, G 0x88, B 0x99
constexpr COLORREF kOrange = 0x000066EE;  // R 0xEE, G 0x66, B 0x00

// Sixteen different colours whose channels differ too: entry 0 is 0x00010203 (R 3, G 2, B 1) and
// entry 15 is 0x00102030, so no channel carries into its neighbour. Each call builds the same
// values afresh, which lets a test compare an array it handed out with an untouched copy.
std::array<COLORREF, 16> Customs() {
    std::array<COLORREF, 16> colors;
    for (int i = 0; i < 16; ++i) colors[i] = static_cast<COLORREF>(0x00010203 * (i + 1));
    return colors;
}

// The structure only borrows `custom`, so the array must outlive the call made with it. Fields not
// set here stay zero, which leaves the request without an owner unless the caller adds one.
CHOOSECOLORW Request(COLORREF* custom, DWORD flags, COLORREF rgb) {
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof(cc);
    cc.lpCustColors = custom;
    cc.Flags = flags;
    cc.rgbResult = rgb;
    return cc;
}

}  // namespace

TEST(ChooseColor, TheResponderGetsTheRequestAndItsAnswerIsTheResult) {
    testsupport::ScopedColorDialogResponder colours(nullptr);
    struct Row {
        const char* what;
        DWORD flags;
        std::optional<COLORREF> answer;
        BOOL expected;
        COLORREF result;
    } rows[] = {
        {"ok, preselected", CC_RGBINIT | CC_FULLOPEN, kOrange, TRUE, kOrange},
        {"ok, nothing preselected", CC_ANYCOLOR, kOrange, TRUE, kOrange},
        {"cancel", CC_RGBINIT, std::nullopt, FALSE, kTeal},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ColorDialogRequest seen;
        bool onUi = false;
        // The responder captures this row's locals by reference, so it is replaced on each pass
        // before the next call can reach it.
        colours.Set([&](const ColorDialogRequest& r) {
            seen = r;
            onUi = IsUiThread();
            return row.answer;
        });
        std::array<COLORREF, 16> custom = Customs();
        CHOOSECOLORW cc = Request(custom.data(), row.flags, kTeal);
        // Asked from a worker, answered on the UI thread like every modal.
        std::atomic<int> done{-1};
        // A BOOL result is 0 or 1 here, so -1 can only mean that the call has not returned yet.
        std::thread worker([&] { done = ChooseColorW(&cc); });
        // The responder runs on the UI thread, so this thread has to keep pumping while the worker
        // waits. Joining first would block both.
        EXPECT_TRUE(PumpingWait([&] { return done.load() != -1; }, 10000));
        worker.join();
        EXPECT_EQ(done.load(), row.expected);
        EXPECT_TRUE(onUi);
        EXPECT_EQ(cc.rgbResult, row.result);
        // rgbResult holds teal in every row, but it counts as an initial colour only when
        // CC_RGBINIT is set.
        EXPECT_EQ(seen.hasInitial, (row.flags & CC_RGBINIT) != 0);
        if (seen.hasInitial) {
            EXPECT_EQ(seen.initial, kTeal);
        }
        // Kept in a named array because begin and end must come from the same object; two calls to
        // Customs() would give iterators into different temporaries.
        const std::array<COLORREF, 16> offered = Customs();
        EXPECT_EQ(seen.customColors, std::vector<COLORREF>(offered.begin(), offered.end()));
        EXPECT_EQ(custom, Customs()) << "a responder leaves the custom colours as they were";
    }
}

TEST(ChooseColor, MalformedRequestsAreRefused) {
    testsupport::ScopedColorDialogResponder colours(nullptr);
    bool asked = false;
    // This responder would answer with orange, so a request that got through would show both in
    // `asked` and in a changed rgbResult.
    colours.Set([&](const ColorDialogRequest&) {
        asked = true;
        return std::optional<COLORREF>(kOrange);
    });
    std::array<COLORREF, 16> custom = Customs();
    CHOOSECOLORW noCustoms = Request(nullptr, CC_RGBINIT, kTeal);
    CHOOSECOLORW wrongSize = Request(custom.data(), CC_RGBINIT, kTeal);
    wrongSize.lStructSize = sizeof(wrongSize) - 4;
    // The cast gives the null entry the same type as the others, which the braced list needs to
    // deduce its element type.
    for (CHOOSECOLORW* cc : {&noCustoms, &wrongSize, static_cast<CHOOSECOLORW*>(nullptr)}) {
        // Cleared on each pass, so the error code left by the previous refusal cannot pass for
        // this one's.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(ChooseColorW(cc));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        if (cc) {
            EXPECT_EQ(cc->rgbResult, kTeal);
        }
    }
    EXPECT_FALSE(asked);
}

namespace {
LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }
}  // namespace

// The real Qt dialog: owned by the owner's window, opened on the initial
// colour with the caller's custom colours, whatever an earlier dialog left
// in Qt's process-wide ones; the user's custom colours come back on OK only.
TEST(ChooseColor, TheQtDialogTakesAndGivesBackTheCustomColours) {
    testsupport::ScopedColorDialogResponder colours(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = u"ColorOwner";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND owner = CreateWindowExW(0, u"ColorOwner", u"", 0, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    auto* ownerWidget = new QWidget;
    ASSERT_TRUE(AttachWidget(owner, ownerWidget, true));

    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "ok" : "cancel");
        colours.Set(nullptr);
        // Differs from Customs()[0], which is R 3, G 2, B 1, so a leftover that was not
        // overwritten fails the comparison in the loop below.
        QColorDialog::setCustomColor(0, QColor(1, 1, 1));  // what a last dialog left
        std::array<COLORREF, 16> custom = Customs();
        CHOOSECOLORW cc = Request(custom.data(), CC_RGBINIT, kTeal);
        cc.hwndOwner = owner;
        bool seenDialog = false;
        // Queued before the call because ChooseColorW blocks until the dialog closes; the timer
        // fires inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            seenDialog = true;
            EXPECT_EQ(dialog->parentWidget(), ownerWidget);
            EXPECT_EQ(dialog->currentColor(), QColor(0x33, 0x88, 0x99));
            for (int i = 0; i < 16; ++i) {
                const COLORREF c = Customs()[i];
                // COLORREF keeps red in the low byte: entry 5 is 0x00060C12, which unpacks to R
                // 0x12, G 0x0C, B 0x06.
                EXPECT_EQ(QColorDialog::customColor(i), QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF)) << i;
            }
            // Both changes are made before the dialog is accepted or rejected, so the cancel pass
            // proves that they are dropped and not merely absent.
            QColorDialog::setCustomColor(5, QColor(0xEE, 0x66, 0x00));  // the user keeps a colour
            dialog->setCurrentColor(QColor(0xEE, 0x66, 0x00));
            if (accept) dialog->accept();
            else dialog->reject();
        });
        EXPECT_EQ(ChooseColorW(&cc), accept ? TRUE : FALSE);
        EXPECT_TRUE(seenDialog);
        std::array<COLORREF, 16> expected = Customs();
        if (accept) expected[5] = kOrange;
        EXPECT_EQ(custom, expected);
        EXPECT_EQ(cc.rgbResult, accept ? kOrange : kTeal);
    }
    // The window goes first, since a class cannot be unregistered while a window of it exists.
    DestroyWindow(owner);
    UnregisterClassW(u"ColorOwner", nullptr);
}

// The save dialog through the automation: the proposed path and extension
// reach the answerer, a name without an extension takes the default one,
// and a file that exists is replaced only after a yes to the layer's question.
TEST(SaveFileName, TheAnswerTakesTheDefaultExtensionAndAnExistingFileNeedsAYes) {
    // The process id keeps parallel runs apart. Only taken.png is ever created in the directory,
    // as the dialog returns a path and writes nothing, so the rows do not affect each other.
    const std::string dir = ::testing::TempDir() + "zandelle_save_" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/taken.png") << "old";
    testsupport::ScopedFileDialogResponder files(nullptr);
    std::vector<std::string> asked;
    int answer = IDYES;
    testsupport::ScopedMessageBoxResponder boxes([&](std::u16string_view caption, std::u16string_view text, UINT) {
        asked.push_back(Utf16ToUtf8(caption) + " | " + Utf16ToUtf8(text));
        return answer;
    });
    struct Row {
        const char* what;
        std::optional<std::string> chosen;  // the dialog's answer, nothing for cancel
        int replace;                        // the answer to "replace it?"
        BOOL expected;
        std::string path;
        bool question;
    } rows[] = {
        {"a name without an extension", dir + "/strip", IDYES, TRUE, dir + "/strip.png", false},
        {"a name with one of its own", dir + "/strip.gif", IDYES, TRUE, dir + "/strip.gif", false},
        {"an existing file, replaced", dir + "/taken.png", IDYES, TRUE, dir + "/taken.png", true},
        {"an existing file, kept", dir + "/taken", IDNO, FALSE, "", true},
        {"cancelled", std::nullopt, IDYES, FALSE, "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FileDialogRequest seen;
        // The return type is spelled out because the two returns have different types.
        files.Set([&](const FileDialogRequest& request) -> std::optional<std::u16string> {
            seen = request;
            if (!row.chosen) return std::nullopt;
            return Utf8ToUtf16(*row.chosen);
        });
        asked.clear();
        answer = row.replace;
        // The buffer carries the proposed path in and the chosen path out; after a cancel or a no
        // it must still hold the proposal.
        WCHAR file[1024];
        lstrcpynW(file, Utf8ToUtf16(dir + "/Proposed 2024-03-15.png").c_str(), 1024);
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof(ofn);
        ofn.lpstrFile = file;
        ofn.nMaxFile = 1024;
        ofn.lpstrTitle = u"Save Image As";
        ofn.lpstrFilter = u"PNG picture (*.png)\0*.png\0All files (*)\0*\0";
        // Given without a dot. "strip" becomes strip.png while strip.gif stays as it is, and
        // "taken" must become taken.png before the existence check, or the fourth row would raise
        // no question.
        ofn.lpstrDefExt = u"png";
        ofn.Flags = OFN_OVERWRITEPROMPT;
        EXPECT_EQ(GetSaveFileNameW(&ofn), row.expected);
        EXPECT_TRUE(seen.save);
        EXPECT_EQ(Utf16ToUtf8(seen.title), "Save Image As");
        EXPECT_EQ(Utf16ToUtf8(seen.initialPath), dir + "/Proposed 2024-03-15.png");
        EXPECT_EQ(Utf16ToUtf8(seen.defaultSuffix), "png");
        EXPECT_EQ(Utf16ToUtf8(file), row.expected ? row.path : dir + "/Proposed 2024-03-15.png");
        EXPECT_EQ(asked, row.question ? std::vector<std::string>{"Save Image As | taken.png already exists.\n"
                                                                 "Do you want to replace it?"}
                                      : std::vector<std::string>{});
    }
    std::filesystem::remove_all(dir);
}
