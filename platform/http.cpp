// HTTP GET, and the decoding of a feed's bytes to text.
//
// The transfers themselves run in a helper process, zandelle-net
// (net_helper.cpp, over libcurl), so the dock never maps libcurl and its TLS
// libraries; here a transfer hands its request to an idle helper or starts
// one, passes the body on as it comes and stops the helper when the
// transfer is stopped.
#include "platform/http.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <charconv>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <tuple>

#include "platform/http_wire.h"
#include "platform/text.h"

extern char** environ;

namespace platform {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// ---- decoding ----

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    std::u16string out;
    out.reserve(bytes.size() / 2 + 1);
    auto unit = [&](std::size_t i) -> char16_t {
        auto b0 = static_cast<unsigned char>(bytes[i]);
        auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
    };
    std::size_t n = bytes.size() / 2;
    for (std::size_t k = 0; k < n; ++k) {
        char16_t u = unit(2 * k);
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < n) {
            char16_t v = unit(2 * k + 2);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                out += u;
                out += v;
                ++k;
                continue;
            }
        }
        out += (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : u;
    }
    if (bytes.size() % 2) out += kReplacement;
    return out;
}

// Our own rather than iconv's: iconv stops at a unit that is no character
// (past U+10FFFF, or a surrogate), and skipping a byte there would put every
// unit after it out of step. Here a bad unit is one U+FFFD and the text goes
// on at the next.
std::u16string DecodeUtf32(std::string_view bytes, bool bigEndian) {
    std::u16string out;
    out.reserve(bytes.size() / 4 + 1);
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
        std::uint32_t b[4];
        for (int k = 0; k < 4; ++k) b[k] = static_cast<unsigned char>(bytes[i + k]);
        const std::uint32_t c = bigEndian ? (b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]
                                          : (b[3] << 24) | (b[2] << 16) | (b[1] << 8) | b[0];
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += kReplacement;
        } else if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    if (bytes.size() % 4) out += kReplacement;
    return out;
}

// Without a byte-order mark the layout shows in the bytes: text that starts
// with ASCII has its zero byte second (UTF-16) or its zero bytes last
// (UTF-32) in little-endian order.
bool LooksBigEndian(std::string_view bytes) { return !(bytes.size() >= 2 && bytes[0] != 0 && bytes[1] == 0); }
bool LooksBigEndian32(std::string_view bytes) {
    return !(bytes.size() >= 4 && bytes[0] != 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0);
}

// A charset name is passed to iconv_open only when it looks like one, so a
// server cannot steer the converter with arguments like "//TRANSLIT" or paths.
bool PlausibleCharsetName(std::string_view name) {
    if (name.empty() || name.size() > 40) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_' || c == '.' || c == ':' || c == '+';
    });
}

// nullopt: iconv does not know the name.
std::optional<std::u16string> DecodeWithIconv(std::string_view bytes, const std::string& charset) {
    iconv_t cd = iconv_open("UTF-16LE", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::u16string out;
    char buffer[4096];
    auto flush = [&](const char* end) {
        for (const char* p = buffer; p + 1 < end; p += 2)
            out += static_cast<char16_t>(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8));
    };
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* o = buffer;
        std::size_t oLeft = sizeof buffer;
        std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        flush(o);
        if (r != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) continue;
        out += kReplacement;
        if (errno != EILSEQ) break;  // EINVAL: the text ends inside a character
        // Skip one byte and start afresh: the next byte may begin a good
        // character, and a stateful converter must not carry the bad one's state.
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* o = buffer;
    std::size_t oLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &o, &oLeft);  // a stateful encoding's closing shift
    flush(o);
    iconv_close(cd);
    return out;
}

bool IsUtf8Name(const std::string& n) { return n == "utf-8" || n == "utf8"; }
bool IsUtf16Name(const std::string& n) { return n == "utf-16" || n == "utf16" || n == "ucs-2"; }
bool IsUtf32Name(const std::string& n) { return n == "utf-32" || n == "utf32" || n == "ucs-4"; }

