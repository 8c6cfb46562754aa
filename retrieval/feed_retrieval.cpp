#include "retrieval/feed_retrieval.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdarg>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "retrieval/failure_words.h"
#include "retrieval/feed_kinds.h"
#include "retrieval/image_link.h"
#include "retrieval/item_picture.h"

namespace zandelle {

namespace {

constexpr int TITLE_CAPACITY = 500;
constexpr int LINK_CAPACITY = 2048;
constexpr int HOVER_TEXT_CAPACITY = 1025;
// What the feed test quotes of a description without a picture.
constexpr std::size_t QUOTED_DESCRIPTION = 200;
// A message: its first line, and the second with an address of up to 2048
// characters.
constexpr int MESSAGE_CAPACITY = 4608;

// The instance whose update worker the calling thread is, if any.
thread_local const _DOCKLET_STATE* tlsUpdateWorkerOf = nullptr;
thread_local FEED_EXCHANGE* tlsExchange = nullptr;

// The exchange of lpData's update worker, when the calling thread is it.
FEED_EXCHANGE* ExchangeOf(const _DOCKLET_STATE* lpData) {
    return tlsUpdateWorkerOf == lpData ? tlsExchange : nullptr;
}

bool IsWhiteSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v' || c == 0x2028 ||
           c == 0x2029;
}

// How the feed test names the item's description.
std::u16string DescriptionName(std::u16string_view element) {
    if (element.find(u':') != std::u16string_view::npos) return std::u16string(element);
    return u"the " + std::u16string(element);
}

// The three fields of an item, each with the messages of its checks.
struct FIELD_RULE {
    LPCWSTR szElement;
    int iTagNum;
    BOOL bInAttribute;
    LPCWSTR szAttribute;
    LPCWSTR szCountMessage;
    LPCWSTR szNullMessage;
};

enum class Selection { Value, Rejected, Abort };

std::u16string Number(int n) { return Utf8ToUtf16(std::to_string(n)); }

// One field of an item as read, before anyone is told: the k-th element
// named N below the item, then its text or one of its attributes.
struct FIELD_READING {
    Selection selection = Selection::Value;
    std::u16string value;
    int iLength = 0;      // how many elements of the name the item has
    std::u16string szWhy;  // Abort: why
};

// Rejected: the item is skipped (after its message). Abort: the whole
// retrieval fails with the type-mismatch code, szWhy telling why. The
// messages' second lines end with the feed's address.
FIELD_READING ReadField(XmlElement* lpItem, const FIELD_RULE& rule, std::u16string_view address) {
    FIELD_READING r;
    const std::u16string_view name = WideView(rule.szElement);
    std::vector<XmlElement*> nodes = XmlElementsByTagName(lpItem, name);
    r.iLength = static_cast<int>(std::min<std::size_t>(nodes.size(), 0x7FFFFFFF));
    if (r.iLength < rule.iTagNum || rule.iTagNum < 1) {
        r.selection = Selection::Rejected;
        return r;
    }
    XmlElement* lpSelected = nodes[static_cast<std::size_t>(rule.iTagNum - 1)];
    if (rule.bInAttribute) {
        std::optional<std::u16string> attribute = XmlGetAttribute(lpSelected, WideView(rule.szAttribute));
        if (!attribute) {
            r.selection = Selection::Abort;
            r.szWhy = u"An item's \"" + std::u16string(name) + u"\" element has no \"" +
                      std::u16string(WideView(rule.szAttribute)) + u"\" attribute: " + std::u16string(address);
            return r;
        }
        r.value = std::move(*attribute);
    } else {
        r.value = XmlText(lpSelected);
    }
    return r;
}

// Tells what a rejected field's check found; the selection as read.
Selection ReportField(_DOCKLET_STATE* lpData, const FIELD_RULE& rule, const FIELD_READING& r,
                      std::u16string_view address) {
    if (r.selection != Selection::Rejected) return r.selection;
    const std::u16string_view name = WideView(rule.szElement);
    if (r.iLength < rule.iTagNum) {
        std::u16string words = u"An item has " + CountOfElements(r.iLength, name);
        if (r.iLength > 0) words += u"; the profile takes number " + Number(rule.iTagNum);
        words += u": " + std::u16string(address);
        ShowRetrievalMessage(lpData, (std::u16string(WideView(rule.szCountMessage)) + u"\n%s").c_str(), r.iLength,
                             rule.iTagNum, words.c_str());
    } else {
        const std::u16string words = u"The profile takes \"" + std::u16string(name) + u"\" element number " +
                                     Number(rule.iTagNum) + u"; they count from 1: " + std::u16string(address);
        ShowRetrievalMessage(lpData, (std::u16string(WideView(rule.szNullMessage)) + u"\n%s").c_str(),
                             words.c_str());
    }
    return Selection::Rejected;
}

// Everything one item gives, read without telling anyone: reading touches
// only the document and the compiled expressions, so several threads read
// items at once, and the list is made, and told about, in the items' order.
struct ITEM_READING {
    FIELD_READING fields[3];  // a feed of no known kind: title, description, link
    std::u16string szTitle, szLink, szDescription;
    bool bValid = true;
    bool bDescription = false;
    bool bPicture = false;
    ITEM_PICTURE picture;
};

struct FEED_READING_RULES {
    FEED_KIND kind;
    const FIELD_RULE* lpFields;  // title, description, link
    PICTURE_SEARCH search;       // the feed's part of it
    std::u16string_view profileDescriptionName;
};

void ReadItem(const FEED_READING_RULES& rules, XmlElement* lpItem, ITEM_READING* r) {
    PICTURE_SEARCH search = rules.search;
    const IMAGE_LINK_EXPRESSIONS& expressions = *search.lpExpressions;
    if (rules.kind == FEED_KIND::Unknown) {
        for (int i = 0; i < 3; ++i) {
            r->fields[i] = ReadField(lpItem, rules.lpFields[i], search.szFeedAddress);
            if (r->fields[i].selection != Selection::Value) r->bValid = false;
        }
        if (!r->bValid) return;
        r->szTitle = std::move(r->fields[0].value);
        r->szDescription = std::move(r->fields[1].value);
        r->bDescription = true;
        r->szLink = std::move(r->fields[2].value);
        search.szDescriptionName = rules.profileDescriptionName;
    } else {
        const KIND_FIELDS fields = FeedKindFields(lpItem, rules.kind);
        if (fields.lpTitle != nullptr) r->szTitle = XmlText(fields.lpTitle);
        r->szLink = FeedKindLink(fields, rules.kind);
        // Atom links are often relative to the entry's xml:base.
        if (rules.kind == FEED_KIND::Atom && !r->szLink.empty()) {
            std::u16string base = ResolveUrl(search.szFeedAddress, XmlBase(fields.lpLink));
            std::u16string resolved = ResolveUrl(base.empty() ? search.szFeedAddress : base, r->szLink);
            if (!resolved.empty()) r->szLink = std::move(resolved);
        }
        if (fields.lpDescription != nullptr) {
            r->szDescription = XmlText(fields.lpDescription);
            r->bDescription = true;
            search.szDescriptionName = DescriptionName(XmlLocalName(fields.lpDescription));
        }
    }
    ReadC1AsWindows1252(r->szDescription);
    search.lpItem = lpItem;
    search.pDescription = r->bDescription ? &r->szDescription : nullptr;
    search.szLink = r->szLink;

    // The profile's expressions first; where they find nothing, the
    // places feeds put pictures.
    WCHAR szImageURL[IMAGE_URL_CAPACITY];
    WCHAR szFileName[IMAGE_FILE_NAME_CAPACITY];
    szImageURL[0] = szFileName[0] = 0;
    if (r->bDescription &&
        ExtractImageLink(r->szDescription.c_str(), expressions, szImageURL, szFileName, search.pbStop)) {
        r->picture.szImageURL = WideView(szImageURL);
        r->picture.szFileName = WideView(szFileName);
        r->picture.szHoverText = HoverTextFor(search, r->picture.szImageURL);
        r->picture.szFoundIn = u"by the image expression";
        r->bPicture = true;
    } else if (FindItemPicture(search, &r->picture)) {
        r->picture.szFoundIn = u"in " + r->picture.szFoundIn;
        r->bPicture = true;
    }
    if (r->bPicture) ReadC1AsWindows1252(r->picture.szHoverText);
}

// Reads a feed's items ahead of the loop that makes the list, on a few
// threads of its own; the loop takes each item's reading in turn, reading
// it itself when no thread has begun it. The items are either a parsed
// document's, known from the start, or told one by one while the parse
// still runs (Tell, up to a fixed number), so that most of the reading is
// done by the time the parse ends. Threads stay a window ahead of the loop
// (a list that is full leaves the rest unread) and stop reading ahead while
// the readings not yet taken hold much text.
class ITEM_READER {
public:
    // The items [first, end) of a parsed document.
    ITEM_READER(const FEED_READING_RULES& rules, const std::vector<XmlElement*>& items, std::size_t first)
        : rules_(rules), items_(items.data() + first), slots_(items.size() - first), ahead_(kAhead) {
        count_.store(slots_.size());
        closed_.store(true);
        if (slots_.size() >= kFewItems) StartHelpers();
    }
    // Up to `capacity` items, told as the parse reads them.
    ITEM_READER(const FEED_READING_RULES& rules, std::size_t capacity)
        : rules_(rules), told_(capacity), items_(told_.data()), slots_(capacity), ahead_(capacity) {}
    ~ITEM_READER() { Stop(); }
    ITEM_READER(const ITEM_READER&) = delete;
    ITEM_READER& operator=(const ITEM_READER&) = delete;

