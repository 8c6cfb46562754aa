#include "retrieval/profile_check.h"

namespace zandelle {

// Being written: the real report follows.
std::u16string CheckDatedProfile(const _GOCOMICS_PROFILE_DATA*, const std::atomic<bool>*) { return u""; }

}  // namespace zandelle
