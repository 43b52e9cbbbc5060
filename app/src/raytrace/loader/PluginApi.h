/* The C contract between the program and a ray-tracer plug-in library (liblumo*.so). Every
 * renderer library, and every test double of one, compiles against this header: it declares each
 * of the 89 entry points through its function type, so a definition that drifts from the contract
 * fails to compile instead of crashing at run time. The loader resolves the same names with dlsym
 * and stores pointers of these types.
 *
 * Objects are opaque to the program. Create, Copy, AddRef and Get hand the caller one reference,
 * which it gives back with the family's Release. */
#pragma once

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

/* Opaque plug-in objects. */
typedef struct luDeviceObject luDeviceObject;
typedef struct luCameraObject luCameraObject;
typedef struct luTextureObject luTextureObject;
typedef struct luSceneObject luSceneObject;
typedef struct luMaterialObject luMaterialObject;
typedef struct luMediumObject luMediumObject;
typedef struct luGeometryObject luGeometryObject;

/* Geometry buffers of luGeometryMapBuffer; the stride comes back in 4-byte units. */
enum {
    LU_BUFFER_INDICES = 0x1000000,   /* three 32-bit indices per triangle */
    LU_BUFFER_POSITIONS = 0x2000000, /* three floats per vertex */
    LU_BUFFER_NORMALS = 0xa000000,   /* three floats per vertex */
    LU_BUFFER_TEXCOORDS = 0xb000000  /* two floats per vertex */
};

/* Texel kinds of luTextureCreate. */
enum {
    LU_TEXTURE_BYTE1 = 0,  /* one byte per texel */
    LU_TEXTURE_BYTE3 = 1,  /* three bytes per texel */
    LU_TEXTURE_FLOAT1 = 2, /* one float per texel */
    LU_TEXTURE_FLOAT3 = 3  /* three floats per texel */
};

/* Bit 0 of luLibraryGetFlags: the library renders on networked nodes. */
enum { LU_LIBRARY_DISTRIBUTED = 1 };

/* Receives the plug-in's log lines: source, text, the user pointer given at registration. */
typedef void (*luMessageFunction)(const char* source, const char* text, void* user);
/* Called during luDeviceRender: progress below 1.0 is an intermediate frame, 1.0 the final one. */
typedef void (*luRenderCallbackFunction)(float progress, void* user);

/* Library (9). */
typedef const char* luLibraryGetName_f(void);
typedef int luLibraryGetFlags_f(void);
typedef int luLibraryGetHardwareScore_f(void); /* 0: unusable on this machine */
typedef int luLibraryGetID_f(void);
typedef void luLibrarySetMessageFunction_f(luMessageFunction function, void* user);
typedef void luLibrarySetParameter_f(const char* name, const char* value);
typedef int luLibraryGetParameter_f(const char* query, char* buffer, int bufferSize); /* non-zero: success */
typedef void luLibraryClearParameters_f(void);
typedef luDeviceObject* luLibraryCreateDevice_f(int flags, int resourcePercent);

/* Device (15). */
typedef luDeviceObject* luDeviceAddRef_f(luDeviceObject* device);
typedef void luDeviceRelease_f(luDeviceObject* device);
typedef void luDeviceSetNumSamples_f(luDeviceObject* device, int count, int perPass);
typedef int luDeviceGetNumSamples_f(luDeviceObject* device);
typedef void luDeviceSetSamplingStrategy_f(luDeviceObject* device, int strategy);
typedef int luDeviceGetSamplingStrategy_f(luDeviceObject* device);
/* Returns 0, or an error code, once the render is finished or aborted. */
typedef int luDeviceRender_f(luDeviceObject* device, luSceneObject* scene, luCameraObject* camera, int width,
                             int height, void* reserved);
typedef void luDeviceRenderCallback_f(luDeviceObject* device, luRenderCallbackFunction callback, void* user);
/* Callable from any thread while luDeviceRender runs. */
typedef void luDeviceAbortRender_f(luDeviceObject* device, bool wait);
/* Four bytes per pixel (red, green, blue, alpha); the row length comes back in pixels. */
typedef const unsigned char* luDeviceMapFramebuffer_f(luDeviceObject* device, int buffer, int* width, int* height,
                                                      int* rowLength);
typedef unsigned int luDeviceGetOGLTexture_f(luDeviceObject* device);
typedef void luDeviceUnmapFramebuffer_f(luDeviceObject* device, int buffer);
typedef void luDeviceSetRenderFlags_f(luDeviceObject* device, int flags);
typedef int luDeviceGetRenderFlags_f(luDeviceObject* device);
typedef void luDeviceSetColourCorrection_f(luDeviceObject* device, float contrast, float brightness,
                                           float saturation, float hueDegrees);

/* Camera (6). */
typedef luCameraObject* luCameraCreate_f(luDeviceObject* device, const char* type);
typedef luCameraObject* luCameraAddRef_f(luCameraObject* camera);
typedef void luCameraRelease_f(luCameraObject* camera);
typedef void luCameraSetFOV_f(luCameraObject* camera, float fov);
typedef void luCameraSetMatrix_f(luCameraObject* camera, const float* matrix16);
typedef void luCameraSetParamString_f(luCameraObject* camera, const char* name, const char* value);