    // On the parsing thread: one more item, read whole. False once full.
    bool Tell(XmlElement* lpItem) {
        const std::size_t k = count_.load(std::memory_order_relaxed);
        if (k >= slots_.size() || finished_.load(std::memory_order_relaxed)) return false;
        told_[k] = lpItem;
        count_.store(k + 1);
        if (k + 1 == kFewItems) StartHelpers();
        if (sleepers_.load() > 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            told_cv_.notify_all();
        }
        return true;
    }
    // The parse has ended: no more items are told.
    void Close() {
        closed_.store(true);
        std::lock_guard<std::mutex> lock(mutex_);
        told_cv_.notify_all();
    }
    // Ends the threads; the readings are not taken. Nothing of the document
    // is touched once this returns.
    void Stop() {
        finished_.store(true);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            told_cv_.notify_all();
        }
        for (HANDLE h : threads_) {
            WaitForSingleObject(h, INFINITE);
            CloseHandle(h);
        }
        threads_.clear();
    }

    std::size_t Count() const { return count_.load(); }
    XmlElement* At(std::size_t k) const { return items_[k]; }

    // Item k's reading, which stays the caller's to use until the next call.
    // While another thread still reads it, the caller reads the next item
    // nobody has begun instead of waiting idle.
    ITEM_READING& Take(std::size_t k) {
        loopAt_.store(k, std::memory_order_relaxed);
        SLOT& slot = slots_[k];
        if (!Claim(k)) {
            while (slot.state.load(std::memory_order_acquire) != kRead)
                if (!ReadNext()) std::this_thread::yield();
        }
        taken_ = std::move(slot.reading);
        held_.fetch_sub(taken_->szDescription.size(), std::memory_order_relaxed);
        return *taken_;
    }

private:
    static constexpr std::size_t kFewItems = 64;
    static constexpr unsigned kMaxHelpers = 3;
    static constexpr std::size_t kAhead = 256;
    // Characters of description the readings not yet taken may hold before
    // the threads wait for the loop (8 MB).
    static constexpr std::size_t kHeldText = std::size_t{4} << 20;
    enum { kUnread, kReading, kRead };
    struct SLOT {
        std::atomic<int> state{kUnread};
        std::unique_ptr<ITEM_READING> reading;
    };

