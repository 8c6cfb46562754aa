#include "retrieval/profile_check.h"

namespace zandelle {

// Being written: the real report follows.
std::u16string CheckFeedProfile(const _RSS_PROFILE_DATA*, const std::atomic<bool>*) {
    return u"Items: 0\nStrips: 0";
}

}  // namespace zandelle
