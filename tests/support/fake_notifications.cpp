/*
 * Runs a private dbus-daemon and puts a recording notification server on it. PrivateBus writes the
 * configuration and the session bus address once, then starts and stops the daemon as a child
 * process. FakeNotificationService needs that daemon running before its own Start, where it
 * registers a FakeNotifications object living on a second thread. Notify calls arrive on that
 * thread and tests read them from their own, so a mutex guards the list and the id counter.
 */
#include "tests/support/fake_notifications.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QVariantMap>

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace testsupport {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// Start, Stop and SendSignal all find the same connection through this name, so no connection
// object has to be stored.
const QString kConnectionName = QStringLiteral("fake-notification-server");

// Returns the first executable match, or an empty string. With PATH "/a:/b" it tries "/a/" plus
// the name, then start becomes 3 and it tries "/b/"; start is then 6, past the size of 5, and the
// loop ends.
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

}  // namespace

PrivateBus& PrivateBus::Get() {
    // Never deleted; the exit handler set in the constructor cleans up instead.
    static PrivateBus* bus = new PrivateBus;
    return *bus;
}

PrivateBus::PrivateBus() : program_(FindProgram("dbus-daemon")) {
    if (program_.empty()) return;
    char pattern[] = "/tmp/zandelle-bus-XXXXXX";
    // mkdtemp fills in the X's in place, so the pattern must be a writable array. On failure the
    // empty program_ makes Available() false.
    if (mkdtemp(pattern) == nullptr) {
        program_.clear();
        return;
    }
    dir_ = pattern;
    address_ = "unix:path=" + dir_ + "/bus";
    // The temporary stream closes at the end of this statement, so the file is complete before any
    // Start reads it.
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

bool PrivateBus::Start(std::string* error) {
    if (pid_ > 0) return true;
    int fds[2];
    if (pipe(fds) != 0) {
        *error = "no pipe for the daemon's address";
        return false;
    }
    std::string config = "--config-file=" + dir_ + "/bus.conf";
    std::vector<char*> argv = {program_.data(), config.data(), const_cast<char*>("--nofork"),
                               const_cast<char*>("--print-address=1"), nullptr};
    // Taken before the fork: if the parent dies before prctl takes effect, no death signal comes,
    // but getppid() no longer matches and the child exits.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // The daemon ends with the test, also with one that crashed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(1);
        // Descriptor 1 is the one --print-address=1 writes to, so the address lands in the pipe.
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // With the parent's copy of the write end open, the read below would never see end of file if
    // the daemon died early.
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
    // Empty when the child ended without printing, for instance when execv failed; Stop() then
    // reaps it and resets pid_.
    if (line.empty()) {
        Stop();
        *error = "dbus-daemon printed no address";
        return false;
    }
    return true;
}

void PrivateBus::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Waits until the daemon is gone, so the socket file is removed only after its last use and
    // the same address can serve the next Start.
    waitpid(pid_, &status, 0);
    pid_ = 0;
    std::error_code ignored;
    std::filesystem::remove(dir_ + "/bus", ignored);
}

void PrivateBus::Remove() {
    Stop();
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

// Returning false tells Qt the message was not handled. Only a Notify with exactly eight arguments
// is recorded and answered.
bool FakeNotifications::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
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
        // Read before beginStructure(), while the cursor still stands on the whole structure;
        // afterwards it would describe the first field only.
        call.imageSignature = image.currentSignature();
        image.beginStructure();
        // The fields must be extracted in the order they were marshalled.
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
    // Sent after the call is stored, so a client that has its answer can count on Calls()
    // containing it. The id is a uint because the variant's type decides the D-Bus type.
    connection.send(message.createReply(QVariant::fromValue(id)));
    return true;
}

std::vector<NotifyCall> FakeNotifications::Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

// The id given last: 41 after one call, 42 after two, and 40 before the first.
uint FakeNotifications::LastId() {
    std::lock_guard<std::mutex> lock(mutex_);
    return nextId_ - 1;
}

bool FakeNotificationService::Start(std::string* error) {
    // Makes a repeated Start a restart, and clears what a failed one left behind.
    Stop();
    QDBusConnection connection =
        QDBusConnection::connectToBus(QString::fromStdString(PrivateBus::Get().Address()), kConnectionName);
    if (!connection.isConnected()) {
        *error = "no connection to the private bus: " + connection.lastError().message().toStdString();
        QDBusConnection::disconnectFromBus(kConnectionName);
        return false;
    }
    thread_ = new QThread;
    thread_->start();
    server_ = new FakeNotifications;
    // Qt delivers the object's calls on the thread it lives in, so this comes before registration.
    server_->moveToThread(thread_);
    if (!connection.registerVirtualObject(kPath, server_)) {
        *error = "the server's object could not be registered";
        return false;
    }
    // Taken last, so whoever sees the name owned finds the object already in place.
    if (!connection.registerService(kService)) {
        *error = "the server could not take the name " + kService.toStdString();
        return false;
    }
    return true;
}

void FakeNotificationService::Stop() {
    if (server_ == nullptr) return;
    {
        // The inner scope drops this reference before the connection is disconnected by name.
        QDBusConnection connection(kConnectionName);
        connection.unregisterService(kService);
        connection.unregisterObject(kPath);
    }
    QDBusConnection::disconnectFromBus(kConnectionName);
    thread_->quit();
    // The thread must have ended before the server is deleted, since handleMessage runs on it.
    thread_->wait();
    delete server_;
    delete thread_;
    server_ = nullptr;
    thread_ = nullptr;
}

bool FakeNotificationService::SendSignal(const QString& name, const QVariantList& args) {
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, name);
    signal.setArguments(args);
    return QDBusConnection(kConnectionName).send(signal);
}

}  // namespace testsupport
