// The feed test: a retrieval on a scratch instance whose report collects
// what a real one would show and find, told as lines a user reads.
#include <memory>

#include "retrieval/feed_retrieval.h"
#include "retrieval/profile_check.h"

namespace zandelle {

namespace {

std::u16string Number(long long n) { return Utf8ToUtf16(std::to_string(n)); }

// A quoted text on one line: its line breaks as blanks.
std::u16string OneLine(std::u16string text) {
    // Replaces one character by one, so the length stays and a CR LF pair becomes two blanks.
    for (char16_t& c : text)
        if (c == u'\r' || c == u'\n' || c == u'\t') c = u' ';
    return text;
}

}  // namespace

// Runs the real fetch and parse on a state of its own. With the report attached,
// ShowRetrievalMessage collects its messages there instead of opening a box, and a non-null pbStop
// takes the place of the state's own stop flag.
std::u16string CheckFeedProfile(const _RSS_PROFILE_DATA* lpRss, const std::atomic<bool>* pbStop) {
    _FEED_REPORT report;
    report.pbStop = pbStop;
    auto lpScratch = std::make_unique<_DOCKLET_STATE>();
    lpScratch->iCurrentStrip = -1;
    lpScratch->iCurrentProfile = -1;
    lpScratch->lpFeedReport = &report;

    std::string text;
    std::u16string address;
    // Both calls return TRUE on failure, so the parse runs only after a good fetch. An empty
    // address is passed as null, which makes the parse name the profile's feed address.
    const BOOL bFailed = FetchFeedText(lpScratch.get(), lpRss, &text, &address) ||
                         ParseFeedStripsUtf8(lpScratch.get(), lpRss, std::move(text),
                                             address.empty() ? nullptr : address.c_str());

    _COMIC_DATA first{};
    const unsigned nStrips = lpScratch->strips.Count();
    // Copied before FreeStrips, because the lines below quote the strip once the list is gone.
    if (nStrips > 0) first = *lpScratch->strips.Item(0);
    FreeStrips(lpScratch.get());

    std::u16string out;
    auto line = [&out](const std::u16string& text) {
        if (!out.empty()) out += u"\n";
        out += text;
    };
    // Set only once the document has loaded, so a failed fetch shows no item count instead of a
    // misleading "Items: 0".
    if (report.bParsed) {
        std::u16string items = u"Items: " + Number(report.iItems);
        if (report.iItems > 0) items += u" (" + report.szItemsFoundBy + u")";
        line(items);
    }
    line(u"Strips: " + Number(bFailed ? 0 : nStrips));
    if (!bFailed && nStrips > 0) {
        line(u"First strip: " + std::u16string(WideView(first.szComicTitle)));
        line(u"Image: " + std::u16string(WideView(first.szImageURL)) + u" (found " + report.szFirstFoundIn + u")");
        if (first.szHoverText[0] != 0) line(u"Hover text: " + OneLine(std::u16string(WideView(first.szHoverText))));
        if (report.iWithoutPicture > 0)
            line(u"Items without a picture: " + Number(report.iWithoutPicture) + u" (first description: " +
                 OneLine(report.szFirstDescription) + u")");
    } else if (report.bParsed && report.iItems == 0 && !bFailed) {
        // The parse fills nElements and szKind just when neither the profile's element nor the
        // recognised kind gave any item, which is this case.
        line(u"No \"" + std::u16string(WideView(lpRss->szItemElement)) + u"\" element in the feed (" +
             Number(static_cast<long long>(report.nElements)) + u" elements of kind " + report.szKind + u" found)");
    } else if (!bFailed && report.iWithoutPicture > 0) {
        line(u"No image address found in " + Number(report.iWithoutPicture) + u" items (first description: " +
             OneLine(report.szFirstDescription) + u")");
    }
    // What the update would have shown, the failure's own messages included.
    constexpr std::size_t SHOWN = 5;
    // Seven messages give five lines and then "(and 2 more messages)".
    for (std::size_t i = 0; i < report.messages.size() && i < SHOWN; ++i) line(report.messages[i]);
    if (report.messages.size() > SHOWN)
        line(u"(and " + Number(static_cast<long long>(report.messages.size() - SHOWN)) + u" more messages)");
    return out;
}

}  // namespace zandelle
