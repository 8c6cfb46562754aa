// The update cycle: applying the current profile, and the hourly update of
// the strip list on a worker thread of its own.
#pragma once

#include <string>

#include "core/docklet_state.h"

namespace zandelle {

// Puts the current settings into effect (icon, menu bitmap, skin), arms the
// update timer and starts the first update for that reason. UI thread.
void ApplyCurrentProfile(_DOCKLET_STATE* lpData, UpdateReason reason);

// Stops the update timer and starts the update worker for that reason
// unless one runs; an update asked for while an unattended one runs makes
// that one's messages from then on shown. UI thread.
void StartUpdate(_DOCKLET_STATE* lpData, UpdateReason reason);

// The worker: shows the profile's kept list at once when the list shown is
// not the profile's, then fills a new list beside it from a private copy of
// the current profile (a conditional request with the kept list's
// validators); a new list replaces the shown one and is kept, a failure or
// a 304 leaves the shown one. It notes the profile's health, tells of a new
// strip (a desktop notification), and arms the timer for the next update:
// an hour (with the instance's jitter) after a success, the back-off or the
// server's Retry-After after a failure (NextUpdateDelay). Its messages are
// shown or noted as lpData->updateReason says (see ShowRetrievalMessage); a
// success clears szLastUpdateFailure. Exit code 0.
DWORD UpdateWorkerProc(void* lpParameter);

// Opens the strip window on the strip of that key (a notification's
// action), or the newest strip when the list no longer holds it; an open
// window shows it instead. UI thread.
void OpenNewestStrip(_DOCKLET_STATE* lpData, const std::u16string& szStripKey);

// Whether an update worker is running (its handle may be kept, closed only
// by the UI thread, after it ended).
bool UpdateRunning(_DOCKLET_STATE* lpData);

}  // namespace zandelle
