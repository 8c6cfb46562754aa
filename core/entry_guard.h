// What an entry point does when memory runs out under it: the operation is
// abandoned, the user is told, and nothing escapes into the dock. The lists
// are left as they were before the failing call (AeDynArray never changes
// on a failed allocation), so the instance stays usable.
#pragma once

#include <new>

#include "core/docklet_state.h"

namespace zandelle {

void ReportOutOfMemory(LPCWSTR szEntryPoint);

template <typename R, typename Body>
R GuardEntry(LPCWSTR szEntryPoint, R onFailure, Body&& body) {
    try {
        return body();
    } catch (AeDynArray<_PROFILE_DATA>::exception) {
    } catch (AeDynArray<_COMIC_DATA>::exception) {
    } catch (const std::bad_alloc&) {
    }
    ReportOutOfMemory(szEntryPoint);
    return onFailure;
}

template <typename Body>
void GuardEntry(LPCWSTR szEntryPoint, Body&& body) {
    GuardEntry(szEntryPoint, 0, [&] {
        body();
        return 0;
    });
}

}  // namespace zandelle
