// Desktop notifications against a notification server of the test's own, on
// a private session bus (a dbus-daemon started for the suite).
#include <QBuffer>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/notifications.h"
#include "platform/ui_thread.h"

using namespace platform;

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

std::string FindProgram(const std::string& name) {
    const char* path = getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// The private bus: a dbus-daemon with a configuration of ours (no services
// to start on demand, so nothing of the machine's answers), listening on a
// socket in a folder of ours. Its address is the session bus's for the whole
// process, set before the layer first looks for the bus.
class PrivateBus {
public:
    static PrivateBus& Get() {
        static PrivateBus* bus = new PrivateBus;
        return *bus;
    }

    bool Available() const { return !program_.empty(); }
    const std::string& Address() const { return address_; }
    bool Running() const { return pid_ > 0; }

    // Starts the daemon unless it runs; false with the reason in *error.
    bool Start(std::string* error) {
        if (pid_ > 0) return true;
        int fds[2];
        if (pipe(fds) != 0) {
            *error = "no pipe for the daemon's address";
            return false;
        }
        std::string config = "--config-file=" + dir_ + "/bus.conf";
        std::vector<char*> argv = {program_.data(), config.data(), const_cast<char*>("--nofork"),
                                   const_cast<char*>("--print-address=1"), nullptr};
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // The daemon ends with the test, also with one that crashed.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(1);
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            pid_ = 0;
            *error = "dbus-daemon could not be started";
            return false;
        }
        // The address is printed once the daemon listens.
        std::string line;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
        close(fds[0]);
        if (line.empty()) {
            Stop();
            *error = "dbus-daemon printed no address";
            return false;
        }
        return true;
    }

    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        std::error_code ignored;
        std::filesystem::remove(dir_ + "/bus", ignored);
    }

    // Stops the daemon and removes its folder.
    void Remove() {
        Stop();
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }

    ~PrivateBus() = delete;

private:
    PrivateBus() : program_(FindProgram("dbus-daemon")) {
        if (program_.empty()) return;
        char pattern[] = "/tmp/zandelle-bus-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            program_.clear();
            return;
        }
        dir_ = pattern;
        address_ = "unix:path=" + dir_ + "/bus";
        std::ofstream(dir_ + "/bus.conf") << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                                             "Configuration 1.0//EN\"\n"
                                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                             "<busconfig>\n  <type>session</type>\n  <listen>"
                                          << address_
                                          << "</listen>\n  <auth>EXTERNAL</auth>\n"
                                             "  <policy context=\"default\">\n"
                                             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                             "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n"
                                             "  </policy>\n</busconfig>\n";
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
        std::atexit([] { Get().Remove(); });
    }

    std::string program_;
    std::string dir_;
    std::string address_;
    pid_t pid_ = 0;
};

// What one Notify call carried.
struct NotifyCall {
    QString appName;
    uint replacesId = 99;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    int expireTimeout = 0;
    bool hasImage = false;
    QString imageSignature;
    int width = 0, height = 0, rowstride = 0;
    bool hasAlpha = false;
    int bitsPerSample = 0, channels = 0;
    QByteArray bytes;
};

// The notification server: answers Notify with a new id and keeps what it
// got. It runs on a thread of its own, since the layer waits for the answer
// on the UI thread.
class FakeNotifications : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != kInterface || message.member() != QStringLiteral("Notify")) return false;
        const QVariantList args = message.arguments();
        if (args.size() != 8) return false;
        NotifyCall call;
        call.appName = args[0].toString();
        call.replacesId = args[1].toUInt();
        call.appIcon = args[2].toString();
        call.summary = args[3].toString();
        call.body = args[4].toString();
        call.actions = args[5].toStringList();
        call.expireTimeout = args[7].toInt();
        const QVariantMap hints = qdbus_cast<QVariantMap>(args[6]);
        if (hints.contains(QStringLiteral("image-data"))) {
            call.hasImage = true;
            const QDBusArgument image = hints.value(QStringLiteral("image-data")).value<QDBusArgument>();
            call.imageSignature = image.currentSignature();
            image.beginStructure();
            image >> call.width >> call.height >> call.rowstride >> call.hasAlpha >> call.bitsPerSample >>
                call.channels >> call.bytes;
            image.endStructure();
        }
        uint id = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            calls_.push_back(call);
            id = nextId_++;
        }
        connection.send(message.createReply(QVariant::fromValue(id)));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    std::vector<NotifyCall> Calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    uint LastId() {
        std::lock_guard<std::mutex> lock(mutex_);
        return nextId_ - 1;
    }

