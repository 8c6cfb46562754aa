/*
 * Checks the message box layer in three ways: the default button worked out from the type flags
 * alone, a call answered by an installed responder, and a real Qt box clicked by a timer. The last
 * two use ScopedMessageBoxResponder, with a callback and with null, and compare the button id
 * MessageBoxW returns.
 */
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "tests/support/scoped_overrides.h"

#include <atomic>
#include <thread>

#include "platform/automation.h"
#include "platform/message_box.h"
#include "platform/ui_thread.h"

using namespace platform;

TEST(MessageBox, DefaultButtonsByType) {
    struct Row {
        UINT type;
        int expected;
    } rows[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON3, IDYES},  // no third button: the first is the default
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        EXPECT_EQ(MessageBoxDefaultButton(row.type), row.expected);
    }
}

TEST(MessageBox, ResponderAnswersOnTheUiThreadEvenFromAWorker) {
    std::u16string caption, text;
    bool onUi = false;
    // Zero stands for no answer yet, as IDNO is not zero; atomic because the worker writes it
    // while this thread polls.
    std::atomic<int> answer{0};
    {
        testsupport::ScopedMessageBoxResponder respond([&](std::u16string_view c, std::u16string_view t, UINT) {
            caption = c;
            text = t;
            onUi = IsUiThread();
            return IDNO;
        });
        std::thread worker([&] { answer = MessageBoxW(nullptr, u"Delete it?", u"Zandelle Docklet", MB_YESNO); });
        // The responder has to run on this thread, so joining before the pumping wait would leave
        // both threads waiting for each other.
        EXPECT_TRUE(PumpingWait([&] { return answer.load() != 0; }, 10000));
        worker.join();
    }
    EXPECT_EQ(answer.load(), IDNO);
    EXPECT_EQ(caption, u"Zandelle Docklet");
    EXPECT_EQ(text, u"Delete it?");
    EXPECT_TRUE(onUi);
}

TEST(MessageBox, RealBoxIsModalAndReportsTheButton) {
    testsupport::ScopedMessageBoxResponder realBox(nullptr);
    // Queued before the blocking call, so it fires inside the box's own event loop.
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Zandelle Docklet"));
        box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(MessageBoxW(nullptr, u"text", u"Zandelle Docklet", MB_OKCANCEL), IDCANCEL);
}