/* Texture (8). */
typedef luTextureObject* luTextureCreate_f(luDeviceObject* device, int kind, int width, int height);
typedef luTextureObject* luTextureCreateFromFile_f(luDeviceObject* device, const char* path);
typedef luTextureObject* luTextureAddRef_f(luTextureObject* texture);
typedef void luTextureRelease_f(luTextureObject* texture);
/* The stride comes back in bytes. */
typedef void* luTextureMapBuffer_f(luTextureObject* texture, int* stride);
typedef void luTextureUnmapBuffer_f(luTextureObject* texture);
typedef void luTextureSetParamFloat_f(luTextureObject* texture, const char* name, float value);
typedef void luTextureSetParamBool_f(luTextureObject* texture, const char* name, bool value);

/* Scene (12). */
typedef luSceneObject* luSceneCreate_f(luDeviceObject* device);
typedef luSceneObject* luSceneAddRef_f(luSceneObject* scene);
typedef void luSceneRelease_f(luSceneObject* scene);
typedef void luSceneSetEnvironmentLighting_f(luSceneObject* scene, luTextureObject* texture);
typedef void luSceneSetEnvironmentLightingMatrix_f(luSceneObject* scene, const float* matrix16);
typedef void luSceneSetEnvironmentColourCorrection_f(luSceneObject* scene, float diffuseBrightness, float contrast,
                                                     float brightness);
typedef void luSceneClearBackplate_f(luSceneObject* scene);
/* Two linear RGB colours, three floats each. */
typedef void luSceneSetBackplateColour_f(luSceneObject* scene, const float* first, const float* second);
typedef void luSceneSetBackplateTexture_f(luSceneObject* scene, luTextureObject* texture);
/* Two corners, three floats each. */
typedef void luSceneSetBackplateTextureCoords_f(luSceneObject* scene, const float* corner1, const float* corner2);
typedef void luSceneSetBackplateForegroundTexture_f(luSceneObject* scene, luTextureObject* colour,
                                                    luTextureObject* alpha);
/* The index-th geometry of the scene, or null past the last. */
typedef luGeometryObject* luSceneGetGeometry_f(luSceneObject* scene, int index);

/* Material (21). Getters return true when the parameter is present. */
typedef luMaterialObject* luMaterialCreate_f(luDeviceObject* device, const char* type);
typedef luMaterialObject* luMaterialAddRef_f(luMaterialObject* material);
typedef void luMaterialRelease_f(luMaterialObject* material);
typedef luMaterialObject* luMaterialCopy_f(luMaterialObject* material);
typedef const char* luMaterialGetType_f(luMaterialObject* material);
typedef void luMaterialSetName_f(luMaterialObject* material, const char* name);
typedef const char* luMaterialGetName_f(luMaterialObject* material);
typedef void luMaterialSetParamColour_f(luMaterialObject* material, const char* name, const float* rgb);
typedef bool luMaterialGetParamColour_f(luMaterialObject* material, const char* name, float* rgb);
typedef void luMaterialSetParamTexture_f(luMaterialObject* material, const char* name, luTextureObject* texture);
/* Hands out one reference to the texture when present. */
typedef bool luMaterialGetParamTexture_f(luMaterialObject* material, const char* name, luTextureObject** texture);
typedef void luMaterialSetParamFloat_f(luMaterialObject* material, const char* name, float value);
typedef bool luMaterialGetParamFloat_f(luMaterialObject* material, const char* name, float* value);
typedef void luMaterialSetParamBool_f(luMaterialObject* material, const char* name, bool value);
typedef bool luMaterialGetParamBool_f(luMaterialObject* material, const char* name, bool* value);
typedef void luMaterialSetParamString_f(luMaterialObject* material, const char* name, const char* value);
/* The text stays valid while the material lives and the parameter is unchanged. */
typedef bool luMaterialGetParamString_f(luMaterialObject* material, const char* name, const char** value);
typedef void luMaterialSetParamVector3f_f(luMaterialObject* material, const char* name, const float* xyz);
typedef bool luMaterialGetParamVector3f_f(luMaterialObject* material, const char* name, float* xyz);
typedef void luMaterialSetParamMaterial_f(luMaterialObject* material, const char* name, luMaterialObject* value);
/* Hands out one reference to the material when present. */
typedef bool luMaterialGetParamMaterial_f(luMaterialObject* material, const char* name, luMaterialObject** value);

/* Medium (7). */
typedef luMediumObject* luMediumCreate_f(luDeviceObject* device, const char* type);
typedef luMediumObject* luMediumAddRef_f(luMediumObject* medium);
typedef void luMediumRelease_f(luMediumObject* medium);
typedef void luMediumSetParamColour_f(luMediumObject* medium, const char* name, const float* rgb);
typedef void luMediumSetParamFloat_f(luMediumObject* medium, const char* name, float value);
typedef void luMediumSetParamString_f(luMediumObject* medium, const char* name, const char* value);
typedef void luMediumSetParamInt_f(luMediumObject* medium, const char* name, int value);