private:
    std::mutex mutex_;
    std::vector<NotifyCall> calls_;
    uint nextId_ = 41;
};

// Runs the UI thread's event loop (the bus's signals, the layer's carried
// calls) until done() holds; false if it never does.
bool RunEventsUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 10000) return false;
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
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(0, 0, width / 2, height, QColor(255, 0, 0, 255));
    painter.fillRect(width / 2, 0, width - width / 2, height, QColor(0, 0, 255, 128));
    return image;
}

class NotificationsTest : public ::testing::Test {
protected:
    static void TearDownTestSuite() {
        if (PrivateBus::Get().Available()) PrivateBus::Get().Stop();
    }

    void SetUp() override {
        SetDesktopNotificationSink(nullptr);
        if (!PrivateBus::Get().Available())
            GTEST_SKIP() << "dbus-daemon is not installed (Debian package dbus-daemon; scripts/install-deps)";
        std::string error;
        ASSERT_TRUE(PrivateBus::Get().Start(&error)) << error;
    }

    void TearDown() override {
        StopService();
        SetDesktopNotificationSink(nullptr);
    }

    // The server takes the service's name on a connection of its own.
    void StartService() {
        QDBusConnection connection = QDBusConnection::connectToBus(QString::fromStdString(PrivateBus::Get().Address()),
                                                                   QStringLiteral("fake-notification-server"));
        ASSERT_TRUE(connection.isConnected()) << connection.lastError().message().toStdString();
        serverThread_ = new QThread;
        serverThread_->start();
        server_ = new FakeNotifications;
        server_->moveToThread(serverThread_);
        ASSERT_TRUE(connection.registerVirtualObject(kPath, server_));
        ASSERT_TRUE(connection.registerService(kService));
    }

    void StopService() {
        if (server_ == nullptr) return;
        {
            QDBusConnection connection(QStringLiteral("fake-notification-server"));
            connection.unregisterService(kService);
            connection.unregisterObject(kPath);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-notification-server"));
        serverThread_->quit();
        serverThread_->wait();
        delete server_;
        delete serverThread_;
        server_ = nullptr;
        serverThread_ = nullptr;
    }

    // A signal of the server's, as it sends them to whoever listens.
    void SendSignal(const QString& name, const QVariantList& args) {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, name);
        signal.setArguments(args);
        ASSERT_TRUE(QDBusConnection(QStringLiteral("fake-notification-server")).send(signal));
    }

    // Shown from a worker while the UI thread waits as the docklet's does.
    static bool ShowFromWorker(const DESKTOP_NOTIFICATION& n) {
        std::atomic<bool> done{false};
        bool shown = false;
        std::thread worker([&] {
            shown = ShowDesktopNotification(n, nullptr);
            done = true;
            NotifyUiWaiters();
        });
        PumpingWait([&] { return done.load(); }, INFINITE);
        worker.join();
        return shown;
    }

    FakeNotifications* server_ = nullptr;
    QThread* serverThread_ = nullptr;
};

struct ImageCase {
    const char* name;
    int width, height;    // of the PNG drawn; 0: the bytes below instead
    const char* bytes;    // not a picture
    int wantW, wantH;     // 0: no image-data hint
};

