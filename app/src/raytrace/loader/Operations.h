#pragma once

#include "raytrace/loader/PluginApi.h"

namespace lu {

class DynamicLibrary;

/// The entry points of one plug-in library, resolved by name; a name the library does not export
/// leaves its pointer null.
struct Operations
{
#define LU_OPERATION_MEMBER(name) name##_f* name = nullptr;
    LU_ENTRY_POINTS(LU_OPERATION_MEMBER)
#undef LU_OPERATION_MEMBER

    /// Resolves all 89 names in library.
    static Operations Resolve(const DynamicLibrary& library);

    /// The first entry point, in the contract's order, that the program calls but this table lacks
    /// (the loader's own five, and every one the renderer, the scene translation and the panels
    /// use), or null when all are there. Only the getters nobody calls yet, the parameter calls
    /// reached through the keyed operations and luTextureCreateFromFile may be missing.
    const char* FirstMissingRequired() const;
};

} // namespace lu
