// What the layer and its transfer helper (zandelle-net) say to each other
// over their socket. Both ends are built from this one header; nothing else
// ever speaks it, so it has no version of its own.
//
// A frame is one kind byte, a 32-bit length (little-endian) and that many
// bytes. The layer sends one Request per transfer and reads until End:
//   Request  url, user agent, no-cache, body limit, stall seconds, time-out
//            in ms, then the extra headers as name/value pairs
//   Stop     (empty) the transfer is to stop now; its End still follows
//            (one that crossed it on the way is the transfer's own)
//   Stage    one byte, an HttpStage: where a failure now would have happened
//   Headers  the final response's status, type, address and validators,
//            sent before its first body bytes
//   Body     a piece of the body
//   End      the whole HttpResponse without its body
// Within a frame, numbers are 64-bit little-endian and texts are a 32-bit
// length and their bytes.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <sys/socket.h>
#include <unistd.h>

#include "platform/http.h"

namespace platform::wire {

enum class Kind : char { Request = 'R', Stop = 'S', Stage = 'P', Headers = 'H', Body = 'B', End = 'E' };

// The channel's file descriptor in the helper.
constexpr int kChannelFd = 3;
// A helper that has had nothing to do this long ends; the layer stops
// handing it work a while before, so the two never cross.
constexpr int kHelperIdleSeconds = 30;
constexpr int kReuseIdleSeconds = 20;
constexpr std::uint32_t kMaxFrame = 64u << 20;

class Writer {
public:
    void Number(std::int64_t v) {
        for (int i = 0; i < 8; ++i) bytes_ += static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF);
    }
    void Text(std::string_view s) {
        Length(static_cast<std::uint32_t>(s.size()));
        bytes_.append(s);
    }
    // The frame, its header in front.
    std::string Frame(Kind kind) const {
        std::string out;
        out.reserve(5 + bytes_.size());
        out += static_cast<char>(kind);
        for (int i = 0; i < 4; ++i) out += static_cast<char>((bytes_.size() >> (8 * i)) & 0xFF);
        out += bytes_;
        return out;
    }

private:
    void Length(std::uint32_t n) {
        for (int i = 0; i < 4; ++i) bytes_ += static_cast<char>((n >> (8 * i)) & 0xFF);
    }
    std::string bytes_;
};

// Reads a frame's fields; a frame too short for what is read turns `ok`
// false and every later read returns nothing.
class Reader {
public:
    explicit Reader(std::string_view bytes) : s_(bytes) {}
    bool ok() const { return ok_; }
    std::int64_t Number() {
        if (!Need(8)) return 0;
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(s_[i])) << (8 * i);
        s_.remove_prefix(8);
        return static_cast<std::int64_t>(v);
    }
    std::string Text() {
        if (!Need(4)) return {};
        std::uint32_t n = 0;
        for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(s_[i])) << (8 * i);
        s_.remove_prefix(4);
        if (!Need(n)) return {};
        std::string out(s_.substr(0, n));
        s_.remove_prefix(n);
        return out;
    }

private:
    bool Need(std::size_t n) {
        if (ok_ && s_.size() >= n) return true;
        ok_ = false;
        return false;
    }
    std::string_view s_;
    bool ok_ = true;
};

// Writes all of `bytes`, or says it could not (the other end is gone).
inline bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A frame whose kind and length header is written in front of `payload`
// without copying it (a body piece).
inline bool SendFrame(int fd, Kind kind, std::string_view payload) {
    char head[5] = {static_cast<char>(kind)};
    for (int i = 0; i < 4; ++i) head[1 + i] = static_cast<char>((payload.size() >> (8 * i)) & 0xFF);
    return SendAll(fd, std::string_view(head, sizeof head)) && SendAll(fd, payload);
}

inline std::string EncodeRequest(const HttpRequest& r, long timeoutMs) {
    Writer w;
    w.Text(r.url);
    w.Text(r.userAgent);
    w.Number(r.noCache ? 1 : 0);
    w.Number(static_cast<std::int64_t>(r.maxBody));
    w.Number(r.lowSpeedTimeSeconds);
    w.Number(timeoutMs);
    w.Number(static_cast<std::int64_t>(r.headers.size()));
    for (const auto& [name, value] : r.headers) {
        w.Text(name);
        w.Text(value);
    }
    return w.Frame(Kind::Request);
}

inline bool DecodeRequest(std::string_view payload, HttpRequest* r) {
    Reader in(payload);
    r->url = in.Text();
    r->userAgent = in.Text();
    r->noCache = in.Number() != 0;
    r->maxBody = static_cast<std::size_t>(in.Number());
    r->lowSpeedTimeSeconds = static_cast<long>(in.Number());
    r->timeoutMs = static_cast<long>(in.Number());
    std::int64_t count = in.Number();
    for (std::int64_t i = 0; in.ok() && i < count; ++i) {
        std::string name = in.Text();
        std::string value = in.Text();
        r->headers.emplace_back(std::move(name), std::move(value));
    }
    return in.ok();
}

// Headers and End carry the same fields; Headers leaves the result at S_OK.
inline std::string EncodeResponse(Kind kind, const HttpResponse& r) {
    Writer w;
    w.Number(static_cast<std::int64_t>(r.hr));
    w.Number(static_cast<std::int64_t>(r.failedAt));
    w.Number(r.status);
    w.Text(r.contentType);
    w.Text(r.effectiveUrl);
    w.Number(r.tooLarge ? 1 : 0);
    w.Text(r.etag);
    w.Text(r.lastModified);
    w.Text(r.retryAfter);
    return w.Frame(kind);
}

inline bool DecodeResponse(std::string_view payload, HttpResponse* r) {
    Reader in(payload);
    r->hr = static_cast<HRESULT>(in.Number());
    const std::int64_t stage = in.Number();
    r->failedAt = stage >= 0 && stage <= static_cast<std::int64_t>(HttpStage::Body) ? static_cast<HttpStage>(stage)
                                                                                   : HttpStage::Setup;
    r->status = static_cast<long>(in.Number());
    r->contentType = in.Text();
    r->effectiveUrl = in.Text();
    r->tooLarge = in.Number() != 0;
    r->etag = in.Text();
    r->lastModified = in.Text();
    r->retryAfter = in.Text();
    return in.ok();
}

// Reads exactly `n` bytes into `out`; false at the end of the stream or an error.
inline bool ReadExact(int fd, char* out, std::size_t n) {
    while (n > 0) {
        ssize_t got = ::recv(fd, out, n, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

// A frame's kind and length, the first part of ReadFrame.
inline bool ReadHead(int fd, Kind* kind, std::uint32_t* length) {
    char head[5];
    if (!ReadExact(fd, head, sizeof head)) return false;
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(head[1 + i])) << (8 * i);
    if (n > kMaxFrame) return false;
    *kind = static_cast<Kind>(head[0]);
    *length = n;
    return true;
}

// A payload of `length` bytes, appended to `out`.
inline bool ReadPayload(int fd, std::uint32_t length, std::string* out) {
    const std::size_t at = out->size();
    out->resize(at + length);
    return ReadExact(fd, out->data() + at, length);
}

inline bool ReadFrame(int fd, Kind* kind, std::string* payload) {
    std::uint32_t length = 0;
    return ReadHead(fd, kind, &length) && ReadPayload(fd, length, payload);
}

}  // namespace platform::wire
