// HTTP GET over libcurl: the feed request (the stand-in for the request
// object the docklet's retrieval was written against) and the general
// transfer under it, which the strip image download also uses.
//
// Every transfer: http and https only, for the request and every redirect;
// at most 10 redirects, never from https to http; TLS certificates verified;
// the proxy environment variables honoured; a connect time-out of 60 s; a
// transfer that moves less than 1 byte/s for 30 s fails, and so does one
// that outlasts the request's overall limit (a server trickling bytes keeps
// clear of the first rule, not of the second); a body over the request's
// limit fails. Synchronous; any thread may call; libcurl's global
// initialisation happens once, on first use.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/wintypes.h"

namespace platform {

// Result codes in the style of the Windows URL moniker errors, shown by the
// docklet as signed decimals.
constexpr HRESULT INET_E_CANNOT_CONNECT = static_cast<HRESULT>(0x800C0004u);
constexpr HRESULT INET_E_RESOURCE_NOT_FOUND = static_cast<HRESULT>(0x800C0005u);  // host not found
constexpr HRESULT INET_E_DOWNLOAD_FAILURE = static_cast<HRESULT>(0x800C0008u);
constexpr HRESULT INET_E_CONNECTION_TIMEOUT = static_cast<HRESULT>(0x800C000Bu);
constexpr HRESULT INET_E_INVALID_URL = static_cast<HRESULT>(0x800C0002u);
constexpr HRESULT INET_E_SECURITY_PROBLEM = static_cast<HRESULT>(0x800C000Eu);
constexpr HRESULT INET_E_REDIRECT_FAILED = static_cast<HRESULT>(0x800C0014u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
// E_FAIL (0x80004005) for everything else.

// Where a failed transfer stopped.
enum class HttpStage {
    None,       // it did not fail
    Setup,      // the transfer could not be created
    Address,    // the address has no usable scheme or host
    Connect,    // resolving, connecting, the TLS handshake or sending the request
    Headers,    // before the final response's headers were complete, which
                // includes a redirect that may not be followed (another
                // scheme, https to http, too many)
    Body,       // while the body was read
};

struct HttpRequest {
    std::string url;                                     // UTF-8
    std::vector<std::pair<std::string, std::string>> headers;  // extra request headers
    std::string userAgent;                               // empty: none sent
    bool noCache = false;                                // "Cache-Control: no-cache" and "Pragma: no-cache"
    std::size_t maxBody = 32u << 20;                     // bytes; a larger body fails the transfer
    const std::atomic<bool>* cancel = nullptr;           // raised: the transfer stops with E_ABORT
    // How long a transfer may move less than 1 byte/s before it fails with
    // INET_E_CONNECTION_TIMEOUT. Always 30 in the program; the tests shorten
    // it so a stalled server costs them a second, not half a minute.
    long lowSpeedTimeSeconds = 30;
    // The longest the whole transfer may take, connecting included, in
    // milliseconds; 0: no limit. Past it the transfer fails with
    // INET_E_CONNECTION_TIMEOUT at the stage it was in.
    long timeoutMs = 0;
    // Receives the body as it arrives; returning false fails the transfer
    // (stage Body). Without a sink the body is kept in HttpResponse::body.
    std::function<bool(const char* data, std::size_t size)> sink;
};

struct HttpResponse {
    HRESULT hr = S_OK;          // S_OK, or a negative code above
    HttpStage failedAt = HttpStage::None;
    long status = 0;            // the final response's status code, 0 when none arrived
    std::string contentType;    // the final response's Content-Type header
    std::string body;           // when the request had no sink
    std::string effectiveUrl;   // after redirects
    bool tooLarge = false;      // failed because the body was over maxBody
    // The final response's validators and Retry-After, as the server sent
    // them (empty when absent).
    std::string etag;
    std::string lastModified;
    std::string retryAfter;
};

ZP_EXPORT HttpResponse HttpGet(const HttpRequest& request);

// For tests: while not 0, every transfer that has an overall limit
// (timeoutMs, the feed request's too) gets this one instead, so a test sees
// a limit the program sets act within a second. 0 (the start) turns it off.
ZP_EXPORT void SetHttpTimeoutOverride(long milliseconds);

// Wakes every transfer under way whose request carries this cancel flag, so
// one waiting on a silent server sees the raised flag at once. Raise the
// flag first.
ZP_EXPORT void CancelTransfers(const std::atomic<bool>* cancel);

// The feed request: GET with the request header "charset: UTF-8"; on
// success `text` holds the body decoded (as UTF-8) by the first rule that
// applies: a byte-order mark; UTF-16 or UTF-32 shown by the zero bytes
// beside the text's first '<' or white space (either byte order); the
// charset of the Content-Type header; the encoding named by an XML
// declaration; else UTF-8. Other character sets go through iconv; bytes
// that do not decode become U+FFFD. The whole transfer may take timeoutMs
// (0: no limit). `address` is where the last request went, redirects
// followed (empty when the address was refused before any request).
constexpr long FEED_TIMEOUT_MS = 120000;
struct FeedResponse {
    HRESULT hr = S_OK;
    long status = 0;
    std::string text;        // UTF-8, always valid
    std::u16string address;  // where the answer came from, after redirects
    HttpStage failedAt = HttpStage::None;
    std::string contentType;  // the final response's Content-Type header
    bool tooLarge = false;    // the body was over the feed's limit
    // As in HttpResponse: the final response's ETag, Last-Modified and
    // Retry-After headers.
    std::string etag;
    std::string lastModified;
    std::string retryAfter;
};
// `headers` are sent besides the feed's own (If-None-Match and
// If-Modified-Since for a conditional request). A 304 answer is a success
// without text.
ZP_EXPORT FeedResponse HttpGetFeed(const std::u16string& url, const std::atomic<bool>* cancel = nullptr,
                                   long timeoutMs = FEED_TIMEOUT_MS,
                                   const std::vector<std::pair<std::string, std::string>>& headers = {});

// How long a Retry-After value asks the client to wait, in seconds from
// `now` (seconds since 1970): delay-seconds, or an HTTP date (IMF-fixdate,
// RFC 850 or asctime form, RFC 9110 5.6.7) of which a past one gives 0.
// nullopt for a value of neither form.
ZP_EXPORT std::optional<std::int64_t> RetryAfterSeconds(std::string_view value, std::int64_t now);

// The decoding rule of HttpGetFeed, for bytes from anywhere.
ZP_EXPORT std::u16string DecodeFeedText(const std::string& bytes, const std::string& contentType);
// The same text as valid UTF-8 (what HttpGetFeed gives): bytes the rule
// reads as UTF-8 are kept as they are when valid.
ZP_EXPORT std::string DecodeFeedTextUtf8(std::string bytes, const std::string& contentType);

}  // namespace platform
