/*
 * Routes calls made on handles to the plug-in library that owns each handle's object, so renderers
 * from several libraries can be used side by side. Each public function is a single call to one of
 * four templates, chosen by what comes back: nothing, a plain value, a new handle, or a handle
 * written through an output pointer. All four look up the function pointer through EntryPoint,
 * which is the one place where handles and missing entry points are checked. The code keeps no
 * state of its own, so reference counts, mapped buffers and parameters live in the plug-in. An
 * object created from a device or scene takes over that handle's library, and its later calls go
 * to the same plug-in.
 */
#include "raytrace/loader/Wrappers.h"

#include "raytrace/loader/Library.h"

namespace lu {

namespace {

// The entry point of the handle's library, or null when the handle is empty or the library lacks it.
template <class Object, class Function>
Function* EntryPoint(const Handle<Object>& handle, Function* Operations::*entry)
{
    // Both halves are tested before the library is dereferenced, so a handle with just one of them
    // set counts as empty too.
    if (!handle.object || !handle.library)
        return nullptr;
    // The call to Ops() binds tighter than .*, so this reads the chosen member of the returned
    // table. The result is a plain function pointer that still has to be tested by the caller.
    return handle.library->Ops().*entry;
}

// Function is deduced from the member pointer, for example void(luDeviceObject*, int, int) for
// luDeviceSetNumSamples, so a wrong argument count fails to compile. Arguments travel by value:
// pointers are handed on as they are, and the data behind them is not copied here.
template <class Object, class Function, class... Arguments>
void Forward(const Handle<Object>& handle, Function* Operations::*entry, Arguments... arguments)
{
    // The pointer is fetched once and called only inside the test, which is what makes a call on
    // an empty handle do nothing.
    if (Function* function = EntryPoint(handle, entry))
        function(handle.object, arguments...);
}

// Result is deduced from empty alone, so callers must pass a fallback of the exact return type. A
// bare nullptr would deduce std::nullptr_t and not compile, hence the static_casts and the 0u
// further down.
template <class Result, class Object, class Function, class... Arguments>
Result ForwardValue(Result empty, const Handle<Object>& handle, Function* Operations::*entry, Arguments... arguments)
{
    Function* function = EntryPoint(handle, entry);
    return function ? function(handle.object, arguments...) : empty;
}

// Pairs what the plug-in handed out with the library of the handle it came from.
template <class Result, class Object, class Function, class... Arguments>
Handle<Result> ForwardHandle(const Handle<Object>& handle, Function* Operations::*entry, Arguments... arguments)
{
    // Result appears in no parameter and cannot be deduced, so callers name it, as in
    // ForwardHandle<luCameraObject>(device, ...); the other types follow from the arguments.
    Function* function = EntryPoint(handle, entry);
    Result* object = function ? function(handle.object, arguments...) : nullptr;
    // A null from the plug-in yields a wholly empty handle rather than a library without an
    // object, so object and library are set together or not at all.
    return object ? Handle<Result>{object, handle.library} : Handle<Result>{};
}

// A getter filling an output handle: the library is set only when the plug-in reports the value.
template <class Result, class Function>
bool ForwardOutput(const Material& material, Function* Operations::*entry, const char* name, Handle<Result>* out)
{
    Function* function = EntryPoint(material, entry);
    // out has to be tested before the call below, which takes the address of its object member.
    if (!function || !out)
        return false;
    // The plug-in writes straight into the caller's handle. Whatever reference that handle held
    // before is overwritten without being released, so pass an empty one or release it first.
    const bool found = function(material.object, name, &out->object);
    if (found)
        out->library = material.library;
    return found;
}

} // namespace

// Device.
Device DeviceAddRef(Device device) { return ForwardHandle<luDeviceObject>(device, &Operations::luDeviceAddRef); }
// The handle arrives by value, so the caller's own copy keeps its pointer after the release. Once
// the last reference is given back, that copy must not be used again; the same holds for the other
// Release wrappers.
void DeviceRelease(Device device) { Forward(device, &Operations::luDeviceRelease); }
void DeviceSetNumSamples(Device device, int count, int perPass)
{
    Forward(device, &Operations::luDeviceSetNumSamples, count, perPass);
}
int DeviceGetNumSamples(Device device) { return ForwardValue(0, device, &Operations::luDeviceGetNumSamples); }
void DeviceSetSamplingStrategy(Device device, int strategy)
{
    Forward(device, &Operations::luDeviceSetSamplingStrategy, strategy);
}
int DeviceGetSamplingStrategy(Device device)
{
    return ForwardValue(0, device, &Operations::luDeviceGetSamplingStrategy);
}
// Scene and camera are reduced to their bare objects and the call goes to the device's library, so
// both must come from that same library. A 0 also comes back when nothing was called, so it does
// not prove that a frame was rendered.
int DeviceRender(Device device, Scene scene, Camera camera, int width, int height, void* reserved)
{
    return ForwardValue(0, device, &Operations::luDeviceRender, scene.object, camera.object, width, height, reserved);
}
// The callback fires during DeviceRender, so register it beforehand and keep what user points to
// alive until rendering ends.
void DeviceRenderCallback(Device device, luRenderCallbackFunction callback, void* user)
{
    Forward(device, &Operations::luDeviceRenderCallback, callback, user);
}
// Forwarding takes no lock, so a call from another thread reaches the plug-in while DeviceRender
// is still blocking its own.
void DeviceAbortRender(Device device, bool wait) { Forward(device, &Operations::luDeviceAbortRender, wait); }
// Test the result before reading the outputs: when nothing is called, width, height and rowLength
// stay unwritten. Rows are stepped by rowLength, not width: with a width of 1000 and a rowLength
// of 1024, the next row starts 1024 * 4 = 4096 bytes further on.
const unsigned char* DeviceMapFramebuffer(Device device, int buffer, int* width, int* height, int* rowLength)
{
    return ForwardValue(static_cast<const unsigned char*>(nullptr), device, &Operations::luDeviceMapFramebuffer,
                        buffer, width, height, rowLength);
}
unsigned int DeviceGetOGLTexture(Device device)
{
    return ForwardValue(0u, device, &Operations::luDeviceGetOGLTexture);
}
void DeviceUnmapFramebuffer(Device device, int buffer) { Forward(device, &Operations::luDeviceUnmapFramebuffer, buffer); }
void DeviceSetRenderFlags(Device device, int flags) { Forward(device, &Operations::luDeviceSetRenderFlags, flags); }
int DeviceGetRenderFlags(Device device) { return ForwardValue(0, device, &Operations::luDeviceGetRenderFlags); }
void DeviceSetColourCorrection(Device device, float contrast, float brightness, float saturation, float hueDegrees)
{
    Forward(device, &Operations::luDeviceSetColourCorrection, contrast, brightness, saturation, hueDegrees);
}

// Camera.
Camera CameraCreate(Device device, const char* type)
{
    return ForwardHandle<luCameraObject>(device, &Operations::luCameraCreate, type);
}
Camera CameraAddRef(Camera camera) { return ForwardHandle<luCameraObject>(camera, &Operations::luCameraAddRef); }
void CameraRelease(Camera camera) { Forward(camera, &Operations::luCameraRelease); }
void CameraSetFOV(Camera camera, float fov) { Forward(camera, &Operations::luCameraSetFOV, fov); }
void CameraSetMatrix(Camera camera, const float* matrix16) { Forward(camera, &Operations::luCameraSetMatrix, matrix16); }
void CameraSetParamString(Camera camera, const char* name, const char* value)
{
    Forward(camera, &Operations::luCameraSetParamString, name, value);
}

// Texture.
Texture TextureCreate(Device device, int kind, int width, int height)
{
    return ForwardHandle<luTextureObject>(device, &Operations::luTextureCreate, kind, width, height);
}
Texture TextureCreateFromFile(Device device, const char* path)
{
    return ForwardHandle<luTextureObject>(device, &Operations::luTextureCreateFromFile, path);
}
Texture TextureAddRef(Texture texture) { return ForwardHandle<luTextureObject>(texture, &Operations::luTextureAddRef); }
void TextureRelease(Texture texture) { Forward(texture, &Operations::luTextureRelease); }
// This stride counts bytes, unlike the one from GeometryMapBuffer, and stays unwritten when
// nothing is called.
void* TextureMapBuffer(Texture texture, int* stride)
{
    return ForwardValue(static_cast<void*>(nullptr), texture, &Operations::luTextureMapBuffer, stride);
}
void TextureUnmapBuffer(Texture texture) { Forward(texture, &Operations::luTextureUnmapBuffer); }
void TextureSetParamFloat(Texture texture, const char* name, float value)
{
    Forward(texture, &Operations::luTextureSetParamFloat, name, value);
}
void TextureSetParamBool(Texture texture, const char* name, bool value)
{
    Forward(texture, &Operations::luTextureSetParamBool, name, value);
}

// Scene.
Scene SceneCreate(Device device) { return ForwardHandle<luSceneObject>(device, &Operations::luSceneCreate); }
Scene SceneAddRef(Scene scene) { return ForwardHandle<luSceneObject>(scene, &Operations::luSceneAddRef); }
void SceneRelease(Scene scene) { Forward(scene, &Operations::luSceneRelease); }
// An empty texture handle is not filtered out; its null object is passed on to the plug-in.
void SceneSetEnvironmentLighting(Scene scene, Texture texture)
{
    Forward(scene, &Operations::luSceneSetEnvironmentLighting, texture.object);
}
void SceneSetEnvironmentLightingMatrix(Scene scene, const float* matrix16)
{
    Forward(scene, &Operations::luSceneSetEnvironmentLightingMatrix, matrix16);
}
// Contrast comes before brightness here, with diffuseBrightness in front. All are floats, so a
// swapped pair would compile unnoticed.
void SceneSetEnvironmentColourCorrection(Scene scene, float diffuseBrightness, float contrast, float brightness)
{
    Forward(scene, &Operations::luSceneSetEnvironmentColourCorrection, diffuseBrightness, contrast, brightness);
}
void SceneClearBackplate(Scene scene) { Forward(scene, &Operations::luSceneClearBackplate); }
void SceneSetBackplateColour(Scene scene, const float* first, const float* second)
{
    Forward(scene, &Operations::luSceneSetBackplateColour, first, second);
}
void SceneSetBackplateTexture(Scene scene, Texture texture)
{
    Forward(scene, &Operations::luSceneSetBackplateTexture, texture.object);
}
void SceneSetBackplateTextureCoords(Scene scene, const float* corner1, const float* corner2)
{
    Forward(scene, &Operations::luSceneSetBackplateTextureCoords, corner1, corner2);
}
void SceneSetBackplateForegroundTexture(Scene scene, Texture colour, Texture alpha)
{
    Forward(scene, &Operations::luSceneSetBackplateForegroundTexture, colour.object, alpha.object);
}
// Geometries can be walked by counting index up from 0 until an empty handle comes back: a scene
// with three answers at 0, 1 and 2 and is empty at 3. Each handle obtained on the way needs its
// own GeometryRelease.
Geometry SceneGetGeometry(Scene scene, int index)
{
    return ForwardHandle<luGeometryObject>(scene, &Operations::luSceneGetGeometry, index);
}

// Material.
Material MaterialCreate(Device device, const char* type)
{
    return ForwardHandle<luMaterialObject>(device, &Operations::luMaterialCreate, type);
}
Material MaterialAddRef(Material material)
{
    return ForwardHandle<luMaterialObject>(material, &Operations::luMaterialAddRef);
}
void MaterialRelease(Material material) { Forward(material, &Operations::luMaterialRelease); }
Material MaterialCopy(Material material) { return ForwardHandle<luMaterialObject>(material, &Operations::luMaterialCopy); }
// The plug-in's own pointer is returned, not a copy, and it is null when nothing was called, so
// test it before using it as text.
const char* MaterialGetType(Material material)
{
    return ForwardValue(static_cast<const char*>(nullptr), material, &Operations::luMaterialGetType);
}
void MaterialSetName(Material material, const char* name) { Forward(material, &Operations::luMaterialSetName, name); }
const char* MaterialGetName(Material material)
{
    return ForwardValue(static_cast<const char*>(nullptr), material, &Operations::luMaterialGetName);
}
void MaterialSetParamColour(Material material, const char* name, const float* rgb)
{
    Forward(material, &Operations::luMaterialSetParamColour, name, rgb);
}
// False means either that the parameter is absent or that nothing was called; in the latter case
// rgb keeps its previous contents.
bool MaterialGetParamColour(Material material, const char* name, float* rgb)
{
    return ForwardValue(false, material, &Operations::luMaterialGetParamColour, name, rgb);
}
void MaterialSetParamTexture(Material material, const char* name, Texture texture)
{
    Forward(material, &Operations::luMaterialSetParamTexture, name, texture.object);
}
// On true the caller owns a texture reference and must give it back with TextureRelease, even
// after merely looking at it.
bool MaterialGetParamTexture(Material material, const char* name, Texture* texture)
{
    return ForwardOutput(material, &Operations::luMaterialGetParamTexture, name, texture);
}
void MaterialSetParamFloat(Material material, const char* name, float value)
{
    Forward(material, &Operations::luMaterialSetParamFloat, name, value);
}
bool MaterialGetParamFloat(Material material, const char* name, float* value)
{
    return ForwardValue(false, material, &Operations::luMaterialGetParamFloat, name, value);
}
void MaterialSetParamBool(Material material, const char* name, bool value)
{
    Forward(material, &Operations::luMaterialSetParamBool, name, value);
}
bool MaterialGetParamBool(Material material, const char* name, bool* value)
{
    return ForwardValue(false, material, &Operations::luMaterialGetParamBool, name, value);
}
void MaterialSetParamString(Material material, const char* name, const char* value)
{
    Forward(material, &Operations::luMaterialSetParamString, name, value);
}
// The text is not copied on the way out, so copy it before changing the parameter or releasing the
// material.
bool MaterialGetParamString(Material material, const char* name, const char** value)
{
    return ForwardValue(false, material, &Operations::luMaterialGetParamString, name, value);
}
void MaterialSetParamVector3f(Material material, const char* name, const float* xyz)
{
    Forward(material, &Operations::luMaterialSetParamVector3f, name, xyz);
}
bool MaterialGetParamVector3f(Material material, const char* name, float* xyz)
{
    return ForwardValue(false, material, &Operations::luMaterialGetParamVector3f, name, xyz);
}
// Only the inner material's object is passed on, so value must belong to the same library as
// material.
void MaterialSetParamMaterial(Material material, const char* name, Material value)
{
    Forward(material, &Operations::luMaterialSetParamMaterial, name, value.object);
}
bool MaterialGetParamMaterial(Material material, const char* name, Material* value)
{
    return ForwardOutput(material, &Operations::luMaterialGetParamMaterial, name, value);
}

// Medium.
Medium MediumCreate(Device device, const char* type)
{
    return ForwardHandle<luMediumObject>(device, &Operations::luMediumCreate, type);
}
Medium MediumAddRef(Medium medium) { return ForwardHandle<luMediumObject>(medium, &Operations::luMediumAddRef); }
void MediumRelease(Medium medium) { Forward(medium, &Operations::luMediumRelease); }
void MediumSetParamColour(Medium medium, const char* name, const float* rgb)
{
    Forward(medium, &Operations::luMediumSetParamColour, name, rgb);
}
void MediumSetParamFloat(Medium medium, const char* name, float value)
{
    Forward(medium, &Operations::luMediumSetParamFloat, name, value);
}
void MediumSetParamString(Medium medium, const char* name, const char* value)
{
    Forward(medium, &Operations::luMediumSetParamString, name, value);
}
void MediumSetParamInt(Medium medium, const char* name, int value)
{
    Forward(medium, &Operations::luMediumSetParamInt, name, value);
}

// Geometry.
Geometry GeometryCreate(Scene scene, int vertexCount, int triangleCount)
{
    return ForwardHandle<luGeometryObject>(scene, &Operations::luGeometryCreate, vertexCount, triangleCount);
}
Geometry GeometryAddRef(Geometry geometry)
{
    return ForwardHandle<luGeometryObject>(geometry, &Operations::luGeometryAddRef);
}
void GeometryRelease(Geometry geometry) { Forward(geometry, &Operations::luGeometryRelease); }
void GeometrySetName(Geometry geometry, const char* name) { Forward(geometry, &Operations::luGeometrySetName, name); }
void GeometrySetFlags(Geometry geometry, int flags) { Forward(geometry, &Operations::luGeometrySetFlags, flags); }
// With a stride of 4 for positions, vertex i starts at float 4 * i, which is 16 bytes per vertex
// although only three floats are used.
void* GeometryMapBuffer(Geometry geometry, int buffer, int* stride)
{
    return ForwardValue(static_cast<void*>(nullptr), geometry, &Operations::luGeometryMapBuffer, buffer, stride);
}
// Takes the same buffer constant as the mapping call, which tells the plug-in which of the
// geometry's buffers is finished with.
void GeometryUnmapBuffer(Geometry geometry, int buffer) { Forward(geometry, &Operations::luGeometryUnmapBuffer, buffer); }
void GeometrySetMaterial(Geometry geometry, Material material)
{
    Forward(geometry, &Operations::luGeometrySetMaterial, material.object);
}
// Each call hands out another reference, so reading the material repeatedly without
// MaterialRelease keeps it alive.
Material GeometryGetMaterial(Geometry geometry)
{
    return ForwardHandle<luMaterialObject>(geometry, &Operations::luGeometryGetMaterial);
}
void GeometrySetMedium(Geometry geometry, Medium medium)
{
    Forward(geometry, &Operations::luGeometrySetMedium, medium.object);
}
Medium GeometryGetMedium(Geometry geometry)
{
    return ForwardHandle<luMediumObject>(geometry, &Operations::luGeometryGetMedium);
}

} // namespace lu