    void StartHelpers() {
        const unsigned cores = std::thread::hardware_concurrency();
        const unsigned helpers = std::min(kMaxHelpers, cores > 1 ? cores - 1 : 0u);
        for (unsigned i = 0; i < helpers; ++i)
            if (HANDLE h = CreateThread(nullptr, 0, &ITEM_READER::Helper, this, 0, nullptr)) threads_.push_back(h);
    }

    // Reads item k here unless another thread has begun it.
    bool Claim(std::size_t k) {
        int state = kUnread;
        if (!slots_[k].state.compare_exchange_strong(state, kReading, std::memory_order_acquire)) return false;
        Read(k);
        return true;
    }

    // Reads the next item nobody has begun, when it is not too far ahead.
    bool ReadNext() {
        std::size_t k = next_.load(std::memory_order_relaxed);
        if (k >= count_.load() || k > loopAt_.load(std::memory_order_relaxed) + ahead_ ||
            held_.load(std::memory_order_relaxed) > kHeldText)
            return false;
        if (!next_.compare_exchange_strong(k, k + 1, std::memory_order_relaxed)) return true;  // another took it
        Claim(k);
        return true;
    }

    void Read(std::size_t k) {
        auto reading = std::make_unique<ITEM_READING>();
        ReadItem(rules_, items_[k], reading.get());
        held_.fetch_add(reading->szDescription.size(), std::memory_order_relaxed);
        slots_[k].reading = std::move(reading);
        slots_[k].state.store(kRead, std::memory_order_release);
    }