std::u16string DecodeAs(std::string_view bytes, const std::string& charset) {
    std::string name = Lower(charset);
    if (IsUtf8Name(name)) return Utf8ToUtf16(bytes);
    if (name == "utf-16le") return DecodeUtf16(bytes, false);
    if (name == "utf-16be") return DecodeUtf16(bytes, true);
    if (IsUtf16Name(name)) return DecodeUtf16(bytes, LooksBigEndian(bytes));
    if (name == "utf-32le") return DecodeUtf32(bytes, false);
    if (name == "utf-32be") return DecodeUtf32(bytes, true);
    if (IsUtf32Name(name)) return DecodeUtf32(bytes, LooksBigEndian32(bytes));
    if (PlausibleCharsetName(name))
        if (auto text = DecodeWithIconv(bytes, name)) return *std::move(text);
    return Utf8ToUtf16(bytes);  // a name nobody knows: the likeliest truth is UTF-8
}

std::string CharsetOfContentType(std::string_view contentType) {
    std::size_t semi = contentType.find(';');
    while (semi != std::string_view::npos) {
        contentType.remove_prefix(semi + 1);
        semi = contentType.find(';');
        std::string_view param = Trim(contentType.substr(0, semi));
        std::size_t eq = param.find('=');
        if (eq == std::string_view::npos || Lower(Trim(param.substr(0, eq))) != "charset") continue;
        std::string_view value = Trim(param.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return {};
}

enum class Layout { Bytes, Utf16Le, Utf16Be, Utf32Le, Utf32Be };

// The layout of text without a byte-order mark, from its first four bytes,
// as the XML rules for guessing an encoding read them: an XML document
// begins with '<' ("<?xml" when it declares itself), and in UTF-16 or UTF-32
// that ASCII character comes with zero bytes no 8-bit text has at its start:
//   00 00 00 3C  UTF-32BE          3C 00 00 00  UTF-32LE
//   00 3C 00 3F  UTF-16BE          3C 00 3F 00  UTF-16LE
// We also take white space for the '<' (generated feeds often start with a
// line break, though XML allows nothing before the declaration), and in
// UTF-16 any ASCII character after the '<', since a feed without a
// declaration starts "<rss" or "<feed". UTF-32 in the unusual octet orders
// 2143 and 3412 (00 00 3C 00, 00 3C 00 00) is refused: no converter we use
// reads it and no feed is written in it; such bytes fall to the rules below
// like any others.
Layout LayoutOfFirstBytes(std::string_view b) {
    if (b.size() < 4) return Layout::Bytes;
    auto starts = [](char c) { return c == '<' || IsXmlSpace(c); };
    auto ascii = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x01 && u <= 0x7F;
    };
    if (b[0] == 0 && b[1] == 0 && b[2] == 0 && starts(b[3])) return Layout::Utf32Be;
    if (starts(b[0]) && b[1] == 0 && b[2] == 0 && b[3] == 0) return Layout::Utf32Le;
    if (b[0] == 0 && starts(b[1]) && b[2] == 0 && ascii(b[3])) return Layout::Utf16Be;
    if (starts(b[0]) && b[1] == 0 && ascii(b[2]) && b[3] == 0) return Layout::Utf16Le;
    return Layout::Bytes;
}

// The encoding an XML declaration in 8-bit text names (empty: none named),
// or nullopt when the text has no declaration. Only the first few hundred
// bytes are looked at: a declaration is short.
std::optional<std::string> FindXmlDeclaration(std::string_view bytes) {
    constexpr std::size_t kLimit = 512;
    // Generated feeds often carry a stray line break before the declaration.
    std::size_t start = bytes.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return std::nullopt;
    std::string ascii(bytes.substr(start, kLimit));
    if (ascii.size() < 6 || ascii.compare(0, 5, "<?xml") != 0 || !IsXmlSpace(ascii[5])) return std::nullopt;
    std::size_t end = ascii.find("?>");
    if (end == std::string::npos) return std::nullopt;
    std::string_view body(ascii.data(), end);
    for (std::size_t at = body.find("encoding"); at != std::string_view::npos; at = body.find("encoding", at + 1)) {
        if (!IsXmlSpace(body[at - 1])) continue;
        std::size_t p = at + 8;
        while (p < body.size() && IsXmlSpace(body[p])) ++p;
        if (p >= body.size() || body[p] != '=') continue;
        ++p;
        while (p < body.size() && IsXmlSpace(body[p])) ++p;
        if (p >= body.size() || (body[p] != '"' && body[p] != '\'')) continue;
        std::size_t close = body.find(body[p], p + 1);
        if (close == std::string_view::npos) continue;
        return std::string(body.substr(p + 1, close - p - 1));
    }
    return std::string();
}

}  // namespace

