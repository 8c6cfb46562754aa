#include "core/update_cycle.h"

namespace zandelle {

void StartUpdate(_DOCKLET_STATE* lpData) {
    // The update worker and its retrieval are not part of the docklet yet.
    (void)lpData;
}

}  // namespace zandelle
