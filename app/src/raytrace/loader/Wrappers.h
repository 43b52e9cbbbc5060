#pragma once

#include "raytrace/loader/Handle.h"

// One forwarding wrapper per plug-in entry point, named after it without the "lu" prefix: the
// handle's library's entry point is called with the handle's object and the remaining arguments.
// Every wrapper tolerates an empty handle and an entry point its library lacks: it calls nothing
// and returns the empty result (an empty handle, 0, false or null). Objects handed out (Create,
// Copy, AddRef, Get) are paired with the library of the handle they came from and carry one
// reference for the caller to release.
namespace lu {

// Device.
Device DeviceAddRef(Device device);
void DeviceRelease(Device device);
void DeviceSetNumSamples(Device device, int count, int perPass);
int DeviceGetNumSamples(Device device);
void DeviceSetSamplingStrategy(Device device, int strategy);
int DeviceGetSamplingStrategy(Device device);
int DeviceRender(Device device, Scene scene, Camera camera, int width, int height, void* reserved);
void DeviceRenderCallback(Device device, luRenderCallbackFunction callback, void* user);
void DeviceAbortRender(Device device, bool wait);
const unsigned char* DeviceMapFramebuffer(Device device, int buffer, int* width, int* height, int* rowLength);
unsigned int DeviceGetOGLTexture(Device device);
void DeviceUnmapFramebuffer(Device device, int buffer);
void DeviceSetRenderFlags(Device device, int flags);
int DeviceGetRenderFlags(Device device);
void DeviceSetColourCorrection(Device device, float contrast, float brightness, float saturation, float hueDegrees);

// Camera.
Camera CameraCreate(Device device, const char* type);
Camera CameraAddRef(Camera camera);
void CameraRelease(Camera camera);
void CameraSetFOV(Camera camera, float fov);
void CameraSetMatrix(Camera camera, const float* matrix16);
void CameraSetParamString(Camera camera, const char* name, const char* value);

// Texture.
Texture TextureCreate(Device device, int kind, int width, int height);
Texture TextureCreateFromFile(Device device, const char* path);
Texture TextureAddRef(Texture texture);
void TextureRelease(Texture texture);
void* TextureMapBuffer(Texture texture, int* stride);
void TextureUnmapBuffer(Texture texture);
void TextureSetParamFloat(Texture texture, const char* name, float value);
void TextureSetParamBool(Texture texture, const char* name, bool value);

// Scene.
Scene SceneCreate(Device device);
Scene SceneAddRef(Scene scene);
void SceneRelease(Scene scene);
void SceneSetEnvironmentLighting(Scene scene, Texture texture);
void SceneSetEnvironmentLightingMatrix(Scene scene, const float* matrix16);
void SceneSetEnvironmentColourCorrection(Scene scene, float diffuseBrightness, float contrast, float brightness);
void SceneClearBackplate(Scene scene);
void SceneSetBackplateColour(Scene scene, const float* first, const float* second);
void SceneSetBackplateTexture(Scene scene, Texture texture);
void SceneSetBackplateTextureCoords(Scene scene, const float* corner1, const float* corner2);
void SceneSetBackplateForegroundTexture(Scene scene, Texture colour, Texture alpha);
Geometry SceneGetGeometry(Scene scene, int index);

// Material. The getters with an output handle set its library only when they return true.
Material MaterialCreate(Device device, const char* type);
Material MaterialAddRef(Material material);
void MaterialRelease(Material material);
Material MaterialCopy(Material material);
const char* MaterialGetType(Material material);
void MaterialSetName(Material material, const char* name);
const char* MaterialGetName(Material material);
void MaterialSetParamColour(Material material, const char* name, const float* rgb);
bool MaterialGetParamColour(Material material, const char* name, float* rgb);
void MaterialSetParamTexture(Material material, const char* name, Texture texture);
bool MaterialGetParamTexture(Material material, const char* name, Texture* texture);
void MaterialSetParamFloat(Material material, const char* name, float value);
bool MaterialGetParamFloat(Material material, const char* name, float* value);
void MaterialSetParamBool(Material material, const char* name, bool value);
bool MaterialGetParamBool(Material material, const char* name, bool* value);
void MaterialSetParamString(Material material, const char* name, const char* value);
bool MaterialGetParamString(Material material, const char* name, const char** value);
void MaterialSetParamVector3f(Material material, const char* name, const float* xyz);
bool MaterialGetParamVector3f(Material material, const char* name, float* xyz);
void MaterialSetParamMaterial(Material material, const char* name, Material value);
bool MaterialGetParamMaterial(Material material, const char* name, Material* value);

// Medium.
Medium MediumCreate(Device device, const char* type);
Medium MediumAddRef(Medium medium);
void MediumRelease(Medium medium);
void MediumSetParamColour(Medium medium, const char* name, const float* rgb);
void MediumSetParamFloat(Medium medium, const char* name, float value);
void MediumSetParamString(Medium medium, const char* name, const char* value);
void MediumSetParamInt(Medium medium, const char* name, int value);

// Geometry. The buffers are LU_BUFFER_*; the stride comes back in 4-byte units.
Geometry GeometryCreate(Scene scene, int vertexCount, int triangleCount);
Geometry GeometryAddRef(Geometry geometry);
void GeometryRelease(Geometry geometry);
void GeometrySetName(Geometry geometry, const char* name);
void GeometrySetFlags(Geometry geometry, int flags);
void* GeometryMapBuffer(Geometry geometry, int buffer, int* stride);
void GeometryUnmapBuffer(Geometry geometry, int buffer);
void GeometrySetMaterial(Geometry geometry, Material material);
Material GeometryGetMaterial(Geometry geometry);
void GeometrySetMedium(Geometry geometry, Medium medium);
Medium GeometryGetMedium(Geometry geometry);

} // namespace lu