    // Until every item there will be is begun, the reader is stopped or the
    // update is.
    static DWORD Helper(void* lpParameter) {
        auto* self = static_cast<ITEM_READER*>(lpParameter);
        while (!self->finished_.load(std::memory_order_relaxed) && !*self->rules_.search.pbStop) {
            if (self->ReadNext()) continue;
            const std::size_t next = self->next_.load(std::memory_order_relaxed);
            if (next >= self->slots_.size() || (self->closed_.load() && next >= self->count_.load())) break;
            if (next < self->count_.load()) {
                std::this_thread::yield();  // the loop is to catch up
                continue;
            }
            // Waiting for the parse to tell the next item.
            std::unique_lock<std::mutex> lock(self->mutex_);
            self->sleepers_.fetch_add(1);
            self->told_cv_.wait_for(lock, std::chrono::milliseconds(5), [self, next] {
                return self->count_.load() > next || self->closed_.load() || self->finished_.load();
            });
            self->sleepers_.fetch_sub(1);
        }
        return 0;
    }

    const FEED_READING_RULES& rules_;
    std::vector<XmlElement*> told_;
    XmlElement* const* items_;
    std::vector<SLOT> slots_;
    const std::size_t ahead_;
    std::vector<HANDLE> threads_;
    std::unique_ptr<ITEM_READING> taken_;
    std::atomic<std::size_t> count_{0};
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> loopAt_{0};
    std::atomic<std::size_t> held_{0};
    std::atomic<bool> closed_{false};
    std::atomic<bool> finished_{false};
    std::atomic<int> sleepers_{0};
    std::mutex mutex_;
    std::condition_variable told_cv_;
};

// How many of a feed's items are read while it is parsed: the list keeps
// at most MAX_STRIPS, and a few items may have no picture.
constexpr std::size_t READ_WHILE_PARSING = 1024;

struct DocumentDeleter {
    void operator()(XmlDocument* doc) const { XmlFree(doc); }
};

