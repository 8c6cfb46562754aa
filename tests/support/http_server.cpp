/*
 * Serves canned HTTP replies over loopback sockets and records each request it could parse. The
 * accept loop hands every connection to a new thread, which reads one request head, copies the
 * reply registered for its path, records the request, and then sends the reply in the manner its
 * behaviour asks for. Endpoints, records and the thread list share one mutex, which is released
 * before anything is sent. Client sockets are non-blocking, so all waiting goes through poll
 * together with the wake-up descriptor, and shutdown relies on that.
 */
#include "tests/support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace testsupport {

namespace {

// Checked before each read, so a head may pass it by up to one buffer before it is refused.
constexpr std::size_t kMaxRequestHead = 64 * 1024;
constexpr std::size_t kCutShortBy = 1000;

// Folds ASCII letters only, which is enough for header names: 'C' (67) plus 32 is 'c' (99).
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? a[i] + 32 : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? b[i] + 32 : b[i];
        if (x != y) return false;
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// A status not listed still gets a well-formed line, as in "HTTP/1.1 418 Status".
const char* Reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Binds port 0, so the system picks a free one, and getsockname reads back which. The caller owns
// the returned descriptor; on failure it is closed here before the throw.
int BindLoopback(int* port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in a = Loopback(0);
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(fd);
        throw std::runtime_error("bind to 127.0.0.1 failed");
    }
    *port = ntohs(a.sin_port);
    return fd;
}

// Every wait of a connection ends on its event, on the server stopping, or
// (only when given one) on a time limit.
enum class Woke { Ready, Stopped, TimedOut, Failed };

// Ready also covers an error or hang-up on fd, because its revents are not examined; the caller's
// next send or recv finds out. A negative timeout waits without limit, and an interrupted poll
// starts over with the full timeout.
Woke WaitFor(int fd, short events, int wakeFd, int timeoutMs = -1) {
    pollfd p[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    for (;;) {
        int n = poll(p, 2, timeoutMs);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Woke::Failed;
        if (n == 0) return Woke::TimedOut;
        // Looked at first, so stopping wins even when fd has data too.
        if (p[1].revents) return Woke::Stopped;
        return Woke::Ready;
    }
}

bool SendAll(int fd, std::string_view data, int wakeFd) {
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a write to a departed client into an error; otherwise SIGPIPE could
        // end the test process. A partial send is normal, and the loop goes on with the rest.
        ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n > 0) {
            data.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (WaitFor(fd, POLLOUT, wakeFd) != Woke::Ready) return false;
        } else {
            return false;  // the client went away
        }
    }
    return true;
}

// Two bytes a second, as a server at the end of a bad line would; the server
// stopping ends it at once, a client that left at the next send.
bool Trickle(int fd, std::string_view data, int wakeFd) {
    while (!data.empty()) {
        std::string_view piece = data.substr(0, 2);
        if (!SendAll(fd, piece, wakeFd)) return false;
        data.remove_prefix(piece.size());
        pollfd wake = {wakeFd, POLLIN, 0};
        // Serves as the one-second pause: a timeout (0) means carry on, a readable wake-up
        // descriptor means stop. Five bytes go out as 2, 2 and 1 and take about three seconds, as
        // the pause also follows the last piece.
        const int n = poll(&wake, 1, 1000);
        if (n > 0 || (n < 0 && errno != EINTR)) return false;
    }
    return true;
}

// Reads until the client closes or the server stops, discarding what comes.
void WaitForClientToLeave(int fd, int wakeFd, int timeoutMs) {
    char buf[4096];
    for (;;) {
        // The limit applies to each wait, not to the whole call, so a client that keeps sending
        // starts it afresh.
        if (WaitFor(fd, POLLIN, wakeFd, timeoutMs) != Woke::Ready) return;
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
    }
}

// Returns nullopt when the client leaves early, the server stops, the head grows too large or the
// request line lacks its two spaces. A request body is not parsed.
std::optional<RecordedRequest> ReadRequest(int fd, int wakeFd) {
    std::string head;
    char buf[4096];
    std::size_t end;
    // Searches everything received so far, so a blank line split across two reads is still found.
    while ((end = head.find("\r\n\r\n")) == std::string::npos) {
        if (head.size() > kMaxRequestHead) return std::nullopt;
        if (WaitFor(fd, POLLIN, wakeFd) != Woke::Ready) return std::nullopt;
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n == 0) return std::nullopt;
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            return std::nullopt;
        }
        head.append(buf, static_cast<std::size_t>(n));
    }
    // Cuts off the blank line and whatever arrived behind it, leaving the last header without a
    // line end.
    head.resize(end);

    RecordedRequest r;
    std::size_t lineEnd = head.find("\r\n");
    std::string_view requestLine = std::string_view(head).substr(0, lineEnd);
    std::size_t sp1 = requestLine.find(' ');
    if (sp1 == std::string_view::npos) return std::nullopt;
    std::size_t sp2 = requestLine.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos) return std::nullopt;
    r.method = std::string(requestLine.substr(0, sp1));
    // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the six characters
    // from 4, "/a?x=1".
    r.target = std::string(requestLine.substr(sp1 + 1, sp2 - sp1 - 1));
    // Each round starts two characters after the previous line end. The last header finds no
    // further one, so it takes the rest of the head and ends the loop.
    while (lineEnd != std::string::npos) {
        std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        std::size_t length = lineEnd == std::string::npos ? std::string::npos : lineEnd - start;
        std::string_view line = std::string_view(head).substr(start, length);
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        r.headers.emplace_back(std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1))));
    }
    return r;
}

