#include "retrieval/kept_strips.h"

namespace zandelle {

std::u16string KeptProfileKey(const _PROFILE_DATA&) { return {}; }
std::u16string KeptFolder() { return {}; }
bool SaveKeptList(std::u16string_view, const KEPT_LIST&) { return false; }
bool LoadKeptList(std::u16string_view, KEPT_LIST* list) {
    *list = KEPT_LIST{};
    return false;
}
bool SaveKeptHealth(std::u16string_view, const PROFILE_HEALTH&) { return false; }
bool LoadKeptHealth(std::u16string_view, PROFILE_HEALTH* health) {
    *health = PROFILE_HEALTH{};
    return false;
}
bool KeepPicture(std::u16string_view, std::u16string_view, std::string_view) { return false; }
bool LoadKeptPicture(std::u16string_view, std::u16string_view, std::string*) { return false; }
void TrimKeptFolder(std::int64_t, std::uint64_t, std::int64_t) {}

}  // namespace zandelle
