// The layer's side of the parser module (parser_module.h): every function of
// xml.h, html.h and regex.h loads libzandelle_parsers.so on its first use and
// calls through the module's table; CoFreeUnusedLibraries unloads it when no
// document or expression it made is alive and no call is inside it.
//
// Calls and the unload meet without a lock on the way in: a call counts
// itself in `calls`, then reads `table`; the unload clears `table`, then
// reads `calls` and `objects` (all sequentially consistent). Either the
// unload sees the call and leaves the module, or the call sees no table and
// waits on the lock, where it loads the module again if need be. A call
// counts what it made in `objects` before it counts itself out. A call on
// what the module made (an element, an expression) needs no count: while it
// lives the module stays, so it goes straight to `loaded`.
#include "platform/parser_module.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/html_quick.h"
#include "platform/module.h"

namespace platform {

namespace {

using detail::ParserModuleTable;

struct ThreadRecord;

struct ModuleState {
    std::mutex lock;  // loading, unloading, and what follows
    std::atomic<const ParserModuleTable*> table{nullptr};   // null while an unload looks
    std::atomic<const ParserModuleTable*> loaded{nullptr};  // null only while unloaded
    std::atomic<std::size_t> calls{0};    // calls inside the module
    std::atomic<std::size_t> objects{0};  // documents and expressions alive
    // One more at each unload; a thread's libxml2 state belongs to one.
    std::atomic<unsigned> generation{1};

    // Under lock.
    void* handle = nullptr;
    bool failed = false;  // not tried again until the next CoFreeUnusedLibraries
    std::vector<ThreadRecord*> threads;  // those with a libxml2 state of this generation
};

// Never destroyed: a thread may still parse while the process exits.
ModuleState& State() {
    static ModuleState* const state = new ModuleState;
    return *state;
}

// Which libxml2 state this thread has, so that it is freed by the unload or
// by this thread's end while the module is there, never by libxml2's own
// thread-exit destructor after the module has gone.
struct ThreadRecord {
    unsigned generation = 0;
    void* state = nullptr;

    ~ThreadRecord() {
        if (state == nullptr) return;
        ModuleState& s = State();
        std::lock_guard<std::mutex> lock(s.lock);
        if (generation != s.generation.load() || s.loaded.load() == nullptr) return;
        s.loaded.load()->releaseThreadState(state);
        s.threads.erase(std::remove(s.threads.begin(), s.threads.end(), this), s.threads.end());
    }
};

thread_local ThreadRecord tThread;

// The folder of this library, for the module beside it: never a search path.
void Anchor() {}

void Load(ModuleState& s) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&Anchor), &info) == 0 || info.dli_fname == nullptr) return;
    std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return;
    path.resize(slash + 1);
    path += detail::kParserModuleFile;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return;
    const auto entry = reinterpret_cast<ZandelleParserModuleFn>(dlsym(handle, detail::kParserModuleEntry));
    const ParserModuleTable* table = entry != nullptr ? entry() : nullptr;
    if (table == nullptr || table->version != detail::kParserModuleVersion || table->size != sizeof(ParserModuleTable)) {
        dlclose(handle);
        return;
    }
    s.handle = handle;
    s.loaded.store(table);
    s.table.store(table);
}

// One call inside the module: the table while it lasts, null when the
// module cannot be had.
class Call {
public:
    Call() : table_(Enter()) {}
    ~Call() {
        if (table_ != nullptr) State().calls.fetch_sub(1);
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    explicit operator bool() const { return table_ != nullptr; }
    const ParserModuleTable* operator->() const { return table_; }
    const ParserModuleTable* get() const { return table_; }

private:
    static const ParserModuleTable* Enter() {
        ModuleState& s = State();
        s.calls.fetch_add(1);
        if (const ParserModuleTable* table = s.table.load()) return table;
        s.calls.fetch_sub(1);
        std::lock_guard<std::mutex> lock(s.lock);
        const ParserModuleTable* table = s.loaded.load();
        if (table == nullptr && !s.failed) {
            Load(s);
            table = s.loaded.load();
            s.failed = table == nullptr;
        }
        if (table == nullptr) return nullptr;
        s.calls.fetch_add(1);
        return table;
    }

    const ParserModuleTable* table_;
};

// This thread's libxml2 state is noted once per generation of the module,
// by a call that keeps the module there.
void NoteLibxml2Thread(const ParserModuleTable* table) {
    ModuleState& s = State();
    const unsigned generation = s.generation.load(std::memory_order_relaxed);  // fixed while we call
    ThreadRecord& record = tThread;
    if (record.generation == generation) return;
    void* state = table->threadState();
    std::lock_guard<std::mutex> lock(s.lock);
    record.generation = generation;
    record.state = state;
    if (state != nullptr) s.threads.push_back(&record);
}

// The module that made a document or an expression still alive.
const ParserModuleTable* Holding() { return State().loaded.load(std::memory_order_acquire); }

// A query on what a document holds: nothing for nothing, without loading
// the module for it.
template <typename Fn, typename Object, typename... Args>
auto Query(Fn ParserModuleTable::*function, Object* object, Args&&... args) {
    using Result = std::invoke_result_t<Fn, Object*, Args...>;
    const ParserModuleTable* table = object != nullptr ? Holding() : nullptr;
    if (table == nullptr) return Result{};
    return (table->*function)(object, std::forward<Args>(args)...);
}

}  // namespace