TEST_F(NotificationsTest, NotifyCarriesTheTextTheActionsAndTheImageScaledToFit) {
    StartService();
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
        n.summary = u"New strip: Zoë & the \u201cComics\u201d";
        n.body = u"Line one\nline two <b>not bold</b>";
        n.imageBytes = c.width > 0 ? Png(TwoHalves(c.width, c.height)).toStdString() : c.bytes;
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
        EXPECT_EQ(call.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Open")}));
        EXPECT_EQ(call.expireTimeout, -1);
        if (c.wantW == 0) {
            EXPECT_FALSE(call.hasImage);
            continue;
        }
        ASSERT_TRUE(call.hasImage);
        EXPECT_EQ(call.imageSignature, QStringLiteral("(iiibiiay)"));
        EXPECT_EQ(call.width, c.wantW);
        EXPECT_EQ(call.height, c.wantH);
        EXPECT_EQ(call.rowstride, c.wantW * 4);
        EXPECT_TRUE(call.hasAlpha);
        EXPECT_EQ(call.bitsPerSample, 8);
        EXPECT_EQ(call.channels, 4);
        ASSERT_EQ(call.bytes.size(), call.rowstride * call.height);
        // Red, green, blue, alpha in that order, not premultiplied.
        auto pixel = [&](int x, int y) {
            const auto* p = reinterpret_cast<const unsigned char*>(call.bytes.constData()) + y * call.rowstride + x * 4;
            return std::vector<int>{p[0], p[1], p[2], p[3]};
        };
        EXPECT_EQ(pixel(c.wantW / 8, c.wantH / 2), (std::vector<int>{255, 0, 0, 255}));
        const std::vector<int> right = pixel(c.wantW - 1 - c.wantW / 8, c.wantH / 2);
        EXPECT_EQ(right[0], 0);
        EXPECT_EQ(right[1], 0);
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
    EXPECT_EQ(ranA, 1);
    EXPECT_EQ(ranB, 0);
    EXPECT_TRUE(onUiThread);

    // Once closed, A's callback is gone; B's still runs (signals arrive in order).
    SendSignal(QStringLiteral("NotificationClosed"), {QVariant::fromValue(idA), QVariant::fromValue(2u)});
    SendSignal(QStringLiteral("ActionInvoked"), {QVariant::fromValue(idA), QStringLiteral("default")});
    SendSignal(QStringLiteral("ActionInvoked"), {QVariant::fromValue(idB), QStringLiteral("default")});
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
    EXPECT_FALSE(ShowDesktopNotification({u"Summary", u"Body", "picture bytes"}, [&] { activated = true; }));
    ASSERT_EQ(sunk.size(), 1u);
    EXPECT_EQ(sunk[0].summary, u"Summary");
    EXPECT_EQ(sunk[0].body, u"Body");
    EXPECT_EQ(sunk[0].imageBytes, "picture bytes");
    EXPECT_TRUE(server_->Calls().empty());

    SetDesktopNotificationSink(nullptr);
    EXPECT_TRUE(ShowDesktopNotification({u"Summary", u"Body", {}}, nullptr));
    EXPECT_EQ(sunk.size(), 1u);
    EXPECT_EQ(server_->Calls().size(), 1u);
    EXPECT_FALSE(activated);
}

TEST_F(NotificationsTest, ABusOrServerThatComesLaterIsFoundByTheNextCall) {
    const DESKTOP_NOTIFICATION n{u"Later", u"body", {}};
    PrivateBus::Get().Stop();
    EXPECT_FALSE(ShowDesktopNotification(n, nullptr)) << "no bus at all";

    std::string error;
    ASSERT_TRUE(PrivateBus::Get().Start(&error)) << error;
    EXPECT_FALSE(ShowDesktopNotification(n, nullptr)) << "a bus without a notification server";

    StartService();
    bool activated = false;
    EXPECT_TRUE(ShowDesktopNotification(n, [&] { activated = true; }));
    ASSERT_EQ(server_->Calls().size(), 1u);
    EXPECT_EQ(server_->Calls()[0].summary, QStringLiteral("Later"));
    // The server's signals reach the layer too, though it came after the layer listened.
    SendSignal(QStringLiteral("ActionInvoked"), {QVariant::fromValue(server_->LastId()), QStringLiteral("default")});
    EXPECT_TRUE(RunEventsUntil([&] { return activated; }));
}

}  // namespace
