// Desktop notifications against a notification server of the test's own, on
// a private session bus (a dbus-daemon started for the suite).
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/notifications.h"
#include "platform/ui_thread.h"
#include "tests/support/fake_notifications.h"

using namespace platform;
using testsupport::FakeNotificationService;
using testsupport::FakeNotifications;
using testsupport::NotifyCall;
using testsupport::PrivateBus;

namespace {

// Runs the UI thread's event loop (the bus's signals, the layer's carried
// calls) until done() holds; false if it never does.
bool RunEventsUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds without running
    // any events.
    while (!done()) {
        if (timer.elapsed() > 10000) return false;
        // The 20 ms bound one pass, so a steady stream of events cannot keep the loop from testing
        // done() and the ten-second limit again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ServePendingCalls();
    }
    return true;
}

QByteArray Png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Opaque red on the left half, half-transparent blue on the right.
QImage TwoHalves(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Source mode writes the colour and its alpha as given instead of blending them with what is
    // there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(0, 0, width / 2, height, QColor(255, 0, 0, 255));
    // The right half takes the odd column: a width of 5 gives 2 columns of red and 3 of blue.
    painter.fillRect(width / 2, 0, width - width / 2, height, QColor(0, 0, 255, 128));
    return image;
}

class NotificationsTest : public ::testing::Test {
protected:
    // The bus is shared by the suite's tests and stopped once at the end; without dbus-daemon each
    // test was skipped before starting it.
    static void TearDownTestSuite() {
        if (PrivateBus::Get().Available()) PrivateBus::Get().Stop();
    }

    void SetUp() override {
        // A sink left in place would take the notifications away from the bus.
        SetDesktopNotificationSink(nullptr);
        if (!PrivateBus::Get().Available())
            GTEST_SKIP() << "dbus-daemon is not installed (Debian package dbus-daemon; scripts/install-deps)";
        std::string error;
        ASSERT_TRUE(PrivateBus::Get().Start(&error)) << error;
    }

    void TearDown() override {
        // Google Test calls TearDown even after SetUp skipped or failed, so this also runs when
        // the service was never started.
        StopService();
        SetDesktopNotificationSink(nullptr);
    }

    void StartService() {
        std::string error;
        ASSERT_TRUE(service_.Start(&error)) << error;
        server_ = service_.Server();
    }

    void StopService() {
        service_.Stop();
        server_ = nullptr;
    }

    void SendSignal(const QString& name, const QVariantList& args) { ASSERT_TRUE(service_.SendSignal(name, args)); }

    // Shown from a worker while the UI thread waits as the docklet's does.
    static bool ShowFromWorker(const DESKTOP_NOTIFICATION& n) {
        // done is atomic because both threads use it at once; shown can be a plain bool, since it
        // is read only after the join.
        std::atomic<bool> done{false};
        bool shown = false;
        std::thread worker([&] {
            shown = ShowDesktopNotification(n, nullptr);
            done = true;
            // Comes after done is set, so a waiter woken by it finds the condition true; the wait
            // below has no time limit to fall back on.
            NotifyUiWaiters();
        });
        PumpingWait([&] { return done.load(); }, INFINITE);
        worker.join();
        return shown;
    }

    FakeNotificationService service_;
    // Null except between StartService and StopService. It belongs to service_, so the fixture
    // never deletes it.
    FakeNotifications* server_ = nullptr;
};

// One picture case: either a size for TwoHalves to draw or raw bytes to send, with the image size
// expected at the server.
struct ImageCase {
    const char* name;
    int width, height;    // of the PNG drawn; 0: the bytes below instead
    const char* bytes;    // not a picture
    int wantW, wantH;     // 0: no image-data hint
};