// Without a '?' find gives npos, and substr then returns the whole target.
std::string PathOf(const std::string& target) { return target.substr(0, target.find('?')); }

}  // namespace

std::optional<std::string> RecordedRequest::Header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (EqualNoCase(n, name)) return v;
    return std::nullopt;
}

Reply Redirect(int status, std::string location) {
    Reply r;
    r.status = status;
    r.headers.emplace_back("Location", std::move(location));
    return r;
}

HttpTestServer::HttpTestServer() {
    listenFd_ = BindLoopback(&port_);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // A constructor that throws gets no destructor call, so both descriptors are closed by hand
    // here.
    if (wakeFd_ < 0 || listen(listenFd_, 64) != 0) {
        close(listenFd_);
        if (wakeFd_ >= 0) close(wakeFd_);
        throw std::runtime_error("listen on 127.0.0.1 failed");
    }
    // Started last, when both descriptors it polls are ready.
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

HttpTestServer::~HttpTestServer() {
    // The eventfd stays readable once written, so every wait in every
    // connection thread sees it, however many there are.
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
    // Joined first, because only the acceptor adds to connections_; after that the list can be
    // walked without the lock.
    acceptor_.join();
    for (std::thread& t : connections_) t.join();
    close(listenFd_);
    close(wakeFd_);
}

std::string HttpTestServer::Url(std::string_view pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(pathAndQuery);
}

// Replaces an earlier reply for the path. Serve works on a copy, so a response already under way
// keeps the old one.
void HttpTestServer::On(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    endpoints_[path] = std::move(reply);
}

int HttpTestServer::Hits(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = requests_.find(path);
    return it == requests_.end() ? 0 : static_cast<int>(it->second.size());
}

std::vector<RecordedRequest> HttpTestServer::Requests(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = requests_.find(path);
    return it == requests_.end() ? std::vector<RecordedRequest>{} : it->second;
}

bool HttpTestServer::WaitForHits(const std::string& path, int count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // The condition is checked under the lock before waiting, so hits that came earlier count and
    // no notification is missed. The result is false if the limit passes first.
    return hit_.wait_for(lock, limit, [&] {
        auto it = requests_.find(path);
        return it != requests_.end() && static_cast<int>(it->second.size()) >= count;
    });
}

void HttpTestServer::AcceptLoop() {
    for (;;) {
        if (WaitFor(listenFd_, POLLIN, wakeFd_) != Woke::Ready) return;
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        // The thread owns fd and closes it whichever way Serve returns.
        connections_.emplace_back([this, fd] {
            Serve(fd);
            close(fd);
        });
    }
}

void HttpTestServer::Serve(int fd) {
    std::optional<RecordedRequest> request = ReadRequest(fd, wakeFd_);
    if (!request) return;
    std::string path = PathOf(request->target);
    Reply reply;
    {
        std::lock_guard lock(mutex_);
        auto it = endpoints_.find(path);
        if (it != endpoints_.end()) {
            reply = it->second;
        } else {
            reply.status = 404;
            reply.body = "no such endpoint";
        }
        // Unregistered paths are recorded as well, so Hits() counts requests that got a 404.
        requests_[path].push_back(*std::move(request));
    }
    // Comes before any byte of the reply, so a test can wait for a hit on an endpoint that stalls.
    hit_.notify_all();

    if (reply.behaviour == Reply::Behaviour::StallSilently) {
        WaitForClientToLeave(fd, wakeFd_, -1);
        return;
    }

    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + "\r\n";
    bool ownLength = false;
    for (const auto& [name, value] : reply.headers) {
        head += name + ": " + value + "\r\n";
        // A Content-Length among the reply's own headers wins, and no second one is added below.
        ownLength = ownLength || EqualNoCase(name, "Content-Length");
    }
    // With CutBody a 200-byte body is announced as 1200, so the client sees the connection end
    // 1000 bytes early.
    std::size_t announced = reply.body.size() + (reply.behaviour == Reply::Behaviour::CutBody ? kCutShortBy : 0);
    if (reply.contentLength && !ownLength) head += "Content-Length: " + std::to_string(announced) + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (reply.behaviour == Reply::Behaviour::Trickle) {
        if (!Trickle(fd, head + reply.body, wakeFd_)) return;
        // Ends the sending side only: the client sees the end of the reply while its own bytes can
        // still be read.
        shutdown(fd, SHUT_WR);
        WaitForClientToLeave(fd, wakeFd_, 2000);
        return;
    }
    if (!SendAll(fd, head, wakeFd_)) return;
    if (reply.behaviour == Reply::Behaviour::TrickleBody) {
        if (!Trickle(fd, reply.body, wakeFd_)) return;
        shutdown(fd, SHUT_WR);
        WaitForClientToLeave(fd, wakeFd_, 2000);
        return;
    }

    if (reply.behaviour == Reply::Behaviour::StallAfterHeaders) {
        WaitForClientToLeave(fd, wakeFd_, -1);
        return;
    }
    // Answer and CutBody both end here; they differ only in the length announced.
    if (!SendAll(fd, reply.body, wakeFd_)) return;
    // Closing with the client's bytes unread would reset the connection and
    // could drop the tail of the body; let the client read it and leave first.
    shutdown(fd, SHUT_WR);
    WaitForClientToLeave(fd, wakeFd_, 2000);
}

// Holding the descriptor for the object's lifetime keeps the port reserved; listen is never called
// on it.
RefusingPort::RefusingPort() { fd_ = BindLoopback(&port_); }

RefusingPort::~RefusingPort() { close(fd_); }

}  // namespace testsupport
