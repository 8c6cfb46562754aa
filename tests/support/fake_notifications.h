// A notification server of the test's own on a private session bus: a
// dbus-daemon started for the test program, and a fake
// org.freedesktop.Notifications that keeps every Notify call and sends the
// signals a test asks for.
#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantList>

#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// The private bus: a dbus-daemon with a configuration of ours (no services
// to start on demand, so nothing of the machine's answers), listening on a
// socket in a folder of ours. Its address is the session bus's for the whole
// process, set the first time Get() is called: that must be before the layer
// first looks for the bus (its first ShowDesktopNotification), since the
// session bus's address is read once.
class PrivateBus {
public:
    static PrivateBus& Get();

    // False when dbus-daemon is not installed (the tests then skip).
    bool Available() const { return !program_.empty(); }
    const std::string& Address() const { return address_; }
    bool Running() const { return pid_ > 0; }

    // Starts the daemon unless it runs; false with the reason in *error.
    bool Start(std::string* error);
    void Stop();
    // Stops the daemon and removes its folder.
    void Remove();

    ~PrivateBus() = delete;

private:
    PrivateBus();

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

// The notification server: answers Notify with a new id (41 first) and
// keeps what it got.
class FakeNotifications : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString&) const override { return {}; }

    std::vector<NotifyCall> Calls();
    uint LastId();

private:
    std::mutex mutex_;
    std::vector<NotifyCall> calls_;
    uint nextId_ = 41;
};

// The server, owning the service's name on a connection of its own to the
// private bus (which must run). It answers on a thread of its own, since
// the layer waits for the answer on the UI thread.
class FakeNotificationService {
public:
    FakeNotificationService() = default;
    ~FakeNotificationService() { Stop(); }
    FakeNotificationService(const FakeNotificationService&) = delete;
    FakeNotificationService& operator=(const FakeNotificationService&) = delete;

    // False with the reason in *error.
    bool Start(std::string* error);
    // Gives up the name and the connection; nothing when not started.
    void Stop();

    // Null until started.
    FakeNotifications* Server() const { return server_; }

    // A signal of the server's (ActionInvoked, NotificationClosed), as it
    // sends them to whoever listens.
    bool SendSignal(const QString& name, const QVariantList& args);

private:
    FakeNotifications* server_ = nullptr;
    QThread* thread_ = nullptr;
};

}  // namespace testsupport
