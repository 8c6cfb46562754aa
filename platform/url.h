// Web addresses: resolving a reference against a base (RFC 3986, section 5).
#pragma once

#include <string>
#include <string_view>

#include "platform/wintypes.h"

namespace platform {

// The target of reference resolved against base, as RFC 3986 section 5.2
// resolves it (dot segments removed, the reference's query and fragment
// kept), with the characters written as they were (no percent-encoding is
// added or removed, host case kept). A reference that has its own scheme is
// returned as it stands (dot segments removed). Empty when the result would
// have no scheme (the base is empty or relative and so is the reference).
// Leading and trailing white space of both is ignored, as browsers do.
ZP_EXPORT std::u16string ResolveUrl(std::u16string_view base, std::u16string_view reference);

}  // namespace platform
