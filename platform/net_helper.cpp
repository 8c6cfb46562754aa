// zandelle-net: the layer's HTTP transfers, in a process of their own.
//
// libcurl and what it brings (its TLS, Kerberos and LDAP libraries, a fifth
// of everything a dock would otherwise map and bind at start and keep
// resident all day) live here, not in the dock. The layer starts this
// helper at the first transfer and hands it requests over a socket
// (platform/http_wire.h); it answers one at a time, keeps its connections
// for the next, and ends once it has had nothing to do for a while or the
// layer is gone.
//
// libcurl does the protocol work; what lives here is the policy every
// transfer shares (which schemes, how many redirects, how long a stall may
// last, how big a body may grow) and the translation of libcurl's result into
// the result code and stage the docklet reports. The stage cannot be read off
// libcurl's code alone (a time-out or a receive error can happen anywhere), so
// the callbacks follow the transfer's progress in Transfer::phase and tell
// the layer each change.
#include <curl/curl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http.h"
#include "platform/http_wire.h"

namespace platform {
namespace {

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? a + 32 : a) == (b >= 'A' && b <= 'Z' ? b + 32 : b);
           });
}

// The response's status, type and address as libcurl knows them now.
void ReadInfo(CURL* h, HttpResponse* r) {
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r->status);
    char* contentType = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType)
        r->contentType = contentType;
    char* effective = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) r->effectiveUrl = effective;
}

struct Transfer {
    const HttpRequest& request;
    HttpResponse& response;
    // Where a failure now would have happened. Connect until the request is
    // about to be sent, Headers until the blank line that ends the final
    // response's headers, then Body.
    HttpStage phase = HttpStage::Connect;
    long currentStatus = 0;
    bool currentHasLocation = false;
    std::size_t received = 0;
    bool sawHttps = false;
    bool downgradeRefused = false;
    // A redirect was taken: an address libcurl refuses from now on came
    // from a server's answer, not from the request.
    bool redirected = false;
    CURL* curl = nullptr;
    bool headersSent = false;
    // The layer is gone or has given up on this transfer.
    bool channelLost = false;
    // Body bytes not yet sent: gathered into pieces of up to kBodyPiece, so
    // a large body crosses to the layer in a few hundred frames rather than
    // one per network read, and sent whenever libcurl would wait.
    std::string pending;
};

constexpr std::size_t kBodyPiece = 256u << 10;

bool FlushBody(Transfer* t) {
    if (!t->pending.empty() && !t->channelLost &&
        !wire::SendFrame(wire::kChannelFd, wire::Kind::Body, t->pending))
        t->channelLost = true;
    t->pending.clear();
    return !t->channelLost;
}

// The layer follows the stage, so a transfer it stops knows where it was.
void SetPhase(Transfer* t, HttpStage stage) {
    if (t->phase == stage) return;
    t->phase = stage;
    FlushBody(t);
    const char byte = static_cast<char>(stage);
    if (!t->channelLost && !wire::SendFrame(wire::kChannelFd, wire::Kind::Stage, std::string_view(&byte, 1)))
        t->channelLost = true;
}

