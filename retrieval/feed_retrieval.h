// The strip list of an RSS feed profile.
#pragma once

#include "core/docklet_state.h"

namespace zandelle {

// Fetches and parses the current profile's feed and appends one record per
// usable item to the (empty) strip list. TRUE means failed; the list is then
// empty. Problems are shown in message boxes, except while the instance is
// stopping.
BOOL RetrieveFeedStrips(_DOCKLET_STATE* lpData);

// OLE Automation's type mismatch: the code a missing attribute fails with.
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

// Shows one of the retrieval's messages ("Zandelle Docklet", OK, no owner).
void ShowRetrievalMessage(_DOCKLET_STATE* lpData, LPCWSTR szFormat, ...);

}  // namespace zandelle