// The orderly way out of every failure after the request: the code with
// its plain words, an empty list, failure.
BOOL AbortRetrieval(_DOCKLET_STATE* lpData, HRESULT hr, const std::u16string& words) {
    ShowRetrievalMessage(lpData, u"Invalid Exception (%d)\n%s", static_cast<int>(hr), words.c_str());
    FreeRetrievedStrips(lpData);
    return TRUE;
}

}  // namespace

void ShowRetrievalMessage(_DOCKLET_STATE* lpData, LPCWSTR szFormat, ...) {
    if (*RetrievalStopFlag(lpData)) return;
    WCHAR szMessage[MESSAGE_CAPACITY];
    va_list args;
    va_start(args, szFormat);
    StringCchVPrintfW(szMessage, MESSAGE_CAPACITY, szFormat, args);
    va_end(args);
    if (lpData->lpFeedReport != nullptr) {
        lpData->lpFeedReport->messages.emplace_back(WideView(szMessage));
        return;
    }
    // A stopping instance no longer has anyone to tell, and an update
    // nobody asked for tells nobody. Both the stop and the reason are set on
    // the UI thread, so asking there, when the box would be shown, leaves
    // no gap between the question and the box.
    const bool bUpdateWorker = tlsUpdateWorkerOf == lpData;
    if (FEED_EXCHANGE* lpExchange = ExchangeOf(lpData)) {
        const std::u16string_view message = WideView(szMessage);
        const std::size_t cut = message.find(u'\n');
        lpExchange->szMessage = cut == std::u16string_view::npos ? message : message.substr(cut + 1);
    }
    bool bNote = false;
    RunOnUiThread([&] {
        if (lpData->bStopRequested) return;
        if (bUpdateWorker && lpData->updateReason == UpdateReason::Unattended) {
            bNote = true;
            return;
        }
        MessageBoxW(nullptr, szMessage, u"Zandelle Docklet", MB_OK);
    });
    if (bNote) {
        std::lock_guard<std::mutex> lock(lpData->stripsLock);
        lpData->szLastUpdateFailure = WideView(szMessage);
    }
}

UPDATE_WORKER_SCOPE::UPDATE_WORKER_SCOPE(const _DOCKLET_STATE* lpData, FEED_EXCHANGE* lpExchange)
    : lpPrevious_(tlsUpdateWorkerOf), lpPreviousExchange_(tlsExchange) {
    tlsUpdateWorkerOf = lpData;
    tlsExchange = lpExchange;
}

UPDATE_WORKER_SCOPE::~UPDATE_WORKER_SCOPE() {
    tlsUpdateWorkerOf = lpPrevious_;
    tlsExchange = lpPreviousExchange_;
}

const std::atomic<bool>* RetrievalStopFlag(const _DOCKLET_STATE* lpData) {
    if (lpData->lpFeedReport != nullptr && lpData->lpFeedReport->pbStop != nullptr) return lpData->lpFeedReport->pbStop;
    return &lpData->bStopRequested;
}

std::u16string CleanFeedTitle(std::u16string title) {
    ReadC1AsWindows1252(title);
    if (title.find(u'&') != std::u16string::npos) {
        title = HtmlDecodeEntities(title);
        ReadC1AsWindows1252(title);
    }
    std::u16string clean;
    clean.reserve(title.size());
    bool bBlank = false;
    for (char16_t c : title) {
        if (IsWhiteSpace(c)) {
            bBlank = !clean.empty();
            continue;
        }
        if (bBlank) clean.push_back(u' ');
        bBlank = false;
        clean.push_back(c);
    }
    return clean;
}