namespace {

// ---- the transfer, in the helper ----

std::atomic<long> gTimeoutOverride{0};

// Where the helper program is: beside this library, never found on a
// search path.
std::string HelperPath() {
    static const std::string path = [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&HttpGet), &info) == 0 || info.dli_fname == nullptr) return std::string();
        std::string library = info.dli_fname;
        const std::size_t slash = library.rfind('/');
        return (slash == std::string::npos ? std::string(".") : library.substr(0, slash)) + "/zandelle-net";
    }();
    return path;
}

// A helper's end of the channel, its own process once started.
struct Helper {
    int fd = -1;
    std::chrono::steady_clock::time_point idleSince;
};

// The first process of each helper started: it hands on to a child of its
// own as soon as it runs and ends, and is waited for here once it has
// (never before the request goes out: its start is the helper's, libcurl's
// libraries loaded and bound, which a transfer stopped meanwhile must not
// wait for).
std::mutex gStartersMutex;
std::vector<pid_t> gStarters;

void ReapStarters() {
    std::lock_guard<std::mutex> lock(gStartersMutex);
    std::erase_if(gStarters, [](pid_t pid) {
        int status = 0;
        pid_t r;
        while ((r = ::waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
        }
        return r != 0;  // ended and waited for, or not ours to wait for
    });
}

// Helpers that finished their last transfer and wait for the next; a
// transfer takes one or starts one, so transfers on many threads run side
// by side.
std::mutex gIdleMutex;
std::vector<Helper> gIdle;
constexpr std::size_t kMaxIdleHelpers = 4;

std::optional<Helper> StartHelper() {
    const std::string program = HelperPath();
    if (program.empty()) return std::nullopt;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return std::nullopt;
    // Room for a few of the helper's body pieces on the way, so it seldom
    // waits for the layer to read.
    const int room = 1 << 20;
    ::setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    ::setsockopt(pair[0], SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its standard streams go nowhere: a helper that outlives a transfer
    // must not hold the dock's output open for whoever reads it.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pair[1], wire::kChannelFd);
    posix_spawn_file_actions_addclosefrom_np(&actions, wire::kChannelFd + 1);
    char* argv[] = {const_cast<char*>("zandelle-net"), nullptr};
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pair[1]);
    if (!started) {
        ::close(pair[0]);
        return std::nullopt;
    }
    {
        std::lock_guard<std::mutex> lock(gStartersMutex);
        gStarters.push_back(pid);
    }
    return Helper{pair[0], {}};
}

// An idle helper still worth a request: not idle so long that it may be
// ending, and with nothing to read (an end of stream: it has ended).
std::optional<Helper> TakeIdleHelper() {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(gIdleMutex);
    while (!gIdle.empty()) {
        Helper h = gIdle.back();
        gIdle.pop_back();
        pollfd p{h.fd, POLLIN, 0};
        if (now - h.idleSince < std::chrono::seconds(wire::kReuseIdleSeconds) && ::poll(&p, 1, 0) == 0) return h;
        ::close(h.fd);
    }
    return std::nullopt;
}

void ReturnHelper(Helper h) {
    h.idleSince = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(gIdleMutex);
    if (gIdle.size() < kMaxIdleHelpers) {
        gIdle.push_back(h);
        return;
    }
    ::close(h.fd);
}

// The transfers that can be stopped, by their cancel flag, each with an
// event that wakes its wait at once instead of at its next look at the flag.
std::mutex gWakersMutex;
std::multimap<const std::atomic<bool>*, int> gWakers;

class Waker {
public:
    explicit Waker(const std::atomic<bool>* cancel) : cancel_(cancel) {
        if (!cancel_) return;
        fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (fd_ < 0) return;
        std::lock_guard<std::mutex> lock(gWakersMutex);
        gWakers.emplace(cancel_, fd_);
    }
    ~Waker() {
        if (fd_ < 0) return;
        {
            std::lock_guard<std::mutex> lock(gWakersMutex);
            for (auto it = gWakers.begin(); it != gWakers.end(); ++it)
                if (it->second == fd_) {
                    gWakers.erase(it);
                    break;
                }
        }
        ::close(fd_);
    }
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;
    int fd() const { return fd_; }
    bool Raised() const { return cancel_ && cancel_->load(); }

private:
    const std::atomic<bool>* cancel_;
    int fd_ = -1;
};

void Fail(HttpResponse& r, HRESULT hr, HttpStage stage) {
    r.hr = hr;
    r.failedAt = stage;
}

enum class Outcome { Done, HelperGone };

// One request to one helper, its answer read into `response`. HelperGone
// before any answer means the helper had ended before it read the request.
// A raised cancel flag or a sink that wants no more stops the transfer: the
// helper is told, and its answer says where the transfer was.
Outcome Exchange(int fd, const HttpRequest& request, long timeoutMs, const Waker& waker, HttpResponse& response,
                 bool& answered) {
    if (!wire::SendAll(fd, wire::EncodeRequest(request, timeoutMs))) return Outcome::HelperGone;
    HttpStage stage = HttpStage::Connect;
    bool stopSent = false;
    bool sinkRefused = false;
    auto stop = [&] {
        if (stopSent) return true;
        stopSent = true;
        return wire::SendFrame(fd, wire::Kind::Stop, {});
    };
    const auto giveUpAt = [] { return std::chrono::steady_clock::now() + std::chrono::seconds(2); };
    std::chrono::steady_clock::time_point stopDeadline{};
    for (;;) {
        if (!stopSent && waker.Raised()) {
            // A helper that has not answered yet may still be starting: it
            // is let go instead of waited for, and ends at its first look
            // at the channel.
            if (!answered) {
                Fail(response, E_ABORT, stage);
                return Outcome::HelperGone;
            }
            if (!stop()) break;
            stopDeadline = giveUpAt();
        }
        pollfd p[2] = {{fd, POLLIN, 0}, {waker.fd(), POLLIN, 0}};
        // Without an event the flag is looked at every so often; once told
        // to stop, the helper has a moment to say where it was.
        const int wait = stopSent ? 100 : 250;
        const int ready = ::poll(p, !stopSent && waker.fd() >= 0 ? 2 : 1, wait);
        if (ready < 0 && errno != EINTR) break;
        if (stopSent && std::chrono::steady_clock::now() > stopDeadline) break;
        if (ready <= 0 || !(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        wire::Kind kind{};
        std::uint32_t length = 0;
        std::string payload;
        // Without a sink the body goes straight where it is kept.
        if (!wire::ReadHead(fd, &kind, &length) ||
            !wire::ReadPayload(fd, length, kind == wire::Kind::Body && !request.sink ? &response.body : &payload))
            break;
        answered = true;
        switch (kind) {
        case wire::Kind::Stage:
            if (payload.size() == 1 && payload[0] >= 0 && payload[0] <= static_cast<char>(HttpStage::Body))
                stage = static_cast<HttpStage>(payload[0]);
            break;
        case wire::Kind::Headers:
            wire::DecodeResponse(payload, &response);
            response.hr = S_OK;
            response.failedAt = HttpStage::None;
            break;
        case wire::Kind::Body:
            stage = HttpStage::Body;
            if (request.sink && !sinkRefused && !request.sink(payload.data(), payload.size())) {
                sinkRefused = true;
                if (!stop()) return Outcome::HelperGone;
                stopDeadline = giveUpAt();
            }
            break;
        case wire::Kind::End: {
            std::string body = std::move(response.body);
            if (!wire::DecodeResponse(payload, &response)) Fail(response, E_FAIL, stage);
            response.body = std::move(body);
            // The sink's refusal is the transfer's failure whatever the
            // helper made of the rest.
            if (sinkRefused) Fail(response, E_FAIL, HttpStage::Body);
            return Outcome::Done;
        }
        default:
            Fail(response, E_FAIL, stage);
            return Outcome::HelperGone;
        }
    }
    // The helper ended, broke the channel or did not answer a stop.
    if (sinkRefused)
        Fail(response, E_FAIL, HttpStage::Body);
    else if (stopSent)
        Fail(response, E_ABORT, stage);
    else
        Fail(response, E_FAIL, answered ? stage : HttpStage::Setup);
    return Outcome::HelperGone;
}

}  // namespace

void SetHttpTimeoutOverride(long milliseconds) { gTimeoutOverride = milliseconds; }

void CancelTransfers(const std::atomic<bool>* cancel) {
    std::lock_guard<std::mutex> lock(gWakersMutex);
    auto range = gWakers.equal_range(cancel);
    for (auto it = range.first; it != range.second; ++it) {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(it->second, &one, sizeof one);
    }
}

HttpResponse HttpGet(const HttpRequest& request) {
    HttpResponse response;
    if (request.cancel && request.cancel->load()) {
        Fail(response, E_ABORT, HttpStage::Connect);
        return response;
    }
    const long shortened = gTimeoutOverride.load();
    const long timeoutMs = request.timeoutMs > 0 && shortened > 0 ? shortened : request.timeoutMs;
    const Waker waker(request.cancel);

    // An idle helper may have ended just as it was handed the request; then
    // a new one gets it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::optional<Helper> helper = attempt == 0 ? TakeIdleHelper() : std::nullopt;
        const bool reused = helper.has_value();
        if (!helper) helper = StartHelper();
        if (!helper) {
            Fail(response, E_FAIL, HttpStage::Setup);
            return response;
        }
        response = HttpResponse();
        bool answered = false;
        const Outcome outcome = Exchange(helper->fd, request, timeoutMs, waker, response, answered);
        if (outcome == Outcome::Done) {
            ReturnHelper(*helper);
        } else {
            ::close(helper->fd);
            if (reused && !answered && !(request.cancel && request.cancel->load())) continue;
        }
        break;
    }
    ReapStarters();
    // Half a body is not a smaller body: nobody should parse it by mistake.
    if (response.hr != S_OK) response.body.clear();
    return response;
}

std::u16string DecodeFeedText(const std::string& bytes, const std::string& contentType) {
    std::string_view b(bytes);
    // UTF-32LE's mark begins with UTF-16LE's, so the longer one is tried first.
    if (b.starts_with(std::string_view("\xFF\xFE\0\0", 4))) return DecodeUtf32(b.substr(4), false);
    if (b.starts_with(std::string_view("\0\0\xFE\xFF", 4))) return DecodeUtf32(b.substr(4), true);
    if (b.starts_with("\xEF\xBB\xBF")) return Utf8ToUtf16(b.substr(3));
    if (b.starts_with("\xFF\xFE")) return DecodeUtf16(b.substr(2), false);
    if (b.starts_with("\xFE\xFF")) return DecodeUtf16(b.substr(2), true);

    // Bytes laid out in 16 or 32 bits are that, whatever a header or the
    // declaration says: no 8-bit encoding writes '<' with zero bytes beside
    // it, and a name of another width is a server's default or a leftover
    // from a conversion. The layout gives the byte order too.
    switch (LayoutOfFirstBytes(b)) {
    case Layout::Utf32Be: return DecodeUtf32(b, true);
    case Layout::Utf32Le: return DecodeUtf32(b, false);
    case Layout::Utf16Be: return DecodeUtf16(b, true);
    case Layout::Utf16Le: return DecodeUtf16(b, false);
    case Layout::Bytes: break;
    }

    std::string charset = CharsetOfContentType(contentType);
    if (!charset.empty()) return DecodeAs(b, charset);

    if (auto encoding = FindXmlDeclaration(b)) {
        // A declaration we could read byte by byte cannot truly be in UTF-16
        // or UTF-32, so such a name is a leftover from a conversion and the
        // bytes are most likely UTF-8.
        std::string name = Lower(*encoding);
        if (!name.empty() && !name.starts_with("utf-16") && !name.starts_with("utf-32") && !name.starts_with("ucs-"))
            return DecodeAs(b, name);
    }
    return Utf8ToUtf16(b);
}

std::string DecodeFeedTextUtf8(std::string bytes, const std::string& contentType) {
    // Where the rule above reads the bytes as UTF-8 (most feeds), they are
    // that already: kept as they are when valid, instead of going to UTF-16
    // and back.
    std::string_view b(bytes);
    std::size_t start = std::string::npos;
    if (b.starts_with("\xEF\xBB\xBF")) {
        start = 3;
    } else if (!b.starts_with("\xFF\xFE") && !b.starts_with("\xFE\xFF") &&
               !b.starts_with(std::string_view("\0\0\xFE\xFF", 4)) && LayoutOfFirstBytes(b) == Layout::Bytes) {
        const std::string charset = CharsetOfContentType(contentType);
        if (!charset.empty()) {
            if (IsUtf8Name(Lower(charset))) start = 0;
        } else if (auto encoding = FindXmlDeclaration(b)) {
            const std::string name = Lower(*encoding);
            if (name.empty() || name.starts_with("utf-16") || name.starts_with("utf-32") || name.starts_with("ucs-") ||
                IsUtf8Name(name))
                start = 0;
        } else {
            start = 0;
        }
    }
    if (start == std::string::npos) return Utf16ToUtf8(DecodeFeedText(bytes, contentType));
    if (!IsValidUtf8(b.substr(start))) return Utf16ToUtf8(Utf8ToUtf16(b.substr(start)));
    bytes.erase(0, start);
    return bytes;
}

FeedResponse HttpGetFeed(const std::u16string& url, const std::atomic<bool>* cancel, long timeoutMs,
                         const std::vector<std::pair<std::string, std::string>>& headers) {
    HttpRequest request;
    request.url = Utf16ToUtf8(url);
    request.timeoutMs = timeoutMs;
    request.headers.emplace_back("charset", "UTF-8");
    request.headers.insert(request.headers.end(), headers.begin(), headers.end());
    request.cancel = cancel;
    HttpResponse r = HttpGet(request);
    FeedResponse feed;
    feed.hr = r.hr;
    feed.status = r.status;
    feed.address = Utf8ToUtf16(r.effectiveUrl);
    feed.failedAt = r.failedAt;
    feed.contentType = r.contentType;
    feed.tooLarge = r.tooLarge;
    feed.etag = std::move(r.etag);
    feed.lastModified = std::move(r.lastModified);
    feed.retryAfter = std::move(r.retryAfter);
    // A 304 has no body by definition; its headers may still name a type.
    if (r.hr == S_OK && r.status != 304) feed.text = DecodeFeedTextUtf8(std::move(r.body), r.contentType);
    return feed;
}

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, and
// back: our own arithmetic, so neither the process's time zone nor its
// locale enters (H. Hinnant's civil-date algorithms).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct CivilDate {
    std::int64_t year;
    int month, day;
};

