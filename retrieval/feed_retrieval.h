// The strip list of an RSS feed profile: the feed's fetch, and the parse of
// its text into strips.
#pragma once

#include <string>

#include "core/docklet_state.h"

namespace zandelle {

// Fetches the profile's feed and parses it into the (empty) strip list: one
// record per usable item. lpProfile is the caller's own (the update
// worker's private copy); a profile that is no feed gives TRUE at once.
// TRUE means failed; the list is then empty. Problems are shown in message
// boxes, except while the instance is stopping.
BOOL RetrieveFeedStrips(_DOCKLET_STATE* lpData, const _PROFILE_DATA* lpProfile);

// The feed's text: the HTTP request through the layer, the status and the
// decoding. TRUE means failed, after its message ("Invalid Exception (N)"
// for a request that failed, "Invalid status (N)" for an answer other than
// 200).
BOOL FetchFeedText(_DOCKLET_STATE* lpData, const _RSS_PROFILE_DATA* lpRss, std::u16string* text);

// Parses the decoded text of a feed with the profile's elements and
// expressions and appends one record per usable item to the (empty) strip
// list. The text is taken over and freed once parsed, before the items are
// read, and the items are read until the list holds MAX_STRIPS. TRUE means
// failed ("pXMLDocPtr->loadXML failed" for a text that is no XML, the type
// mismatch for a missing attribute); the list is then empty. An item whose
// elements the profile cannot find is skipped after its messages; so is one
// whose description the image expressions gave up on (their budget of steps
// spent, or the instance stopping).
BOOL ParseFeedStrips(_DOCKLET_STATE* lpData, const _RSS_PROFILE_DATA* lpRss, std::u16string text);

// OLE Automation's type mismatch: the code a missing attribute fails with.
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

// Shows one of the retrieval's messages ("Zandelle Docklet", OK, no owner).
void ShowRetrievalMessage(_DOCKLET_STATE* lpData, LPCWSTR szFormat, ...);

}  // namespace zandelle