BOOL RetrieveFeedStrips(_DOCKLET_STATE* lpData, const _PROFILE_DATA* lpProfile) {
    if (lpProfile == nullptr || lpProfile->iProfileType != PROFILE_TYPE_RSS || lpProfile->lpProfileData == nullptr)
        return TRUE;
    const _RSS_PROFILE_DATA* lpRss = static_cast<const _RSS_PROFILE_DATA*>(lpProfile->lpProfileData);
    std::string text;
    std::u16string address;
    std::string contentType;
    if (FetchFeedText(lpData, lpRss, &text, &address, &contentType)) return TRUE;
    // Not modified: the kept list stands, nothing to read.
    if (const FEED_EXCHANGE* lpExchange = ExchangeOf(lpData); lpExchange != nullptr && lpExchange->bNotModified)
        return FALSE;
    return ParseFeedStripsUtf8(lpData, lpRss, std::move(text), address.empty() ? nullptr : address.c_str(),
                               contentType);
}

BOOL FetchFeedText(_DOCKLET_STATE* lpData, const _RSS_PROFILE_DATA* lpRss, std::string* text,
                   std::u16string* address, std::string* contentType) {
    const std::u16string requested(WideView(lpRss->szRssFeed));
    FEED_EXCHANGE* lpExchange = ExchangeOf(lpData);
    std::vector<std::pair<std::string, std::string>> headers;
    if (lpExchange != nullptr && !lpExchange->szIfNoneMatch.empty())
        headers.emplace_back("If-None-Match", lpExchange->szIfNoneMatch);
    if (lpExchange != nullptr && !lpExchange->szIfModifiedSince.empty())
        headers.emplace_back("If-Modified-Since", lpExchange->szIfModifiedSince);
    FeedResponse response = HttpGetFeed(requested, RetrievalStopFlag(lpData), FEED_TIMEOUT_MS, headers);
    const TRANSFER_FACTS facts = FactsOf(response);
    if (lpExchange != nullptr) {
        lpExchange->iStatus = response.status;
        lpExchange->szETag = response.etag;
        lpExchange->szLastModified = response.lastModified;
        if (response.status == 429 || response.status == 503)
            lpExchange->iRetryAfter = RetryAfterSeconds(response.retryAfter, GetCurrentTime64());
        if (response.hr < 0 || (response.status != 200 && response.status != 304))
            lpExchange->szReason = TransferFailureReason(facts, TransferFor::Feed);
        // Only an answer to the validators sent means the kept list stands.
        if (response.hr >= 0 && response.status == 304 && !headers.empty()) {
            lpExchange->bNotModified = true;
            return FALSE;
        }
    }
    // Where it went wrong: the address a redirect led to, else the profile's.
    const std::u16string& where = response.address.empty() ? requested : response.address;
    if (response.hr < 0) return AbortRetrieval(lpData, response.hr, TransferFailureWords(facts, TransferFor::Feed, where));
    if (response.status != 200) {
        ShowRetrievalMessage(lpData, u"Invalid status (%d)\n%s", static_cast<int>(response.status),
                             TransferFailureWords(facts, TransferFor::Feed, where).c_str());
        return TRUE;
    }
    *text = std::move(response.text);
    if (address != nullptr) *address = std::move(response.address);
    if (contentType != nullptr) *contentType = std::move(response.contentType);
    return FALSE;
}

BOOL ParseFeedStrips(_DOCKLET_STATE* lpData, const _RSS_PROFILE_DATA* lpRss, std::u16string text,
                     LPCWSTR szFeedAddress, std::string_view contentType) {
    std::string utf8 = Utf16ToUtf8(text);
    std::u16string().swap(text);
    return ParseFeedStripsUtf8(lpData, lpRss, std::move(utf8), szFeedAddress, contentType);
}