CivilDate CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

int DaysInMonth(std::int64_t y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
           });
}

// Reads an HTTP date from the front of `s` piece by piece; every reader
// moves past what it read and says whether it was there.
class DateReader {
public:
    explicit DateReader(std::string_view s) : s_(s) {}
    bool AtEnd() const { return s_.empty(); }
    bool Literal(std::string_view text) {
        if (!s_.starts_with(text)) return false;
        s_.remove_prefix(text.size());
        return true;
    }
    bool Digits(std::size_t count, int* out) {
        if (s_.size() < count) return false;
        int v = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (s_[i] < '0' || s_[i] > '9') return false;
            v = v * 10 + (s_[i] - '0');
        }
        s_.remove_prefix(count);
        *out = v;
        return true;
    }
    // One of `names`, as a number from 1.
    template <std::size_t N>
    bool Name(const std::string_view (&names)[N], int* out) {
        for (std::size_t i = 0; i < N; ++i)
            if (s_.size() >= names[i].size() && EqualNoCase(s_.substr(0, names[i].size()), names[i])) {
                s_.remove_prefix(names[i].size());
                *out = static_cast<int>(i) + 1;
                return true;
            }
        return false;
    }
    // hh:mm:ss
    bool Time(int* h, int* m, int* sec) {
        return Digits(2, h) && Literal(":") && Digits(2, m) && Literal(":") && Digits(2, sec);
    }

