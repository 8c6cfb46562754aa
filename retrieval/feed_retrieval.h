// The strip list of an RSS feed profile: the feed's fetch, and the parse of
// its text into strips.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/docklet_state.h"

namespace zandelle {

// What a retrieval found, for an editor's feed test (lpFeedReport of its
// scratch instance): filled instead of showing anything.
struct _FEED_REPORT {
    const std::atomic<bool>* pbStop = nullptr;  // the test's own stop flag
    std::vector<std::u16string> messages;        // what the retrieval would show, in order
    bool bParsed = false;                        // the text was read as a document
    int iItems = 0;                              // the items read
    std::u16string szItemsFoundBy;               // "the profile's "item" elements", "Atom entries", ...
    // With no items: how many elements the document has, and its kind.
    std::size_t nElements = 0;
    std::u16string szKind;
    // Items that gave no picture, and the first of their descriptions.
    int iWithoutPicture = 0;
    std::u16string szFirstDescription;
    // Where the first strip's picture was found: "by the image expression",
    // "in media:content", ...
    std::u16string szFirstFoundIn;
};

// The stop flag the instance's retrieval answers to: the feed test's own on
// its scratch instance, else the instance's.
const std::atomic<bool>* RetrievalStopFlag(const _DOCKLET_STATE* lpData);

// A title as the menu, the label and the captions show it: C1 control
// characters read as Windows-1252, character references still left in it
// (a double-escaped title) decoded, each run of white space one blank, none
// at the ends.
std::u16string CleanFeedTitle(std::u16string title);

// Fetches the profile's feed and parses it into the (empty) strip list: one
// record per usable item. lpProfile is the caller's own (the update
// worker's private copy); a profile that is no feed gives TRUE at once.
// TRUE means failed; the list is then empty. Problems are shown in message
// boxes, except while the instance is stopping.
BOOL RetrieveFeedStrips(_DOCKLET_STATE* lpData, const _PROFILE_DATA* lpProfile);

// The feed's text (valid UTF-8): the HTTP request through the layer, the
// status and the decoding; *address (when given) receives where the answer came from,
// after redirects, and *contentType (when given) the answer's Content-Type.
// TRUE means failed, after its message ("Invalid Exception (N)" for a
// request that failed, "Invalid status (N)" for an answer other than 200,
// each with its plain second line, TransferFailureWords). On the update
// worker the request carries its exchange's validators, and the answer's
// status, validators and Retry-After go into the exchange; a 304 to those
// validators is no failure: FALSE without text, bNotModified set.
BOOL FetchFeedText(_DOCKLET_STATE* lpData, const _RSS_PROFILE_DATA* lpRss, std::string* text,
                   std::u16string* address = nullptr, std::string* contentType = nullptr);

// Parses the decoded text of a feed with the profile's elements and
// expressions and appends one record per usable item to the (empty) strip
// list. The text is taken over and freed once parsed, before the items are
// read, and the items are read until the list holds MAX_STRIPS. TRUE means
// failed ("pXMLDocPtr->loadXML failed" for a text that is no XML, told by
// contentType when it names another type, the type mismatch for a missing
// attribute); the list is then empty. An item whose elements the profile
// cannot find is skipped after its messages. Every message has a second
// line in plain words ending with the feed's address.
//
// Where the profile's settings find nothing, the feed's own shape is read:
// - no element of the profile's item name: the document's kind (Atom,
//   RSS 1.0, RSS 2.0) gives the items and their title, link and
//   description, with no messages;
// - no address the image expressions find in the description: the places
//   FindItemPicture (item_picture.h) looks in, relative addresses resolved
//   against the xml:base in effect, the item's link, then szFeedAddress
//   (the profile's feed address when null);
// an item with no picture anywhere, or one whose searches gave up (their
// budget of steps spent, or the instance stopping), is skipped silently.
BOOL ParseFeedStrips(_DOCKLET_STATE* lpData, const _RSS_PROFILE_DATA* lpRss, std::u16string text,
                     LPCWSTR szFeedAddress = nullptr, std::string_view contentType = {});
// The same from the valid UTF-8 text FetchFeedText gives, read as it is.
BOOL ParseFeedStripsUtf8(_DOCKLET_STATE* lpData, const _RSS_PROFILE_DATA* lpRss, std::string text,
                         LPCWSTR szFeedAddress = nullptr, std::string_view contentType = {});

// OLE Automation's type mismatch: the code a missing attribute fails with.
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

// Shows one of the retrieval's messages ("Zandelle Docklet", OK, no owner):
// its first line as it has always read, then "\n" and the plain words. On
// a feed test's scratch instance it goes into the report instead. On the
// update worker of an update nobody asked for (updateReason Unattended,
// read on the UI thread as the box would be shown) no box is shown: the
// message is kept in szLastUpdateFailure. Called anywhere else (the strip
// window's download, a retrieval run on the UI thread) it shows its box.
void ShowRetrievalMessage(_DOCKLET_STATE* lpData, LPCWSTR szFormat, ...);

// What the update worker's feed request sends beyond the feed's own
// headers, and what the update learns besides the strips.
struct FEED_EXCHANGE {
    // The kept list's validators, sent as If-None-Match and
    // If-Modified-Since; empty: not sent.
    std::string szIfNoneMatch;
    std::string szIfModifiedSince;
    // The answer: its status (0 when none came), and a 304 to a
    // conditional request, which leaves the kept list as it is.
    long iStatus = 0;
    bool bNotModified = false;
    // The new answer's validators.
    std::string szETag;
    std::string szLastModified;
    // A 429 or 503's Retry-After, in seconds from the answer.
    std::optional<std::int64_t> iRetryAfter;
    // The items the feed held; -1 until it was read.
    int iItems = -1;
    // The last message's plain words (its second line), and the failure in
    // a few words ("connection refused"); empty when there was none.
    std::u16string szMessage;
    std::u16string szReason;
};

// For its life, marks the calling thread as lpData's update worker, for
// ShowRetrievalMessage, with the exchange its feed request is to use
// (FetchFeedText, ParseFeedStrips). UpdateWorkerProc makes one.
class UPDATE_WORKER_SCOPE {
public:
    explicit UPDATE_WORKER_SCOPE(const _DOCKLET_STATE* lpData, FEED_EXCHANGE* lpExchange = nullptr);
    ~UPDATE_WORKER_SCOPE();
    UPDATE_WORKER_SCOPE(const UPDATE_WORKER_SCOPE&) = delete;
    UPDATE_WORKER_SCOPE& operator=(const UPDATE_WORKER_SCOPE&) = delete;

private:
    const _DOCKLET_STATE* lpPrevious_;
    FEED_EXCHANGE* lpPreviousExchange_;
};

}  // namespace zandelle