TEST_F(NotificationsTest, NotifyCarriesTheTextTheActionsAndTheImageScaledToFit) {
    StartService();
    // The longer side is limited to 256 and the shape kept: 600x300 shrinks by 256/600 to 256x128,
    // and 320x1280 by 256/1280 to 64x256. 100x40 already fits and is not enlarged.
    const ImageCase cases[] = {
        {"wide, scaled down", 600, 300, nullptr, 256, 128},
        {"tall, scaled down", 320, 1280, nullptr, 64, 256},
        {"small, kept as it is", 100, 40, nullptr, 100, 40},
        {"no picture", 0, 0, "", 0, 0},
        {"bytes that are no picture", 0, 0, "GIF89a but not really", 0, 0},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        DESKTOP_NOTIFICATION n;
        // Accents, curly quotes, an ampersand, a line break and tags must all reach the server
        // unchanged; the comparisons below are with these same strings.
        n.summary = u"New strip: Zoë & the \u201cComics\u201d";
        n.body = u"Line one\nline two <b>not bold</b>";
        n.imageBytes = c.width > 0 ? Png(TwoHalves(c.width, c.height)).toStdString() : c.bytes;
        // The server's record grows from row to row, so each row checks for exactly one call more
        // than before.
        const std::size_t before = server_->Calls().size();
        ASSERT_TRUE(ShowFromWorker(n));
        const std::vector<NotifyCall> calls = server_->Calls();
        ASSERT_EQ(calls.size(), before + 1);
        const NotifyCall& call = calls.back();
        EXPECT_EQ(call.appName, QStringLiteral("Zandelle Docklet"));
        EXPECT_EQ(call.replacesId, 0u);
        EXPECT_EQ(call.appIcon, QString());
        EXPECT_EQ(call.summary, QString::fromStdU16String(n.summary));
        EXPECT_EQ(call.body, QString::fromStdU16String(n.body));
        // The list pairs an action's key with its label; "default" is the key ActionInvoked
        // carries back in the later tests.
        EXPECT_EQ(call.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Open")}));
        EXPECT_EQ(call.expireTimeout, -1);
        // Bytes that cannot be read as a picture cost only the image: the notification itself was
        // still sent with its text.
        if (c.wantW == 0) {
            EXPECT_FALSE(call.hasImage);
            continue;
        }
        ASSERT_TRUE(call.hasImage);
        // Three integers, a boolean, two more integers and a byte array: width, height, rowstride,
        // alpha flag, bits per sample, channels and pixels.
        EXPECT_EQ(call.imageSignature, QStringLiteral("(iiibiiay)"));
        EXPECT_EQ(call.width, c.wantW);
        EXPECT_EQ(call.height, c.wantH);
        EXPECT_EQ(call.rowstride, c.wantW * 4);
        EXPECT_TRUE(call.hasAlpha);
        EXPECT_EQ(call.bitsPerSample, 8);
        EXPECT_EQ(call.channels, 4);
        // Rows carry no padding, so 256x128 gives 1024 * 128 = 131072 bytes. Fatal on mismatch,
        // because pixel() indexes the data without a bounds check.
        ASSERT_EQ(call.bytes.size(), call.rowstride * call.height);
        // Red, green, blue, alpha in that order, not premultiplied.
        auto pixel = [&](int x, int y) {
            const auto* p = reinterpret_cast<const unsigned char*>(call.bytes.constData()) + y * call.rowstride + x * 4;
            return std::vector<int>{p[0], p[1], p[2], p[3]};
        };
        // Samples lie well away from the seam, where scaling may mix the colours: at 256x128 they
        // are x = 32 and x = 223, with the seam at 128.
        EXPECT_EQ(pixel(c.wantW / 8, c.wantH / 2), (std::vector<int>{255, 0, 0, 255}));
        const std::vector<int> right = pixel(c.wantW - 1 - c.wantW / 8, c.wantH / 2);
        EXPECT_EQ(right[0], 0);
        EXPECT_EQ(right[1], 0);
        // Blue stays near 255 although alpha is 128; premultiplied it would be about 128. The
        // tolerance of 2 allows for rounding while scaling.
        EXPECT_NEAR(right[2], 255, 2);
        EXPECT_NEAR(right[3], 128, 2);
    }
}

TEST_F(NotificationsTest, DefaultActionRunsThatNotificationsCallbackOnTheUiThreadUntilItCloses) {
    StartService();
    int ranA = 0, ranB = 0;
    bool onUiThread = true;
    ASSERT_TRUE(ShowDesktopNotification({u"A", u"first", {}}, [&] {
        ++ranA;
        onUiThread = onUiThread && IsUiThread();
    }));
    // Read before B is shown, since LastId then moves on to B's id.
    const uint idA = server_->LastId();
    ASSERT_TRUE(ShowDesktopNotification({u"B", u"second", {}}, [&] {
        ++ranB;
        onUiThread = onUiThread && IsUiThread();
    }));
    const uint idB = server_->LastId();
    ASSERT_NE(idA, idB);

    // Another action's key runs nothing; the default action runs A's alone.
    SendSignal(QStringLiteral("ActionInvoked"), {QVariant::fromValue(idA), QStringLiteral("snooze")});
    SendSignal(QStringLiteral("ActionInvoked"), {QVariant::fromValue(idA), QStringLiteral("default")});
    ASSERT_TRUE(RunEventsUntil([&] { return ranA > 0; }));
    // The "snooze" signal was sent first, so by now it has been delivered too; a count of one
    // shows that it ran nothing.
    EXPECT_EQ(ranA, 1);
    EXPECT_EQ(ranB, 0);
    EXPECT_TRUE(onUiThread);

    // Once closed, A's callback is gone; B's still runs (signals arrive in order).
    SendSignal(QStringLiteral("NotificationClosed"), {QVariant::fromValue(idA), QVariant::fromValue(2u)});
    SendSignal(QStringLiteral("ActionInvoked"), {QVariant::fromValue(idA), QStringLiteral("default")});
    SendSignal(QStringLiteral("ActionInvoked"), {QVariant::fromValue(idB), QStringLiteral("default")});
    // B's callback marks the end of the sequence: once it has run, the close and A's second action
    // have been handled, so ranA can be checked without a delay.
    ASSERT_TRUE(RunEventsUntil([&] { return ranB > 0; }));
    EXPECT_EQ(ranA, 1);
    EXPECT_EQ(ranB, 1);
    EXPECT_TRUE(onUiThread);
}

TEST_F(NotificationsTest, SinkTakesTheNotificationInsteadOfTheBus) {
    StartService();
    std::vector<DESKTOP_NOTIFICATION> sunk;
    SetDesktopNotificationSink([&](const DESKTOP_NOTIFICATION& n) { sunk.push_back(n); });
    bool activated = false;
    // False although the sink got the notification: the result tells whether it went out on the
    // bus. The sink sees the image bytes as given, even when they are no picture.
    EXPECT_FALSE(ShowDesktopNotification({u"Summary", u"Body", "picture bytes"}, [&] { activated = true; }));
    ASSERT_EQ(sunk.size(), 1u);
    EXPECT_EQ(sunk[0].summary, u"Summary");
    EXPECT_EQ(sunk[0].body, u"Body");
    EXPECT_EQ(sunk[0].imageBytes, "picture bytes");
    EXPECT_TRUE(server_->Calls().empty());

    // Without the sink the same call goes to the bus again, and a null callback is accepted.
    SetDesktopNotificationSink(nullptr);
    EXPECT_TRUE(ShowDesktopNotification({u"Summary", u"Body", {}}, nullptr));
    EXPECT_EQ(sunk.size(), 1u);
    EXPECT_EQ(server_->Calls().size(), 1u);
    EXPECT_FALSE(activated);
}

TEST_F(NotificationsTest, ABusOrServerThatComesLaterIsFoundByTheNextCall) {
    const DESKTOP_NOTIFICATION n{u"Later", u"body", {}};
    // SetUp started the bus, so it is stopped here to begin with none.
    PrivateBus::Get().Stop();
    EXPECT_FALSE(ShowDesktopNotification(n, nullptr)) << "no bus at all";

    std::string error;
    ASSERT_TRUE(PrivateBus::Get().Start(&error)) << error;
    // SetUp starts only the bus, so nothing on it answers notifications until StartService below.
    EXPECT_FALSE(ShowDesktopNotification(n, nullptr)) << "a bus without a notification server";

    StartService();
    bool activated = false;
    EXPECT_TRUE(ShowDesktopNotification(n, [&] { activated = true; }));
    // One call, not three: the two failed attempts were not kept and sent later.
    ASSERT_EQ(server_->Calls().size(), 1u);
    EXPECT_EQ(server_->Calls()[0].summary, QStringLiteral("Later"));
    // The server's signals reach the layer too, though it came after the layer listened.
    SendSignal(QStringLiteral("ActionInvoked"), {QVariant::fromValue(server_->LastId()), QStringLiteral("default")});
    EXPECT_TRUE(RunEventsUntil([&] { return activated; }));
}

}  // namespace
