// The plain second line of a retrieval's message: what a transfer or the
// feed's parse ran into, in words a user reads, ending with the address.
#pragma once

#include <string>
#include <string_view>

#include "core/platform_api.h"

namespace zandelle {

// Whose server a transfer asked.
enum class TransferFor { Feed, Strip };

// What a transfer tells once it has ended.
struct TRANSFER_FACTS {
    HRESULT hr = S_OK;                      // S_OK or one of the layer's codes (platform/http.h)
    HttpStage failedAt = HttpStage::None;   // where a failed transfer stopped
    long status = 0;                        // the final answer's status, 0 when none came
    std::string_view contentType;           // its Content-Type header
    bool bTooLarge = false;                 // the body was over the limit
    bool bEmpty = false;                    // a 200 answer without a body
};

// What a feed's or a picture's response tells (FeedResponse, HttpResponse);
// the content type stays the response's.
template <typename Response>
TRANSFER_FACTS FactsOf(const Response& response) {
    TRANSFER_FACTS facts;
    facts.hr = response.hr;
    facts.failedAt = response.failedAt;
    facts.status = response.status;
    facts.contentType = response.contentType;
    facts.bTooLarge = response.tooLarge;
    return facts;
}

// "The feed's server refused the connection: <address>", "The strip's
// server answered 404 Not Found: <address>", "The feed's answer is not XML
// (text/html): <address>"... A transfer that went well, with a 200 answer
// of an XML type (or none named), is told as an answer that is not
// well-formed XML (the strip's: a picture that could not be read): the
// words are for an answer the caller could not use.
std::u16string TransferFailureWords(const TRANSFER_FACTS& facts, TransferFor who, std::u16string_view address);

// The same failure in a few words, for the dock icon's tooltip:
// "connection refused", "404 Not Found", "not XML", ...
std::u16string TransferFailureReason(const TRANSFER_FACTS& facts, TransferFor who);

// The standard reason phrase of an HTTP status ("Not Found"); empty for a
// code without one.
const char16_t* ReasonPhrase(long status);

// Whether a Content-Type names an XML document (text/xml, application/xml,
// any "+xml" type); false for none.
bool IsXmlContentType(std::string_view contentType);

// "5 \"title\" elements", "1 \"title\" element", "no \"title\" element".
std::u16string CountOfElements(int n, std::u16string_view name);

}  // namespace zandelle