// Before each request, the first and every redirected one, once libcurl has
// the connection. The redirect protocols stop an https address from leading
// to http, but they are set once for the whole transfer, so a chain that
// goes http -> https -> http would get through them; this catches it before
// the request goes out in the clear.
int OnPrerequest(void* user, char*, char*, int, int) {
    auto* t = static_cast<Transfer*>(user);
    SetPhase(t, HttpStage::Headers);
    char* url = nullptr;
    curl_easy_getinfo(t->curl, CURLINFO_EFFECTIVE_URL, &url);
    bool https = url && StartsWithNoCase(url, "https:");
    if (https) t->sawHttps = true;
    if (!https && t->sawHttps) {
        t->downgradeRefused = true;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

// The value of a header line "Name: value" when the line has that name,
// without the blanks around it and the line's end.
std::optional<std::string> HeaderValue(std::string_view line, std::string_view nameAndColon) {
    if (!StartsWithNoCase(line, nameAndColon)) return std::nullopt;
    std::string_view v = line.substr(nameAndColon.size());
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r' || v.back() == '\n'))
        v.remove_suffix(1);
    return std::string(v);
}

// One call per header line, for every response on the way: the status line
// starts a response, the blank line ends its headers. The validators and
// Retry-After are kept from the response whose headers came last, so a
// redirect's or an interim response's never outlive it. That blank line means
// the final response's headers are complete unless the response was interim
// (1xx) or a redirect libcurl goes on to follow.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    if (StartsWithNoCase(line, "HTTP/")) {
        t->currentStatus = 0;
        std::size_t sp = line.find(' ');
        if (sp != std::string_view::npos)
            std::from_chars(line.data() + sp + 1, line.data() + line.size(), t->currentStatus);
        t->currentHasLocation = false;
        SetPhase(t, HttpStage::Headers);
        t->response.etag.clear();
        t->response.lastModified.clear();
        t->response.retryAfter.clear();
    } else if (StartsWithNoCase(line, "Location:")) {
        t->currentHasLocation = true;
    } else if (auto etag = HeaderValue(line, "ETag:")) {
        t->response.etag = *std::move(etag);
    } else if (auto modified = HeaderValue(line, "Last-Modified:")) {
        t->response.lastModified = *std::move(modified);
    } else if (auto retry = HeaderValue(line, "Retry-After:")) {
        t->response.retryAfter = *std::move(retry);
    } else if (line == "\r\n" || line == "\n") {
        bool interim = t->currentStatus / 100 == 1;
        // libcurl follows a 3xx that names a Location, except 304, which is
        // an answer in its own right.
        bool followed = t->currentStatus / 100 == 3 && t->currentStatus != 304 && t->currentHasLocation;
        if (followed) {
            SetPhase(t, HttpStage::Connect);
            t->redirected = true;
        } else if (!interim) {
            SetPhase(t, HttpStage::Body);
        }
    }
    return size * count;
}

// The limit is counted here because CURLOPT_MAXFILESIZE only acts on a
// Content-Length announced in advance: a chunked or close-delimited body
// would otherwise grow without bound.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    SetPhase(t, HttpStage::Body);
    if (n > t->request.maxBody - std::min(t->received, t->request.maxBody)) {
        t->response.tooLarge = true;
        return 0;
    }
    t->received += n;
    if (!t->headersSent) {
        // What a layer that stops reading here (its sink said no) still
        // reports of the response.
        HttpResponse headers = t->response;
        ReadInfo(t->curl, &headers);
        t->headersSent = true;
        if (!t->channelLost && !wire::SendAll(wire::kChannelFd, wire::EncodeResponse(wire::Kind::Headers, headers)))
            t->channelLost = true;
    }
    if (t->channelLost) return 0;
    t->pending.append(data, n);
    if (t->pending.size() >= kBodyPiece && !FlushBody(t)) return 0;
    return n;
}

// Only an absolute http or https address with a host is worth a connection.
// libcurl would guess "http://" for an address without a scheme; we refuse it
// rather than guess what a mistyped address meant.
std::optional<std::string> SchemeOf(const std::string& url) {
    // libcurl reads "http:///path" as the host "path" and would look that
    // up: an address whose authority is empty has no host.
    const std::size_t authority = url.find("://");
    if (authority == std::string::npos || authority + 3 >= url.size() || url[authority + 3] == '/' ||
        url[authority + 3] == '\\')
        return std::nullopt;
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
    char* scheme = nullptr;
    char* host = nullptr;
    std::optional<std::string> result;
    if (curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && *host != '\0') {
        std::string s = scheme;
        if (s == "http" || s == "https") result = s;
    }
    curl_free(scheme);
    curl_free(host);
    return result;
}