private:
    std::string_view s_;
};

constexpr std::string_view kShortDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::string_view kLongDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                          "Friday", "Saturday", "Sunday"};
constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct HttpDate {
    std::int64_t year = 0;
    int month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool twoDigitYear = false;
};

std::optional<HttpDate> ReadHttpDate(std::string_view s) {
    HttpDate d;
    int year = 0, unused = 0;
    // IMF-fixdate: Sun, 06 Nov 1994 08:49:37 GMT
    {
        DateReader r(s);
        if (r.Name(kShortDays, &unused) && r.Literal(", ") && r.Digits(2, &d.day) && r.Literal(" ") &&
            r.Name(kMonths, &d.month) && r.Literal(" ") && r.Digits(4, &year) && r.Literal(" ") &&
            r.Time(&d.hour, &d.minute, &d.second) && r.Literal(" GMT") && r.AtEnd()) {
            d.year = year;
            return d;
        }
    }
    // RFC 850: Sunday, 06-Nov-94 08:49:37 GMT
    {
        DateReader r(s);
        if (r.Name(kLongDays, &unused) && r.Literal(", ") && r.Digits(2, &d.day) && r.Literal("-") &&
            r.Name(kMonths, &d.month) && r.Literal("-") && r.Digits(2, &year) && r.Literal(" ") &&
            r.Time(&d.hour, &d.minute, &d.second) && r.Literal(" GMT") && r.AtEnd()) {
            d.year = year;
            d.twoDigitYear = true;
            return d;
        }
    }
    // asctime: Sun Nov  6 08:49:37 1994 (the day two digits, or a blank and one)
    {
        DateReader r(s);
        if (r.Name(kShortDays, &unused) && r.Literal(" ") && r.Name(kMonths, &d.month) && r.Literal(" ") &&
            (r.Digits(2, &d.day) || (r.Literal(" ") && r.Digits(1, &d.day))) && r.Literal(" ") &&
            r.Time(&d.hour, &d.minute, &d.second) && r.Literal(" ") && r.Digits(4, &year) && r.AtEnd()) {
            d.year = year;
            return d;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> RetryAfterSeconds(std::string_view value, std::int64_t now) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (value.empty()) return std::nullopt;

    if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // A delay past what the type holds is, for any client, forever.
        std::int64_t seconds = 0;
        for (char c : value) {
            if (seconds > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10)
                return std::numeric_limits<std::int64_t>::max();
            seconds = seconds * 10 + (c - '0');
        }
        return seconds;
    }

    std::optional<HttpDate> d = ReadHttpDate(value);
    // 60 seconds is a leap second; it counts as the next minute's first.
    if (!d || d->month < 1 || d->day < 1 || d->hour > 23 || d->minute > 59 || d->second > 60) return std::nullopt;
    const std::int64_t nowDays = now / 86400 - (now % 86400 < 0 ? 1 : 0);
    if (d->twoDigitYear) {
        // A two-digit year is this century's unless that puts the date more
        // than 50 years after now; then it is the century before's.
        const CivilDate today = CivilFromDays(nowDays);
        const std::int64_t secondOfDay = now - nowDays * 86400;
        const std::int64_t year = today.year - (today.year % 100 + 100) % 100 + d->year;
        const auto tuple = [](std::int64_t y, int mo, int dd, std::int64_t sec) {
            return std::tuple(y, mo, dd, sec);
        };
        const bool tooFar = tuple(year, d->month, d->day, d->hour * 3600 + d->minute * 60 + d->second) >
                            tuple(today.year + 50, today.month, today.day, secondOfDay);
        d->year = tooFar ? year - 100 : year;
    }
    if (d->day > DaysInMonth(d->year, d->month)) return std::nullopt;
    // Wide arithmetic: `now` may be anything a caller passes.
    const __int128 when = static_cast<__int128>(DaysFromCivil(d->year, d->month, d->day)) * 86400 +
                          d->hour * 3600 + d->minute * 60 + d->second;
    const __int128 wait = when - now;
    if (wait <= 0) return 0;
    return wait > std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::max()
                                                             : static_cast<std::int64_t>(wait);
}

}  // namespace platform