BOOL ParseFeedStripsUtf8(_DOCKLET_STATE* lpData, const _RSS_PROFILE_DATA* lpRss, std::string text,
                         LPCWSTR szFeedAddress, std::string_view contentType) {
    const std::u16string feedAddress(WideView(szFeedAddress != nullptr ? szFeedAddress : lpRss->szRssFeed));
    auto abort = [lpData, &feedAddress](HRESULT hr) {
        const std::u16string words = hr == E_ABORT         ? u"The update was stopped: " + feedAddress
                                     : hr == E_OUTOFMEMORY ? u"Memory ran out while the feed was read: " + feedAddress
                                                           : u"The feed could not be read: " + feedAddress;
        return AbortRetrieval(lpData, hr, words);
    };
    const std::atomic<bool>* pbStop = RetrievalStopFlag(lpData);
    _FEED_REPORT* lpReport = lpData->lpFeedReport;

    const FIELD_RULE title{lpRss->szTitleElement, lpRss->iTitleTagNum, lpRss->bTitleInAttribute,
                           lpRss->szTitleAttribute, u"invalid number of title elements (%d) selected(%d)",
                           u"invalid title element (null)"};
    const FIELD_RULE description{lpRss->szDescriptionElement, lpRss->iDescriptionTagNum,
                                 lpRss->bDescriptionInAttribute, lpRss->szDescriptionAttribute,
                                 u"invalid number of description elements (%d) selected(%d)",
                                 u"invalid description element (null)"};
    const FIELD_RULE link{lpRss->szLinkElement, lpRss->iLinkTagNum, lpRss->bLinkInAttribute, lpRss->szLinkAttribute,
                          u"invalid number of link elements (%d) selected(%d)", u"invalid link element (null)"};

    // Compiled once for the whole feed: the result is the same as compiling
    // them for every item.
    IMAGE_LINK_EXPRESSIONS expressions =
        CompileImageLinkExpressions(lpRss->szRegExImageURL, lpRss->szRegExImageFileName);
    struct ExpressionsGuard {
        IMAGE_LINK_EXPRESSIONS& e;
        ~ExpressionsGuard() { FreeImageLinkExpressions(e); }
    } expressionsGuard{expressions};

    const std::u16string profileDescriptionName = DescriptionName(WideView(lpRss->szDescriptionElement));
    const FIELD_RULE fieldRules[3] = {title, description, link};
    FEED_READING_RULES profileRules{FEED_KIND::Unknown, fieldRules, PICTURE_SEARCH{}, profileDescriptionName};
    profileRules.search.szFeedAddress = feedAddress;
    profileRules.search.lpExpressions = &expressions;
    profileRules.search.pbStop = pbStop;

    // The profile's item elements are read as the parse finishes each one;
    // the readers end before the document goes.
    std::unique_ptr<XmlDocument, DocumentDeleter> doc;
    ITEM_READER toldItems(profileRules, READ_WHILE_PARSING);
    XmlWatch watch;
    watch.name = WideView(lpRss->szItemElement);
    watch.context = &toldItems;
    watch.ended = [](void* context, XmlElement* lpItem) { static_cast<ITEM_READER*>(context)->Tell(lpItem); };
    watch.forget = [](void* context) { static_cast<ITEM_READER*>(context)->Stop(); };

    // The document holds its own copy: a large feed is not kept twice while
    // its items are read.
    const bool bEmpty = text.empty();
    doc.reset(XmlLoadUtf8(text, watch));
    toldItems.Close();
    text.clear();
    text.shrink_to_fit();
    if (!doc) {
        TRANSFER_FACTS facts;
        facts.status = 200;
        facts.contentType = contentType;
        facts.bEmpty = bEmpty;
        const std::u16string words = TransferFailureWords(facts, TransferFor::Feed, feedAddress);
        if (FEED_EXCHANGE* lpExchange = ExchangeOf(lpData))
            lpExchange->szReason = TransferFailureReason(facts, TransferFor::Feed);
        ShowRetrievalMessage(lpData, u"pXMLDocPtr->loadXML failed (%d)\n%s", 0, words.c_str());
        return AbortRetrieval(lpData, 0, words);
    }
    if (lpReport != nullptr) lpReport->bParsed = true;

    // The profile's item element; where it names nothing, the kind of
    // feed the document is decides the items and their fields.
    std::vector<XmlElement*> items = XmlElementsByTagName(doc.get(), WideView(lpRss->szItemElement));
    FEED_KIND kind = FEED_KIND::Unknown;
    if (items.empty()) {
        const FEED_KIND recognised = RecogniseFeed(doc.get());
        items = FeedKindItems(doc.get(), recognised);
        if (!items.empty()) {
            kind = recognised;
        } else if (lpReport != nullptr) {
            lpReport->nElements = XmlCountElements(doc.get());
            lpReport->szKind = FeedKindName(recognised, doc.get());
        }
    }
    if (FEED_EXCHANGE* lpExchange = ExchangeOf(lpData))
        lpExchange->iItems = static_cast<int>(std::min<std::size_t>(items.size(), INT_MAX));
    if (lpReport != nullptr) {
        lpReport->iItems = static_cast<int>(std::min<std::size_t>(items.size(), INT_MAX));
        lpReport->szItemsFoundBy = kind == FEED_KIND::Unknown
                                       ? u"the profile's \"" + std::u16string(WideView(lpRss->szItemElement)) + u"\" elements"
                                       : FeedKindItemsName(kind);
    }

    // The items told during the parse came in the order their ends did: an
    // item inside another comes before it there, and then the readings of
    // the told items are not used.
    std::size_t nTold = kind == FEED_KIND::Unknown ? std::min(toldItems.Count(), items.size()) : 0;
    for (std::size_t k = 0; k < nTold; ++k)
        if (toldItems.At(k) != items[k]) nTold = 0;
    if (nTold == 0) toldItems.Stop();
    FEED_READING_RULES rules = profileRules;
    rules.kind = kind;
    // The rest, read once the loop gets there.
    std::optional<ITEM_READER> laterItems;

    int iStrips = 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (*pbStop) return abort(E_ABORT);
        if (k == nTold) laterItems.emplace(rules, items, nTold);
        ITEM_READING& r = k < nTold ? toldItems.Take(k) : laterItems->Take(k - nTold);
        if (kind == FEED_KIND::Unknown) {
            // Title, description, link: always all three, so an item can
            // raise a message for each.
            bool bValid = true;
            for (int i = 0; i < 3; ++i) {
                switch (ReportField(lpData, fieldRules[i], r.fields[i], feedAddress)) {
                case Selection::Abort: return AbortRetrieval(lpData, DISP_E_TYPEMISMATCH, r.fields[i].szWhy);
                case Selection::Rejected: bValid = false; break;
                case Selection::Value: break;
                }
            }
            if (!bValid) continue;
        }
        if (!r.bPicture) {
            if (lpReport != nullptr && lpReport->iWithoutPicture++ == 0)
                lpReport->szFirstDescription = r.szDescription.substr(0, QUOTED_DESCRIPTION);
            continue;
        }

        auto* lpStrip = new (std::nothrow) _COMIC_DATA{};
        if (lpStrip == nullptr) return abort(E_OUTOFMEMORY);
        lstrcpynW(lpStrip->szComicTitle, CleanFeedTitle(std::move(r.szTitle)).c_str(), TITLE_CAPACITY);
        lstrcpynW(lpStrip->szComicLink, r.szLink.c_str(), LINK_CAPACITY);
        lstrcpynW(lpStrip->szImageURL, r.picture.szImageURL.c_str(), 2048);
        lstrcpynW(lpStrip->szImageFileName, r.picture.szFileName.c_str(), 260);
        lstrcpynW(lpStrip->szHoverText, r.picture.szHoverText.c_str(), HOVER_TEXT_CAPACITY);
        if (!AppendStrip(lpData, lpStrip)) return abort(E_OUTOFMEMORY);
        if (lpReport != nullptr && iStrips == 0) lpReport->szFirstFoundIn = r.picture.szFoundIn;
        // The menu offers no more; the items after these would only cost
        // memory (a feed of tiny items holds hundreds of thousands).
        if (++iStrips == MAX_STRIPS) break;
    }
    return FALSE;
}

}  // namespace zandelle