void Fail(HttpResponse& r, HRESULT hr, HttpStage stage) {
    r.hr = hr;
    r.failedAt = stage;
}

void Classify(CURLcode code, const Transfer& t, HttpResponse& r) {
    switch (code) {
    case CURLE_OK:
        return;
    case CURLE_ABORTED_BY_CALLBACK:
        if (t.downgradeRefused)
            Fail(r, E_FAIL, HttpStage::Headers);
        else
            Fail(r, E_ABORT, t.phase);
        return;
    case CURLE_UNSUPPORTED_PROTOCOL:  // also a redirect to another scheme
    case CURLE_URL_MALFORMAT:
        // The request's own address was checked before the transfer began,
        // so after a redirect it is the answer that cannot be followed.
        Fail(r, E_FAIL, t.redirected ? HttpStage::Headers : HttpStage::Address);
        return;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        Fail(r, INET_E_RESOURCE_NOT_FOUND, HttpStage::Connect);
        return;
    case CURLE_COULDNT_CONNECT:
        Fail(r, INET_E_CANNOT_CONNECT, HttpStage::Connect);
        return;
    case CURLE_OPERATION_TIMEDOUT:
        Fail(r, INET_E_CONNECTION_TIMEOUT, t.phase);
        return;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SEND_ERROR:
        Fail(r, E_FAIL, HttpStage::Connect);
        return;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_TOO_MANY_REDIRECTS:
        Fail(r, E_FAIL, HttpStage::Headers);
        return;
    case CURLE_WRITE_ERROR:        // over the limit, or the sink said no
    case CURLE_FILESIZE_EXCEEDED:  // over the limit by Content-Length
        r.tooLarge = r.tooLarge || code == CURLE_FILESIZE_EXCEEDED;
        [[fallthrough]];
    case CURLE_PARTIAL_FILE:       // the body ended before its length
        Fail(r, E_FAIL, HttpStage::Body);
        return;
    case CURLE_OUT_OF_MEMORY:
    case CURLE_FAILED_INIT:
        Fail(r, E_FAIL, HttpStage::Setup);
        return;
    default:  // CURLE_RECV_ERROR and the rest: wherever the transfer was
        Fail(r, E_FAIL, t.phase);
        return;
    }
}

struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

bool Append(Slist& list, const std::string& line) {
    curl_slist* next = curl_slist_append(list.get(), line.c_str());
    if (!next) return false;
    list.release();
    list.reset(next);
    return true;
}


// One multi handle and one easy handle for the helper's life: connections
// and what libcurl has learnt of their hosts stay for the next request.
struct Curl {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
};