/* Geometry (11). */
typedef luGeometryObject* luGeometryCreate_f(luSceneObject* scene, int vertexCount, int triangleCount);
typedef luGeometryObject* luGeometryAddRef_f(luGeometryObject* geometry);
typedef void luGeometryRelease_f(luGeometryObject* geometry);
typedef void luGeometrySetName_f(luGeometryObject* geometry, const char* name);
typedef void luGeometrySetFlags_f(luGeometryObject* geometry, int flags);
/* buffer: one of LU_BUFFER_*; the stride comes back in 4-byte units. */
typedef void* luGeometryMapBuffer_f(luGeometryObject* geometry, int buffer, int* stride);
typedef void luGeometryUnmapBuffer_f(luGeometryObject* geometry, int buffer);
typedef void luGeometrySetMaterial_f(luGeometryObject* geometry, luMaterialObject* material);
typedef luMaterialObject* luGeometryGetMaterial_f(luGeometryObject* geometry);
typedef void luGeometrySetMedium_f(luGeometryObject* geometry, luMediumObject* medium);
typedef luMediumObject* luGeometryGetMedium_f(luGeometryObject* geometry);

/* Every entry point by name, in the contract's order: X(name) for each. */
#define LU_ENTRY_POINTS(X)                                                                                    \
    X(luLibraryGetName) X(luLibraryGetFlags) X(luLibraryGetHardwareScore) X(luLibraryGetID)                   \
    X(luLibrarySetMessageFunction) X(luLibrarySetParameter) X(luLibraryGetParameter)                          \
    X(luLibraryClearParameters) X(luLibraryCreateDevice)                                                      \
    X(luDeviceAddRef) X(luDeviceRelease) X(luDeviceSetNumSamples) X(luDeviceGetNumSamples)                    \
    X(luDeviceSetSamplingStrategy) X(luDeviceGetSamplingStrategy) X(luDeviceRender) X(luDeviceRenderCallback) \
    X(luDeviceAbortRender) X(luDeviceMapFramebuffer) X(luDeviceGetOGLTexture) X(luDeviceUnmapFramebuffer)     \
    X(luDeviceSetRenderFlags) X(luDeviceGetRenderFlags) X(luDeviceSetColourCorrection)                        \
    X(luCameraCreate) X(luCameraAddRef) X(luCameraRelease) X(luCameraSetFOV) X(luCameraSetMatrix)             \
    X(luCameraSetParamString)                                                                                 \
    X(luTextureCreate) X(luTextureCreateFromFile) X(luTextureAddRef) X(luTextureRelease)                      \
    X(luTextureMapBuffer) X(luTextureUnmapBuffer) X(luTextureSetParamFloat) X(luTextureSetParamBool)          \
    X(luSceneCreate) X(luSceneAddRef) X(luSceneRelease) X(luSceneSetEnvironmentLighting)                      \
    X(luSceneSetEnvironmentLightingMatrix) X(luSceneSetEnvironmentColourCorrection) X(luSceneClearBackplate)  \
    X(luSceneSetBackplateColour) X(luSceneSetBackplateTexture) X(luSceneSetBackplateTextureCoords)            \
    X(luSceneSetBackplateForegroundTexture) X(luSceneGetGeometry)                                             \
    X(luMaterialCreate) X(luMaterialAddRef) X(luMaterialRelease) X(luMaterialCopy) X(luMaterialGetType)       \
    X(luMaterialSetName) X(luMaterialGetName) X(luMaterialSetParamColour) X(luMaterialGetParamColour)         \
    X(luMaterialSetParamTexture) X(luMaterialGetParamTexture) X(luMaterialSetParamFloat)                      \
    X(luMaterialGetParamFloat) X(luMaterialSetParamBool) X(luMaterialGetParamBool)                            \
    X(luMaterialSetParamString) X(luMaterialGetParamString) X(luMaterialSetParamVector3f)                     \
    X(luMaterialGetParamVector3f) X(luMaterialSetParamMaterial) X(luMaterialGetParamMaterial)                 \
    X(luMediumCreate) X(luMediumAddRef) X(luMediumRelease) X(luMediumSetParamColour) X(luMediumSetParamFloat) \
    X(luMediumSetParamString) X(luMediumSetParamInt)                                                          \
    X(luGeometryCreate) X(luGeometryAddRef) X(luGeometryRelease) X(luGeometrySetName) X(luGeometrySetFlags)   \
    X(luGeometryMapBuffer) X(luGeometryUnmapBuffer) X(luGeometrySetMaterial) X(luGeometryGetMaterial)         \
    X(luGeometrySetMedium) X(luGeometryGetMedium)

/* The entry points a plug-in library defines. */
#define LU_DECLARE_ENTRY_POINT(name) name##_f name;
LU_ENTRY_POINTS(LU_DECLARE_ENTRY_POINT)
#undef LU_DECLARE_ENTRY_POINT

#ifdef __cplusplus
}
#endif
