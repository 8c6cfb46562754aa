// The update cycle: applying the current profile, and the hourly update of
// the strip list on a worker thread of its own.
#pragma once

#include "core/docklet_state.h"

namespace zandelle {

// Puts the current settings into effect (icon, menu bitmap, skin), arms the
// update timer and starts the first update for that reason. UI thread.
void ApplyCurrentProfile(_DOCKLET_STATE* lpData, UpdateReason reason);

// Stops the update timer and starts the update worker for that reason
// unless one runs; an update asked for while an unattended one runs makes
// that one's messages from then on shown. UI thread.
void StartUpdate(_DOCKLET_STATE* lpData, UpdateReason reason);

// The worker: empties the strip list, refills it from a private copy of the
// current profile, selects the first strip and re-arms the timer. Its
// messages are shown or noted as lpData->updateReason says (see
// ShowRetrievalMessage); a list it fills clears szLastUpdateFailure. Exit
// code 0.
DWORD UpdateWorkerProc(void* lpParameter);

// Whether an update worker is running (its handle may be kept, closed only
// by the UI thread, after it ended).
bool UpdateRunning(_DOCKLET_STATE* lpData);

}  // namespace zandelle