HttpResponse Perform(Curl& c, const HttpRequest& request) {
    HttpResponse response;

    std::optional<std::string> scheme = SchemeOf(request.url);
    if (!scheme) {
        Fail(response, E_FAIL, HttpStage::Address);
        return response;
    }
    if (!c.multi || !c.easy) {
        Fail(response, E_FAIL, HttpStage::Setup);
        return response;
    }
    CURL* h = c.easy;
    curl_easy_reset(h);

    Slist headers;
    bool listOk = true;
    for (const auto& [name, value] : request.headers)
        listOk = listOk && Append(headers, value.empty() ? name + ";" : name + ": " + value);
    if (request.noCache)
        listOk = listOk && Append(headers, "Cache-Control: no-cache") && Append(headers, "Pragma: no-cache");

    Transfer transfer{request, response};
    transfer.curl = h;
    transfer.pending.reserve(kBodyPiece + CURL_MAX_WRITE_SIZE);
    CURLcode setup = CURLE_OK;
    auto check = [&](CURLcode code) {
        if (setup == CURLE_OK) setup = code;
    };
    check(curl_easy_setopt(h, CURLOPT_URL, request.url.c_str()));
    // Signals would reach whichever thread libcurl's resolver time-out fires in.
    check(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
    check(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https"));
    check(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, *scheme == "https" ? "https" : "http,https"));
    check(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L));
    check(curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L));
    check(curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L));
    check(curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L));
    check(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 60L));
    check(curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L));
    check(curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, std::max(1L, request.lowSpeedTimeSeconds)));
    if (request.timeoutMs > 0) check(curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, request.timeoutMs));
    if (request.maxBody <= static_cast<std::size_t>(std::numeric_limits<curl_off_t>::max()))
        check(curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBody)));
    check(curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()));
    if (!request.userAgent.empty()) check(curl_easy_setopt(h, CURLOPT_USERAGENT, request.userAgent.c_str()));
    check(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody));
    check(curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer));
    check(curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader));
    check(curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer));
    check(curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, OnPrerequest));
    check(curl_easy_setopt(h, CURLOPT_PREREQDATA, &transfer));
    if (setup != CURLE_OK || !listOk || curl_multi_add_handle(c.multi, h) != CURLM_OK) {
        Fail(response, E_FAIL, HttpStage::Setup);
        return response;
    }

    // During a transfer the layer says only Stop; an end of the channel
    // means the dock is gone.
    CURLcode code = CURLE_OK;
    bool stopped = false;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(c.multi, &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int queued = 0;
            while (CURLMsg* m = curl_multi_info_read(c.multi, &queued))
                if (m->msg == CURLMSG_DONE && m->easy_handle == h) code = m->data.result;
            FlushBody(&transfer);
            break;
        }
        // What has come is passed on before the wait for more.
        FlushBody(&transfer);
        curl_waitfd channel{wire::kChannelFd, CURL_WAIT_POLLIN, 0};
        if (curl_multi_poll(c.multi, &channel, 1, 1000, nullptr) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        if (channel.revents != 0) {
            wire::Kind kind{};
            std::string payload;
            if (!wire::ReadFrame(wire::kChannelFd, &kind, &payload) || kind != wire::Kind::Stop)
                transfer.channelLost = true;
            stopped = true;
            break;
        }
    }
    curl_multi_remove_handle(c.multi, h);
    if (transfer.channelLost) _exit(0);

    if (stopped) {
        ReadInfo(h, &response);
        Fail(response, E_ABORT, transfer.phase);
        return response;
    }
    ReadInfo(h, &response);
    Classify(code, transfer, response);
    return response;
}

}  // namespace
}  // namespace platform

int main() {
    using namespace platform;
    // A write to a layer that has gone is an error to see, not a signal.
    signal(SIGPIPE, SIG_IGN);
    // The layer waits for this first process, which ends at once; the helper
    // goes on as its child, which nobody has to wait for when it ends.
    const pid_t child = fork();
    if (child != 0) _exit(child > 0 ? 0 : 1);

    curl_global_init(CURL_GLOBAL_DEFAULT);
    Curl c{curl_multi_init(), curl_easy_init()};
    for (;;) {
        pollfd channel{wire::kChannelFd, POLLIN, 0};
        const int ready = poll(&channel, 1, wire::kHelperIdleSeconds * 1000);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;  // idle long enough, or the channel is broken
        wire::Kind kind{};
        std::string payload;
        HttpRequest request;
        if (!wire::ReadFrame(wire::kChannelFd, &kind, &payload)) break;
        // A stop that crossed its transfer's end on the way.
        if (kind == wire::Kind::Stop) continue;
        if (kind != wire::Kind::Request || !wire::DecodeRequest(payload, &request)) break;
        const HttpResponse response = Perform(c, request);
        if (!wire::SendAll(wire::kChannelFd, wire::EncodeResponse(wire::Kind::End, response))) break;
    }
    if (c.easy) curl_easy_cleanup(c.easy);
    if (c.multi) curl_multi_cleanup(c.multi);
    curl_global_cleanup();
    return 0;
}
