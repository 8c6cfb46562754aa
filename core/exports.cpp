// The shared library the dock loads. Its code comes whole from the docklet's
// static library; the linker's version script exports the entry points and
// nothing else.
#include "core/entry_points.h"

// Referencing one entry point keeps the linker honest should the static
// library ever be linked without taking every member.
[[maybe_unused]] static const auto kEntryPoint = &OnCreate;