void CoFreeUnusedLibraries() {
    ModuleState& s = State();
    std::lock_guard<std::mutex> lock(s.lock);
    s.failed = false;
    const ParserModuleTable* table = s.loaded.load();
    if (table == nullptr) return;
    s.table.store(nullptr);
    if (s.calls.load() != 0 || s.objects.load() != 0) {
        s.table.store(table);
        return;
    }
    std::vector<void*> states;
    states.reserve(s.threads.size());
    for (const ThreadRecord* record : s.threads) states.push_back(record->state);
    table->shutdown(states.data(), states.size());
    s.threads.clear();
    s.generation.fetch_add(1);
    s.loaded.store(nullptr);
    dlclose(s.handle);
    s.handle = nullptr;
}

XmlDocument* XmlLoad(std::u16string_view text) {
    const Call call;
    if (!call) return nullptr;
    XmlDocument* doc = call->xmlLoad(text);
    NoteLibxml2Thread(call.get());
    if (doc != nullptr) State().objects.fetch_add(1);
    return doc;
}

XmlDocument* XmlLoadUtf8(std::string_view text) { return XmlLoadUtf8(text, XmlWatch{}); }

XmlDocument* XmlLoadUtf8(std::string_view text, const XmlWatch& watch) {
    const Call call;
    if (!call) return nullptr;
    XmlDocument* doc = call->xmlLoadUtf8Watched(text, watch);
    NoteLibxml2Thread(call.get());
    if (doc != nullptr) State().objects.fetch_add(1);
    return doc;
}

void XmlFree(XmlDocument* doc) {
    const ParserModuleTable* table = doc != nullptr ? Holding() : nullptr;
    if (table == nullptr) return;
    table->xmlFree(doc);
    NoteLibxml2Thread(table);
    State().objects.fetch_sub(1);
}

std::vector<XmlElement*> XmlElementsByTagName(XmlDocument* doc, std::u16string_view name) {
    return Query(&ParserModuleTable::xmlElementsByTagNameOfDocument, doc, name);
}

std::vector<XmlElement*> XmlElementsByTagName(XmlElement* element, std::u16string_view name) {
    return Query(&ParserModuleTable::xmlElementsByTagNameOfElement, element, name);
}

std::optional<std::u16string> XmlGetAttribute(XmlElement* element, std::u16string_view name) {
    return Query(&ParserModuleTable::xmlGetAttribute, element, name);
}

std::u16string XmlText(XmlElement* element) { return Query(&ParserModuleTable::xmlText, element); }

XmlElement* XmlRootElement(XmlDocument* doc) { return Query(&ParserModuleTable::xmlRootElement, doc); }

std::u16string XmlLocalName(XmlElement* element) { return Query(&ParserModuleTable::xmlLocalName, element); }

std::u16string XmlNamespaceUri(XmlElement* element) { return Query(&ParserModuleTable::xmlNamespaceUri, element); }

std::vector<XmlElement*> XmlElementsByNamespace(XmlElement* element, std::u16string_view namespaceUri,
                                                std::u16string_view localName) {
    return Query(&ParserModuleTable::xmlElementsByNamespaceOfElement, element, namespaceUri, localName);
}

std::vector<XmlElement*> XmlElementsByNamespace(XmlDocument* doc, std::u16string_view namespaceUri,
                                                std::u16string_view localName) {
    return Query(&ParserModuleTable::xmlElementsByNamespaceOfDocument, doc, namespaceUri, localName);
}

std::vector<XmlElement*> XmlChildElements(XmlElement* element, std::u16string_view namespaceUri,
                                          std::u16string_view localName) {
    return Query(&ParserModuleTable::xmlChildElements, element, namespaceUri, localName);
}

std::optional<std::u16string> XmlGetAttributeNS(XmlElement* element, std::u16string_view namespaceUri,
                                                std::u16string_view localName) {
    return Query(&ParserModuleTable::xmlGetAttributeNS, element, namespaceUri, localName);
}

std::u16string XmlBase(XmlElement* element) { return Query(&ParserModuleTable::xmlBase, element); }

std::size_t XmlCountElements(XmlDocument* doc) { return Query(&ParserModuleTable::xmlCountElements, doc); }

std::vector<HtmlImage> HtmlImages(std::u16string_view html, std::size_t maxImages) {
    // The first image of a plain description is read here, without the
    // module (a hover text of each item of a large feed asks for it).
    if (maxImages == 1) {
        if (std::optional<std::vector<HtmlImage>> quick = detail::QuickFirstHtmlImage(html)) return std::move(*quick);
    }
    return detail::ParsedHtmlImages(html, maxImages);
}

std::vector<HtmlImage> detail::ParsedHtmlImages(std::u16string_view html, std::size_t maxImages) {
    const Call call;
    if (!call) return {};
    std::vector<HtmlImage> images = call->htmlImages(html, maxImages);
    NoteLibxml2Thread(call.get());
    return images;
}

std::u16string HtmlDecodeEntities(std::u16string_view text) {
    const Call call;
    if (!call) return std::u16string(text);  // the text as it is, as for one without references
    return call->htmlDecodeEntities(text);
}

Regex* RegexCompile(std::string_view pattern) {
    const Call call;
    if (!call) return nullptr;
    Regex* regex = call->regexCompile(pattern);
    if (regex != nullptr) State().objects.fetch_add(1);
    return regex;
}

void RegexFree(Regex* regex) {
    const ParserModuleTable* table = regex != nullptr ? Holding() : nullptr;
    if (table == nullptr) return;
    table->regexFree(regex);
    State().objects.fetch_sub(1);
}

RegexResult RegexSearch(const Regex* regex, std::string_view text, std::size_t* matchStart,
                        std::size_t* matchLength, const RegexLimits& limits) {
    const ParserModuleTable* table = regex != nullptr ? Holding() : nullptr;
    if (table == nullptr) {
        // As the module answers for no expression.
        if (limits.stepsTaken != nullptr) *limits.stepsTaken = 0;
        return RegexResult::Error;
    }
    return table->regexSearch(regex, text, matchStart, matchLength, limits);
}

}  // namespace platform
