// A small HTTP/1.1 server for the integration tests. It listens on
// 127.0.0.1 only, on a port the system picks, from construction to
// destruction; each endpoint is registered by path and answers as told:
// any status, headers and body, a redirect, a stall, a body cut short, a
// reply that trickles in. Every
// request is counted and recorded (method, path and query, headers) so a test
// can check what the client sent.
//
// One thread accepts; each connection gets a thread of its own, so a stalled
// endpoint never holds up another request. Every wait also watches a wake-up
// descriptor, so the destructor ends stalls at once instead of waiting them
// out. Each response closes its connection.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
    std::string method;
    std::string target;  // path and query, as sent
    HeaderList headers;
    // The first header of that name, compared without case; nullopt when absent.
    std::optional<std::string> Header(std::string_view name) const;
};

struct Reply {
    enum class Behaviour {
        Answer,             // status line, headers, body, close
        StallSilently,      // send nothing until the client gives up or the server stops
        StallAfterHeaders,  // send the status line and headers (announcing `body`), then hang
        CutBody,            // announce 1000 bytes more than `body`, send `body`, close
        Trickle,            // send everything, status line first, two bytes a second
        TrickleBody,        // send the status line and headers at once, then `body` two bytes a second
    };
    int status = 200;
    HeaderList headers;
    std::string body;
    Behaviour behaviour = Behaviour::Answer;
    // false: no Content-Length; the body ends when the connection closes.
    bool contentLength = true;

    Reply& Status(int s) { status = s; return *this; }
    Reply& Header(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
        return *this;
    }
    Reply& Body(std::string b) { body = std::move(b); return *this; }
    Reply& Behave(Behaviour b) { behaviour = b; return *this; }
};

Reply Redirect(int status, std::string location);

class HttpTestServer {
public:
    HttpTestServer();  // throws std::runtime_error when it cannot listen
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int Port() const { return port_; }
    std::string Url(std::string_view pathAndQuery) const;

    // `path` without the query. An unregistered path answers 404.
    void On(const std::string& path, Reply reply);

    int Hits(const std::string& path) const;
    std::vector<RecordedRequest> Requests(const std::string& path) const;
    // Waits until `path` has had `count` hits; the limit only guards against a hang.
    bool WaitForHits(const std::string& path, int count,
                     std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

private:
    void AcceptLoop();
    void Serve(int fd);

    int listenFd_ = -1;
    int wakeFd_ = -1;
    int port_ = 0;
    std::thread acceptor_;

    mutable std::mutex mutex_;
    mutable std::condition_variable hit_;
    std::map<std::string, Reply> endpoints_;
    std::map<std::string, std::vector<RecordedRequest>> requests_;
    std::vector<std::thread> connections_;
};

// A port on 127.0.0.1 that is bound but never listens, so a connection to it
// is refused, and no other program can take the port while the test runs.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace testsupport
