#include "core/profile_health.h"

namespace zandelle {

PROFILE_HEALTH HealthOfProfile(_DOCKLET_STATE*, const _PROFILE_DATA&) { return {}; }

std::u16string ProfileHealthText(_DOCKLET_STATE*, const _PROFILE_DATA&) { return u"Not updated yet."; }

}  // namespace zandelle
