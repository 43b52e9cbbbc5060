#include "raytrace/loader/Operations.h"

#include "raytrace/loader/DynamicLibrary.h"

#include <cstring>

namespace lu {

namespace {

// Entry points a library may lack: the wrappers answer for them with an empty result.
const char* const kOptionalEntryPoints[] = {
    "luLibrarySetParameter",     "luLibraryGetParameter",       "luLibraryClearParameters",
    "luDeviceGetNumSamples",     "luDeviceGetSamplingStrategy", "luTextureCreateFromFile",
    "luTextureSetParamBool",     "luSceneGetGeometry",          "luMaterialGetName",
    "luMaterialGetParamColour",  "luMaterialGetParamFloat",     "luMaterialGetParamBool",
    "luMaterialGetParamString",  "luMaterialSetParamVector3f",  "luMaterialGetParamVector3f",
};

bool IsOptionalEntryPoint(const char* name)
{
    for (const char* optional : kOptionalEntryPoints)
        if (std::strcmp(optional, name) == 0)
            return true;
    return false;
}

} // namespace

Operations Operations::Resolve(const DynamicLibrary& library)
{
    Operations ops;
#define LU_RESOLVE_OPERATION(name) ops.name = reinterpret_cast<name##_f*>(library.Symbol(#name));
    LU_ENTRY_POINTS(LU_RESOLVE_OPERATION)
#undef LU_RESOLVE_OPERATION
    return ops;
}

const char* Operations::FirstMissingRequired() const
{
#define LU_CHECK_REQUIRED(name)                                                                         \
    if (!name && !IsOptionalEntryPoint(#name))                                                        \
        return #name;
    LU_ENTRY_POINTS(LU_CHECK_REQUIRED)
#undef LU_CHECK_REQUIRED
    return nullptr;
}

} // namespace lu
