#include "platform/notifications.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QImage>
#include <QStringList>
#include <QVariantMap>

#include <mutex>
#include <optional>
#include <utility>

#include "platform/notifications_internal.h"
#include "platform/qt_bridge.h"
#include "platform/ui_thread.h"

namespace {

// The "image-data" hint as the notification protocol spells it: (iiibiiay).
struct NotificationImage {
    int width = 0;
    int height = 0;
    int rowstride = 0;
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray data;
};

}  // namespace

Q_DECLARE_METATYPE(NotificationImage)

QDBusArgument& operator<<(QDBusArgument& arg, const NotificationImage& image) {
    arg.beginStructure();
    arg << image.width << image.height << image.rowstride << image.hasAlpha << image.bitsPerSample
        << image.channels << image.data;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, NotificationImage& image) {
    arg.beginStructure();
    arg >> image.width >> image.height >> image.rowstride >> image.hasAlpha >> image.bitsPerSample >>
        image.channels >> image.data;
    arg.endStructure();
    return arg;
}

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The layer's own connection to the session bus, so one that failed or was
// lost can be dropped and opened afresh by a later call.
const QString kConnectionName = QStringLiteral("zandelle-notifications");
constexpr int kCallTimeoutMs = 2000;
constexpr int kLargestSide = 256;

std::mutex gSinkMutex;
std::function<void(const DESKTOP_NOTIFICATION&)> gSink;

// UI thread only, like everything below.
NotificationSignals* gSignals = nullptr;
bool gSubscribed = false;  // the signals of the open connection reach gSignals

std::optional<NotificationImage> ImageHint(const std::string& bytes) {
    if (bytes.empty()) return std::nullopt;
    QImage image = DecodeImage(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (image.isNull()) return std::nullopt;
    if (image.width() > kLargestSide || image.height() > kLargestSide) {
        const QSize size = image.size().scaled(kLargestSide, kLargestSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    image = image.convertToFormat(QImage::Format_RGBA8888);
    NotificationImage hint;
    hint.width = image.width();
    hint.height = image.height();
    hint.rowstride = static_cast<int>(image.bytesPerLine());
    hint.data = QByteArray(reinterpret_cast<const char*>(image.constBits()), static_cast<int>(image.sizeInBytes()));
    return hint;
}

void DropConnection() {
    QDBusConnection::disconnectFromBus(kConnectionName);
    gSubscribed = false;
}

// The session bus, connected, with the server's signals subscribed; or a
// disconnected one when there is no bus. A connection that failed or was
// lost is dropped and opened afresh here.
QDBusConnection Bus() {
    {
        QDBusConnection open(kConnectionName);
        if (open.isConnected()) {
            if (!gSubscribed) {
                // Matched by the service's name: whoever owns it, now or later.
                open.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), gSignals,
                             SLOT(ActionInvoked(uint, QString)));
                open.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), gSignals,
                             SLOT(NotificationClosed(uint, uint)));
                gSubscribed = true;
            }
            return open;
        }
    }
    DropConnection();
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName);
    return bus.isConnected() ? Bus() : bus;
}

bool NotifyOnUiThread(const DESKTOP_NOTIFICATION& n, const std::optional<NotificationImage>& image,
                      std::function<void()> onActivated) {
    static const bool registered = [] {
        qDBusRegisterMetaType<NotificationImage>();
        return true;
    }();
    (void)registered;
    if (gSignals == nullptr) gSignals = new NotificationSignals;
    QDBusConnection bus = Bus();
    if (!bus.isConnected()) return false;

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    if (image) hints.insert(QStringLiteral("image-data"), QVariant::fromValue(*image));
    call << QStringLiteral("Zandelle Docklet") << uint(0) << QString() << QString::fromStdU16String(n.summary)
         << QString::fromStdU16String(n.body) << QStringList{QStringLiteral("default"), QStringLiteral("Open")}
         << hints << int(-1);
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    // No server, none that answered in time, or a bus that went away (opened
    // afresh by the next call).
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    const uint id = reply.arguments().front().toUInt();
    if (onActivated) gSignals->activations[id] = std::move(onActivated);
    return true;
}

}  // namespace

void NotificationSignals::ActionInvoked(uint id, const QString& actionKey) {
    if (actionKey != QStringLiteral("default")) return;
    auto it = activations.find(id);
    if (it == activations.end()) return;
    // A copy: the callback may show another notification or be closed meanwhile.
    std::function<void()> fn = it->second;
    fn();
}

void NotificationSignals::NotificationClosed(uint id, uint) { activations.erase(id); }

bool ShowDesktopNotification(const DESKTOP_NOTIFICATION& n, std::function<void()> onActivated) {
    std::function<void(const DESKTOP_NOTIFICATION&)> sink;
    {
        std::lock_guard<std::mutex> lock(gSinkMutex);
        sink = gSink;
    }
    if (sink) {
        sink(n);
        return false;
    }
    if (QCoreApplication::instance() == nullptr) return false;
    // Decoded here, off the UI thread when the caller is a worker.
    const std::optional<NotificationImage> image = ImageHint(n.imageBytes);
    bool shown = false;
    if (!RunOnUiThread([&] {
            if (!IsUiThread()) return;  // no UI thread yet: the bus is used only there
            shown = NotifyOnUiThread(n, image, std::move(onActivated));
        }))
        return false;
    return shown;
}

void SetDesktopNotificationSink(std::function<void(const DESKTOP_NOTIFICATION&)> sink) {
    std::lock_guard<std::mutex> lock(gSinkMutex);
    gSink = std::move(sink);
}

}  // namespace platform
