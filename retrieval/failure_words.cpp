/*
 * Turns the facts of an ended transfer into English for the user, as a full sentence ending with
 * the address and as a few words. Both forms ask in the same order: a negative HRESULT, then a
 * status other than 200, then an empty body, then the feed's media type, and last an answer that
 * arrived but could not be used. For a negative HRESULT the code itself is looked up before the
 * stage, so a known cause wins over a general one. Nothing is kept between calls; each text is
 * built from the arguments alone.
 */
#include "retrieval/failure_words.h"

namespace zandelle {

namespace {

std::u16string Wide(std::string_view s) { return Utf8ToUtf16(s); }

// "text/html" of "Text/HTML; charset=UTF-8": the media type alone, in
// lower case.
std::string MediaType(std::string_view contentType) {
    // Without a semicolon find gives npos and substr takes the whole text. An empty header gives
    // an empty type, which the callers read as no type named.
    std::string_view type = contentType.substr(0, contentType.find(';'));
    while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
    std::string lower(type);
    // Folds ASCII letters only, so the result does not depend on the locale and other bytes pass
    // unchanged.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// The sentence for a transfer that failed, without its address.
std::u16string FailedTransfer(const TRANSFER_FACTS& facts, const std::u16string& server, const std::u16string& what) {
    // These codes name their cause whatever the stage: a timeout that struck in the Body stage
    // still reads "did not answer in time", not "broke off".
    switch (facts.hr) {
    case INET_E_CANNOT_CONNECT: return u"The " + server + u" refused the connection";
    case INET_E_RESOURCE_NOT_FOUND: return u"The " + server + u" could not be found (check the host name)";
    case INET_E_CONNECTION_TIMEOUT: return u"The " + server + u" did not answer in time";
    case INET_E_SECURITY_PROBLEM:
        return u"The secure connection to the " + server + u" failed (its certificate or TLS)";
    case INET_E_REDIRECT_FAILED: return u"The " + server + u" sent a redirect that may not be followed";
    case INET_E_INVALID_URL: return u"The " + what + u" address is not an http or https address";
    case E_ABORT: return u"The transfer was stopped";
    default: break;
    }
    // Reached only for a code without a sentence above. The stage then tells how far the request
    // got, and None leaves the switch for the general sentence at the end.
    switch (facts.failedAt) {
    case HttpStage::Setup: return u"The request could not be prepared (the transfer helper zandelle-net did not start, or memory is short)";
    case HttpStage::Address: return u"The " + what + u" address is not an http or https address";
    case HttpStage::Connect:
        return u"No connection to the " + server + u" could be made (a secure connection failed, or the request "
               u"could not be sent)";
    case HttpStage::Headers:
        return u"The answer from the " + server +
               u" could not be used (no answer, or a redirect that may not be followed)";
    case HttpStage::Body:
        // The size flag is looked at in this stage alone; set with another stage it changes
        // nothing.
        if (facts.bTooLarge) return u"The answer from the " + server + u" is too large";
        return u"The answer from the " + server + u" broke off";
    case HttpStage::None: break;
    }
    return u"The request to the " + server + u" failed";
}

}  // namespace

// The result is a string literal: never null and never to be freed. A code not listed, such as
// 299, gives an empty string, which the callers test for to leave out the blank before the phrase.
const char16_t* ReasonPhrase(long status) {
    switch (status) {
    case 200: return u"OK";
    case 201: return u"Created";
    case 202: return u"Accepted";
    case 203: return u"Non-Authoritative Information";
    case 204: return u"No Content";
    case 205: return u"Reset Content";
    case 206: return u"Partial Content";
    case 300: return u"Multiple Choices";
    case 301: return u"Moved Permanently";
    case 302: return u"Found";
    case 303: return u"See Other";
    case 304: return u"Not Modified";
    case 305: return u"Use Proxy";
    case 307: return u"Temporary Redirect";
    case 308: return u"Permanent Redirect";
    case 400: return u"Bad Request";
    case 401: return u"Unauthorized";
    case 402: return u"Payment Required";
    case 403: return u"Forbidden";
    case 404: return u"Not Found";
    case 405: return u"Method Not Allowed";
    case 406: return u"Not Acceptable";
    case 407: return u"Proxy Authentication Required";
    case 408: return u"Request Timeout";
    case 409: return u"Conflict";
    case 410: return u"Gone";
    case 411: return u"Length Required";
    case 412: return u"Precondition Failed";
    case 413: return u"Content Too Large";
    case 414: return u"URI Too Long";
    case 415: return u"Unsupported Media Type";
    case 416: return u"Range Not Satisfiable";
    case 417: return u"Expectation Failed";
    case 421: return u"Misdirected Request";
    case 422: return u"Unprocessable Content";
    case 425: return u"Too Early";
    case 426: return u"Upgrade Required";
    case 428: return u"Precondition Required";
    case 429: return u"Too Many Requests";
    case 431: return u"Request Header Fields Too Large";
    case 451: return u"Unavailable For Legal Reasons";
    case 500: return u"Internal Server Error";
    case 501: return u"Not Implemented";
    case 502: return u"Bad Gateway";
    case 503: return u"Service Unavailable";
    case 504: return u"Gateway Timeout";
    case 505: return u"HTTP Version Not Supported";
    case 507: return u"Insufficient Storage";
    case 508: return u"Loop Detected";
    case 511: return u"Network Authentication Required";
    default: return u"";
    }
}

bool IsXmlContentType(std::string_view contentType) {
    // Parameters and case are gone before the comparison, so "Application/RSS+XML; charset=utf-8"
    // becomes "application/rss+xml" and passes by its ending.
    const std::string type = MediaType(contentType);
    return type == "text/xml" || type == "application/xml" || type.ends_with("+xml");
}

std::u16string CountOfElements(int n, std::u16string_view name) {
    const std::u16string quoted = u"\"" + std::u16string(name) + u"\"";
    // A negative count is worded like zero.
    if (n <= 0) return u"no " + quoted + u" element";
    return Wide(std::to_string(n)) + u" " + quoted + (n == 1 ? u" element" : u" elements");
}

std::u16string TransferFailureWords(const TRANSFER_FACTS& facts, TransferFor who, std::u16string_view address) {
    const std::u16string server = who == TransferFor::Feed ? u"feed's server" : u"strip's server";
    const std::u16string what = who == TransferFor::Feed ? u"feed's" : u"strip's";
    std::u16string words;
    // Must come before the status test: a transfer that got no answer has status 0 and would
    // otherwise read "answered 0".
    if (facts.hr < 0) {
        words = FailedTransfer(facts, server, what);
    } else if (facts.status != 200) {
        // 404 gives "answered 404 Not Found"; a code without a phrase gives the number alone, with
        // no trailing blank.
        const std::u16string reason = ReasonPhrase(facts.status);
        words = u"The " + server + u" answered " + Wide(std::to_string(facts.status)) +
                (reason.empty() ? u"" : u" " + reason);
    } else if (facts.bEmpty) {
        // FactsOf leaves bEmpty false; the feed's parse sets it from the text it was given before
        // asking for these words.
        words = u"The " + server + u" sent an empty answer";
    } else if (who == TransferFor::Feed && !MediaType(facts.contentType).empty() &&
               !IsXmlContentType(facts.contentType)) {
        // Reached only when a type was named and is not an XML one. A feed without a Content-Type
        // goes on to the next case, as a missing header says nothing about the body.
        words = u"The feed's answer is not XML (" + Wide(MediaType(facts.contentType)) + u")";
    } else if (who == TransferFor::Feed) {
        // The facts show nothing wrong by now, so for a feed the parse is what is left to blame.
        words = u"The feed's answer is not well-formed XML";
    } else {
        words = u"The strip's picture could not be read";
    }
    return words + u": " + std::u16string(address);
}

// Keep the order of tests in step with TransferFailureWords, since the feed's parse uses both for
// one failure and they should name the same cause.
std::u16string TransferFailureReason(const TRANSFER_FACTS& facts, TransferFor who) {
    if (facts.hr < 0) {
        switch (facts.hr) {
        case INET_E_CANNOT_CONNECT: return u"connection refused";
        case INET_E_RESOURCE_NOT_FOUND: return u"server not found";
        case INET_E_CONNECTION_TIMEOUT: return u"no answer in time";
        case INET_E_SECURITY_PROBLEM: return u"secure connection failed";
        case INET_E_REDIRECT_FAILED: return u"redirect not followed";
        case INET_E_INVALID_URL: return u"not an http or https address";
        case E_ABORT: return u"stopped";
        default: break;
        }
        switch (facts.failedAt) {
        case HttpStage::Address: return u"not an http or https address";
        case HttpStage::Connect: return u"no connection";
        case HttpStage::Body: return facts.bTooLarge ? u"answer too large" : u"answer broke off";
        // Setup, Headers and None share these words, though the long form tells them apart.
        default: return u"request failed";
        }
    }
    if (facts.status != 200) {
        const std::u16string reason = ReasonPhrase(facts.status);
        return Wide(std::to_string(facts.status)) + (reason.empty() ? u"" : u" " + reason);
    }
    if (facts.bEmpty) return u"empty answer";
    // The media type is judged for feeds only; a strip's answer goes straight to the picture's
    // words.
    if (who == TransferFor::Feed && !MediaType(facts.contentType).empty() && !IsXmlContentType(facts.contentType))
        return u"not XML";
    return who == TransferFor::Feed ? u"not well-formed XML" : u"picture not readable";
}

}  // namespace zandelle
