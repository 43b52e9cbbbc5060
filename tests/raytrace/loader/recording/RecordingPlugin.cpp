// A ray-tracer plug-in that renders nothing and records everything: the test double the loader's
// and the renderer's tests load for real. One build serves every name the tests give it
// (liblumo_avx.so, liblumo.so, liblumoGpu.so, ...): its identity comes from a sidecar file beside
// the copy ("<file>.ident", lines "key=value": id, name, flags, score, answer.<query>).
//
// It keeps a reference count per object and reports leaks and double releases, refuses material
// and medium types and parameter names the program never sends, and is steered through library
// parameters whose names start with "test:" (see luLibrarySetParameter and luLibraryGetParameter).
// It is never installed.

#include "raytrace/loader/PluginApi.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum class Kind { Device, Camera, Texture, Scene, Material, Medium, Geometry };

const char* KindName(Kind kind)
{
    static const char* const names[] = {"device", "camera", "texture", "scene", "material", "medium", "geometry"};
    return names[static_cast<int>(kind)];
}

struct Object
{
    Kind kind;
    int refs = 1;
    std::string type;
    std::string name;
    // Parameters by name: numbers (a float, a colour or a vector), texts, and linked objects, which
    // hold one reference each.
    std::map<std::string, std::vector<float>> numbers;
    std::map<std::string, std::string> texts;
    std::map<std::string, Object*> links;
    std::vector<unsigned char> bytes;              // texture texels
    std::map<int, std::vector<unsigned char>> buffers; // geometry buffers by id
    int width = 0, height = 0, kindOfTexels = 0, vertices = 0, triangles = 0, flags = 0;
    std::vector<Object*> children; // a scene's geometries, one reference each
    // Device.
    luRenderCallbackFunction callback = nullptr;
    void* callbackUser = nullptr;
    std::vector<unsigned char> framebuffer;
    int frameWidth = 4, frameHeight = 2;
    int samples = 1, samplesPerPass = 1, strategy = 0, renderFlags = 0;
};

struct Identity
{
    int id = 101;
    std::string name = "Recording Renderer";
    int flags = 0;
    int score = 1;
    std::map<std::string, std::string> answers;
};

struct State
{
    std::mutex mutex;
    std::once_flag identityOnce;
    Identity identity;
    int loads = 0;
    std::vector<std::unique_ptr<Object>> objects; // kept until unload, so stale handles stay readable
    std::set<const void*> known;
    int doubleReleases = 0;
    int badHandles = 0;
    std::vector<std::string> log;
    luMessageFunction messages = nullptr;
    void* messageUser = nullptr;
    std::map<std::string, std::string> parameters;
    std::vector<float> progress{1.0f};
    int renderError = 0;
    bool blockUntilAbort = false;
    int blockMilliseconds = 0;
    bool aborted = false;
    std::condition_variable abortSignal;
};

State& S()
{
    static State state;
    return state;
}

std::string Format(const char* format, va_list arguments)
{
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    return buffer;
}

// Appends a line to the call log; the caller holds the mutex.
void Record(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Record(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    S().log.push_back(Format(format, arguments));
    va_end(arguments);
}

const char* Text(const char* text)
{
    return text ? text : "(null)";
}

void ReadIdentity()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ReadIdentity), &info) || !info.dli_fname)
        return;
    std::ifstream file(std::string(info.dli_fname) + ".ident");
    std::string line;
    Identity& identity = S().identity;
    while (std::getline(file, line)) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "id")
            identity.id = std::atoi(value.c_str());
        else if (key == "name")
            identity.name = value;
        else if (key == "flags")
            identity.flags = std::atoi(value.c_str());
        else if (key == "score")
            identity.score = std::atoi(value.c_str());
        else if (key.rfind("answer.", 0) == 0)
            identity.answers[key.substr(7)] = value;
    }
}

const Identity& Ident()
{
    std::call_once(S().identityOnce, ReadIdentity);
    return S().identity;
}

// The literal material types and parameter names the program sends.
const std::set<std::string> kMaterialTypes = {
    "lambert",    "plastic",    "rough_plastic", "dielectric", "rough_dielectric", "conductor", "rough_conductor",
    "mirror",     "smooth_coat", "rough_coat",   "transparency", "mixed",          "multilayer", "twosided",
    "floor"};
const std::set<std::string> kMaterialParameters = {
    "albedo", "roughness", "distribution", "ior", "sigma_a", "sigma_s", "thickness", "enable_refraction",
    "material", "alpha", "base", "substrate", "correctdarken", "bsdf0", "bsdf1", "ratio", "heightmap",
    "normalmap", "side0", "side1", "reflection", "passthrough"};
const std::set<std::string> kMediumTypes = {"homogeneous"};
const std::set<std::string> kMediumParameters = {"sigma_a", "sigma_s", "max_bounces", "phase_function/type",
                                                 "density"};

bool IsNumbered(const std::string& name, const char* prefix)
{
    const std::size_t length = std::strlen(prefix);
    return name.size() > length && name.compare(0, length, prefix) == 0 &&
           std::all_of(name.begin() + static_cast<long>(length), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool KnownMaterialParameter(const char* name)
{
    if (!name)
        return false;
    const std::string text(name);
    return kMaterialParameters.count(text) || IsNumbered(text, "bsdf") || IsNumbered(text, "weight");
}

// The live object behind a handle of the given kind, or null (recorded) for a null, foreign, dead
// or mistyped one. The caller holds the mutex.
Object* Find(const void* handle, Kind kind, const char* function)
{
    State& state = S();
    if (!handle) {
        ++state.badHandles;
        Record("%s: null %s", function, KindName(kind));
        return nullptr;
    }
    if (!state.known.count(handle)) {
        ++state.badHandles;
        Record("%s: foreign %s", function, KindName(kind));
        return nullptr;
    }
    Object* object = static_cast<Object*>(const_cast<void*>(handle));
    if (object->kind != kind || object->refs <= 0) {
        ++state.badHandles;
        Record("%s: %s %s", function, object->refs <= 0 ? "released" : "mistyped", KindName(kind));
        return nullptr;
    }
    return object;
}

Object* Make(Kind kind, const std::string& type = std::string())
{
    State& state = S();
    state.objects.push_back(std::make_unique<Object>());
    Object* object = state.objects.back().get();
    object->kind = kind;
    object->type = type;
    state.known.insert(object);
    return object;
}

Object* Retain(Object* object)
{
    if (object)
        ++object->refs;
    return object;
}

void Drop(Object* object, const char* function)
{
    if (!object)
        return;
    if (object->refs <= 0) {
        ++S().doubleReleases;
        Record("%s: double release of %s", function, KindName(object->kind));
        return;
    }
    if (--object->refs > 0)
        return;
    for (auto& [name, link] : object->links)
        Drop(link, function);
    object->links.clear();
    for (Object* child : object->children)
        Drop(child, function);
    object->children.clear();
}

template <class T>
T* As(Object* object)
{
    return reinterpret_cast<T*>(object);
}

void SetLink(Object* object, const std::string& name, Object* value)
{
    Object*& slot = object->links[name];
    Object* previous = slot;
    slot = Retain(value);
    Drop(previous, "link");
}

std::string Join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

std::vector<float> ParseFloats(const char* text)
{
    std::vector<float> values;
    std::istringstream stream(text ? text : "");
    float value = 0;
    while (stream >> value)
        values.push_back(value);
    return values;
}

int LiveObjects()
{
    int live = 0;
    for (const auto& object : S().objects)
        live += object->refs > 0 ? 1 : 0;
    return live;
}

using Lock = std::lock_guard<std::mutex>;

// Material and medium parameters go through here: unknown names are refused and recorded.
Object* MaterialFor(luMaterialObject* handle, const char* name, const char* function)
{
    Object* material = Find(handle, Kind::Material, function);
    if (material && !KnownMaterialParameter(name)) {
        Record("%s: refused parameter %s", function, Text(name));
        return nullptr;
    }
    return material;
}

Object* MediumFor(luMediumObject* handle, const char* name, const char* function)
{
    Object* medium = Find(handle, Kind::Medium, function);
    if (medium && !(name && kMediumParameters.count(name))) {
        Record("%s: refused parameter %s", function, Text(name));
        return nullptr;
    }
    return medium;
}

// A material's linked texture or material under name: one reference to it in *out, or null.
template <class Out>
bool GetLinked(luMaterialObject* handle, const char* name, Kind kind, const char* function, Out** out)
{
    Lock lock(S().mutex);
    Record("%s %s", function, Text(name));
    Object* material = MaterialFor(handle, name, function);
    if (!out)
        return false;
    *out = nullptr;
    if (!material)
        return false;
    const auto it = material->links.find(name);
    if (it == material->links.end() || it->second->kind != kind)
        return false;
    *out = As<Out>(Retain(it->second));
    return true;
}

} // namespace

extern "C" {

// Library.

const char* luLibraryGetName(void)
{
    const Identity& identity = Ident();
    Lock lock(S().mutex);
    ++S().loads;
    return identity.name.c_str();
}

int luLibraryGetFlags(void)
{
    return Ident().flags;
}

int luLibraryGetHardwareScore(void)
{
    return Ident().score;
}

int luLibraryGetID(void)
{
    return Ident().id;
}

void luLibrarySetMessageFunction(luMessageFunction function, void* user)
{
    Lock lock(S().mutex);
    S().messages = function;
    S().messageUser = user;
    Record("luLibrarySetMessageFunction %s", function ? "set" : "cleared");
}

// "test:say" sends the value as a message; "test:clearlog" empties the call log; "test:render.progress"
// (floats), "test:render.error" (int) and "test:render.block" ("abort" or milliseconds) steer the
// next luDeviceRender. Any other parameter is kept until luLibraryClearParameters.
void luLibrarySetParameter(const char* name, const char* value)
{
    State& state = S();
    const std::string key = Text(name);
    const std::string text = Text(value);
    luMessageFunction messages = nullptr;
    void* user = nullptr;
    {
        Lock lock(state.mutex);
        if (key == "test:say") {
            messages = state.messages;
            user = state.messageUser;
        } else if (key == "test:clearlog") {
            state.log.clear();
        } else if (key == "test:render.progress") {
            state.progress = ParseFloats(value);
        } else if (key == "test:render.error") {
            state.renderError = std::atoi(text.c_str());
        } else if (key == "test:render.block") {
            state.blockUntilAbort = text == "abort";
            state.blockMilliseconds = state.blockUntilAbort ? 0 : std::atoi(text.c_str());
        } else {
            state.parameters[key] = text;
            Record("luLibrarySetParameter %s %s", key.c_str(), text.c_str());
        }
    }
    if (messages)
        messages(Ident().name.c_str(), text.c_str(), user);
}

// "test:loads" (how often the loader opened this copy), "test:refs" ("live=N doubles=N bad=N"),
// "test:log" (the call log, one line each), "test:param.<name>" (a parameter set earlier);
// anything else is answered from the sidecar's answer.<query> lines.
int luLibraryGetParameter(const char* query, char* buffer, int bufferSize)
{
    State& state = S();
    const Identity& identity = Ident();
    Lock lock(state.mutex);
    const std::string key = Text(query);
    std::string answer;
    bool found = true;
    if (key == "test:loads") {
        answer = std::to_string(state.loads);
    } else if (key == "test:refs") {
        answer = "live=" + std::to_string(LiveObjects()) + " doubles=" + std::to_string(state.doubleReleases) +
                 " bad=" + std::to_string(state.badHandles);
    } else if (key == "test:log") {
        answer = Join(state.log);
    } else if (key.rfind("test:param.", 0) == 0) {
        const auto it = state.parameters.find(key.substr(11));
        found = it != state.parameters.end();
        if (found)
            answer = it->second;
    } else {
        Record("luLibraryGetParameter %s", key.c_str());
        const auto it = identity.answers.find(key);
        found = it != identity.answers.end();
        if (found)
            answer = it->second;
    }
    if (!found || !buffer || bufferSize <= 0 || answer.size() >= static_cast<std::size_t>(bufferSize))
        return 0;
    std::memcpy(buffer, answer.c_str(), answer.size() + 1);
    return 1;
}

void luLibraryClearParameters(void)
{
    Lock lock(S().mutex);
    S().parameters.clear();
    Record("luLibraryClearParameters");
}

luDeviceObject* luLibraryCreateDevice(int flags, int resourcePercent)
{
    Lock lock(S().mutex);
    Record("luLibraryCreateDevice %d %d", flags, resourcePercent);
    return As<luDeviceObject>(Make(Kind::Device));
}

// Reference counting, the same for every family.
#define RECORDING_REFCOUNT(Family, Kind_, Object_)                                                       \
    Object_* lu##Family##AddRef(Object_* handle)                                                         \
    {                                                                                                    \
        Lock lock(S().mutex);                                                                            \
        Record("lu" #Family "AddRef");                                                                   \
        return As<Object_>(Retain(Find(handle, Kind_, "lu" #Family "AddRef")));                          \
    }                                                                                                    \
    void lu##Family##Release(Object_* handle)                                                            \
    {                                                                                                    \
        Lock lock(S().mutex);                                                                            \
        Record("lu" #Family "Release");                                                                  \
        if (!handle || !S().known.count(handle)) {                                                       \
            Find(handle, Kind_, "lu" #Family "Release");                                                 \
            return;                                                                                      \
        }                                                                                                \
        Drop(reinterpret_cast<Object*>(handle), "lu" #Family "Release");                                 \
    }

RECORDING_REFCOUNT(Device, Kind::Device, luDeviceObject)
RECORDING_REFCOUNT(Camera, Kind::Camera, luCameraObject)
RECORDING_REFCOUNT(Texture, Kind::Texture, luTextureObject)
RECORDING_REFCOUNT(Scene, Kind::Scene, luSceneObject)
RECORDING_REFCOUNT(Material, Kind::Material, luMaterialObject)
RECORDING_REFCOUNT(Medium, Kind::Medium, luMediumObject)
RECORDING_REFCOUNT(Geometry, Kind::Geometry, luGeometryObject)
#undef RECORDING_REFCOUNT

// Device.

void luDeviceSetNumSamples(luDeviceObject* handle, int count, int perPass)
{
    Lock lock(S().mutex);
    Record("luDeviceSetNumSamples %d %d", count, perPass);
    if (Object* device = Find(handle, Kind::Device, "luDeviceSetNumSamples")) {
        device->samples = count;
        device->samplesPerPass = perPass;
    }
}

int luDeviceGetNumSamples(luDeviceObject* handle)
{
    Lock lock(S().mutex);
    Object* device = Find(handle, Kind::Device, "luDeviceGetNumSamples");
    return device ? device->samples : 0;
}

void luDeviceSetSamplingStrategy(luDeviceObject* handle, int strategy)
{
    Lock lock(S().mutex);
    Record("luDeviceSetSamplingStrategy %d", strategy);
    if (Object* device = Find(handle, Kind::Device, "luDeviceSetSamplingStrategy"))
        device->strategy = strategy;
}

int luDeviceGetSamplingStrategy(luDeviceObject* handle)
{
    Lock lock(S().mutex);
    Object* device = Find(handle, Kind::Device, "luDeviceGetSamplingStrategy");
    return device ? device->strategy : 0;
}

#ifndef RECORDING_PLUGIN_WITHOUT_RENDER
// Calls the callback with each configured progress value, then waits for an abort or the set
// time when told to, and returns the configured error code.
int luDeviceRender(luDeviceObject* handle, luSceneObject* scene, luCameraObject* camera, int width, int height,
                   void* reserved)
{
    State& state = S();
    luRenderCallbackFunction callback = nullptr;
    void* user = nullptr;
    std::vector<float> progress;
    {
        Lock lock(state.mutex);
        Record("luDeviceRender %d %d %s", width, height, reserved ? "reserved" : "null");
        Object* device = Find(handle, Kind::Device, "luDeviceRender");
        const bool valid = Find(scene, Kind::Scene, "luDeviceRender") && Find(camera, Kind::Camera, "luDeviceRender");
        if (!device || !valid || width <= 0 || height <= 0 || width > 16384 || height > 16384)
            return -1;
        state.aborted = false;
        device->frameWidth = width;
        device->frameHeight = height;
        callback = device->callback;
        user = device->callbackUser;
        progress = state.progress;
    }
    for (float value : progress)
        if (callback)
            callback(value, user);
    std::unique_lock<std::mutex> lock(state.mutex);
    if (state.blockUntilAbort)
        state.abortSignal.wait(lock, [&] { return state.aborted; });
    else if (state.blockMilliseconds > 0)
        state.abortSignal.wait_for(lock, std::chrono::milliseconds(state.blockMilliseconds),
                                   [&] { return state.aborted; });
    Record("luDeviceRender done%s", state.aborted ? " aborted" : "");
    return state.renderError;
}
#endif

void luDeviceRenderCallback(luDeviceObject* handle, luRenderCallbackFunction callback, void* user)
{
    Lock lock(S().mutex);
    Record("luDeviceRenderCallback %s", callback ? "set" : "cleared");
    if (Object* device = Find(handle, Kind::Device, "luDeviceRenderCallback")) {
        device->callback = callback;
        device->callbackUser = user;
    }
}

void luDeviceAbortRender(luDeviceObject* handle, bool wait)
{
    State& state = S();
    Lock lock(state.mutex);
    // The byte as it arrived: a caller passing anything but a C bool shows here.
    unsigned char raw = 0;
    std::memcpy(&raw, &wait, 1);
    Record("luDeviceAbortRender %u", raw);
    if (Find(handle, Kind::Device, "luDeviceAbortRender")) {
        state.aborted = true;
        state.abortSignal.notify_all();
    }
}

// The frame: red rising from left to right, green from top to bottom, blue 64, alpha 255; rows
// are padded by three pixels so that callers must honour the row length.
const unsigned char* luDeviceMapFramebuffer(luDeviceObject* handle, int buffer, int* width, int* height,
                                            int* rowLength)
{
    Lock lock(S().mutex);
    Record("luDeviceMapFramebuffer %d", buffer);
    Object* device = Find(handle, Kind::Device, "luDeviceMapFramebuffer");
    if (!device || buffer != 0)
        return nullptr;
    const int w = device->frameWidth, h = device->frameHeight, row = w + 3;
    device->framebuffer.assign(static_cast<std::size_t>(row) * h * 4, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char* pixel = &device->framebuffer[(static_cast<std::size_t>(y) * row + x) * 4];
            pixel[0] = static_cast<unsigned char>(w > 1 ? x * 255 / (w - 1) : 0);
            pixel[1] = static_cast<unsigned char>(h > 1 ? y * 255 / (h - 1) : 0);
            pixel[2] = 64;
            pixel[3] = 255;
        }
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
    if (rowLength)
        *rowLength = row;
    return device->framebuffer.data();
}

unsigned int luDeviceGetOGLTexture(luDeviceObject* handle)
{
    Lock lock(S().mutex);
    Record("luDeviceGetOGLTexture");
    Find(handle, Kind::Device, "luDeviceGetOGLTexture");
    return 0; // frames are read through the framebuffer only
}

void luDeviceUnmapFramebuffer(luDeviceObject* handle, int buffer)
{
    Lock lock(S().mutex);
    Record("luDeviceUnmapFramebuffer %d", buffer);
    Find(handle, Kind::Device, "luDeviceUnmapFramebuffer");
}

void luDeviceSetRenderFlags(luDeviceObject* handle, int flags)
{
    Lock lock(S().mutex);
    Record("luDeviceSetRenderFlags %d", flags);
    if (Object* device = Find(handle, Kind::Device, "luDeviceSetRenderFlags"))
        device->renderFlags = flags;
}

int luDeviceGetRenderFlags(luDeviceObject* handle)
{
    Lock lock(S().mutex);
    Object* device = Find(handle, Kind::Device, "luDeviceGetRenderFlags");
    return device ? device->renderFlags : 0;
}

void luDeviceSetColourCorrection(luDeviceObject* handle, float contrast, float brightness, float saturation,
                                 float hueDegrees)
{
    Lock lock(S().mutex);
    Record("luDeviceSetColourCorrection %g %g %g %g", contrast, brightness, saturation, hueDegrees);
    Find(handle, Kind::Device, "luDeviceSetColourCorrection");
}

// Camera.

luCameraObject* luCameraCreate(luDeviceObject* device, const char* type)
{
    Lock lock(S().mutex);
    Record("luCameraCreate %s", Text(type));
    if (!Find(device, Kind::Device, "luCameraCreate"))
        return nullptr;
    return As<luCameraObject>(Make(Kind::Camera, Text(type)));
}

void luCameraSetFOV(luCameraObject* handle, float fov)
{
    Lock lock(S().mutex);
    Record("luCameraSetFOV %g", fov);
    if (Object* camera = Find(handle, Kind::Camera, "luCameraSetFOV"))
        camera->numbers["fov"] = {fov};
}

void luCameraSetMatrix(luCameraObject* handle, const float* matrix16)
{
    Lock lock(S().mutex);
    Record("luCameraSetMatrix %g", matrix16 ? matrix16[12] : 0.0f);
    if (Object* camera = Find(handle, Kind::Camera, "luCameraSetMatrix"); camera && matrix16)
        camera->numbers["matrix"].assign(matrix16, matrix16 + 16);
}

void luCameraSetParamString(luCameraObject* handle, const char* name, const char* value)
{
    Lock lock(S().mutex);
    Record("luCameraSetParamString %s %s", Text(name), Text(value));
    if (Object* camera = Find(handle, Kind::Camera, "luCameraSetParamString"))
        camera->texts[Text(name)] = Text(value);
}

// Texture.

luTextureObject* luTextureCreate(luDeviceObject* device, int kind, int width, int height)
{
    Lock lock(S().mutex);
    Record("luTextureCreate %d %d %d", kind, width, height);
    static const int bytesPerTexel[] = {1, 3, 4, 12};
    if (!Find(device, Kind::Device, "luTextureCreate"))
        return nullptr;
    if (kind < 0 || kind > 3 || width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        Record("luTextureCreate: refused size or kind");
        return nullptr;
    }
    Object* texture = Make(Kind::Texture);
    texture->kindOfTexels = kind;
    texture->width = width;
    texture->height = height;
    texture->bytes.assign(static_cast<std::size_t>(width) * height * bytesPerTexel[kind], 0);
    return As<luTextureObject>(texture);
}

#ifndef RECORDING_PLUGIN_WITHOUT_FILE_TEXTURES
luTextureObject* luTextureCreateFromFile(luDeviceObject* device, const char* path)
{
    Lock lock(S().mutex);
    Record("luTextureCreateFromFile %s", Text(path));
    if (!Find(device, Kind::Device, "luTextureCreateFromFile") || !path)
        return nullptr;
    Object* texture = Make(Kind::Texture, path);
    texture->width = texture->height = 1;
    texture->bytes.assign(3, 0);
    return As<luTextureObject>(texture);
}
#endif

void* luTextureMapBuffer(luTextureObject* handle, int* stride)
{
    Lock lock(S().mutex);
    Record("luTextureMapBuffer");
    Object* texture = Find(handle, Kind::Texture, "luTextureMapBuffer");
    if (!texture)
        return nullptr;
    static const int bytesPerTexel[] = {1, 3, 4, 12};
    if (stride)
        *stride = bytesPerTexel[texture->kindOfTexels];
    return texture->bytes.data();
}

void luTextureUnmapBuffer(luTextureObject* handle)
{
    Lock lock(S().mutex);
    Record("luTextureUnmapBuffer");
    Find(handle, Kind::Texture, "luTextureUnmapBuffer");
}

void luTextureSetParamFloat(luTextureObject* handle, const char* name, float value)
{
    Lock lock(S().mutex);
    Record("luTextureSetParamFloat %s %g", Text(name), value);
    if (Object* texture = Find(handle, Kind::Texture, "luTextureSetParamFloat"))
        texture->numbers[Text(name)] = {value};
}

void luTextureSetParamBool(luTextureObject* handle, const char* name, bool value)
{
    Lock lock(S().mutex);
    Record("luTextureSetParamBool %s %d", Text(name), value ? 1 : 0);
    if (Object* texture = Find(handle, Kind::Texture, "luTextureSetParamBool"))
        texture->numbers[Text(name)] = {value ? 1.0f : 0.0f};
}

// Scene.

luSceneObject* luSceneCreate(luDeviceObject* device)
{
    Lock lock(S().mutex);
    Record("luSceneCreate");
    return Find(device, Kind::Device, "luSceneCreate") ? As<luSceneObject>(Make(Kind::Scene)) : nullptr;
}

void luSceneSetEnvironmentLighting(luSceneObject* handle, luTextureObject* texture)
{
    Lock lock(S().mutex);
    Record("luSceneSetEnvironmentLighting");
    Object* scene = Find(handle, Kind::Scene, "luSceneSetEnvironmentLighting");
    Object* image = Find(texture, Kind::Texture, "luSceneSetEnvironmentLighting");
    if (scene && image)
        SetLink(scene, "environment", image);
}

void luSceneSetEnvironmentLightingMatrix(luSceneObject* handle, const float* matrix16)
{
    Lock lock(S().mutex);
    Record("luSceneSetEnvironmentLightingMatrix");
    if (Object* scene = Find(handle, Kind::Scene, "luSceneSetEnvironmentLightingMatrix"); scene && matrix16)
        scene->numbers["environment matrix"].assign(matrix16, matrix16 + 16);
}

void luSceneSetEnvironmentColourCorrection(luSceneObject* handle, float diffuseBrightness, float contrast,
                                           float brightness)
{
    Lock lock(S().mutex);
    Record("luSceneSetEnvironmentColourCorrection %g %g %g", diffuseBrightness, contrast, brightness);
    Find(handle, Kind::Scene, "luSceneSetEnvironmentColourCorrection");
}

void luSceneClearBackplate(luSceneObject* handle)
{
    Lock lock(S().mutex);
    Record("luSceneClearBackplate");
    if (Object* scene = Find(handle, Kind::Scene, "luSceneClearBackplate")) {
        for (const char* name : {"backplate", "foreground", "foreground alpha"}) {
            const auto it = scene->links.find(name);
            if (it != scene->links.end()) {
                Drop(it->second, "luSceneClearBackplate");
                scene->links.erase(it);
            }
        }
    }
}

void luSceneSetBackplateColour(luSceneObject* handle, const float* first, const float* second)
{
    Lock lock(S().mutex);
    Record("luSceneSetBackplateColour %g %g", first ? first[0] : 0.0f, second ? second[0] : 0.0f);
    Find(handle, Kind::Scene, "luSceneSetBackplateColour");
}

void luSceneSetBackplateTexture(luSceneObject* handle, luTextureObject* texture)
{
    Lock lock(S().mutex);
    Record("luSceneSetBackplateTexture");
    Object* scene = Find(handle, Kind::Scene, "luSceneSetBackplateTexture");
    Object* image = Find(texture, Kind::Texture, "luSceneSetBackplateTexture");
    if (scene && image)
        SetLink(scene, "backplate", image);
}

void luSceneSetBackplateTextureCoords(luSceneObject* handle, const float* corner1, const float* corner2)
{
    Lock lock(S().mutex);
    Record("luSceneSetBackplateTextureCoords %g %g", corner1 ? corner1[0] : 0.0f, corner2 ? corner2[0] : 0.0f);
    Find(handle, Kind::Scene, "luSceneSetBackplateTextureCoords");
}

void luSceneSetBackplateForegroundTexture(luSceneObject* handle, luTextureObject* colour, luTextureObject* alpha)
{
    Lock lock(S().mutex);
    Record("luSceneSetBackplateForegroundTexture");
    Object* scene = Find(handle, Kind::Scene, "luSceneSetBackplateForegroundTexture");
    Object* colourImage = Find(colour, Kind::Texture, "luSceneSetBackplateForegroundTexture");
    Object* alphaImage = Find(alpha, Kind::Texture, "luSceneSetBackplateForegroundTexture");
    if (scene && colourImage && alphaImage) {
        SetLink(scene, "foreground", colourImage);
        SetLink(scene, "foreground alpha", alphaImage);
    }
}

luGeometryObject* luSceneGetGeometry(luSceneObject* handle, int index)
{
    Lock lock(S().mutex);
    Record("luSceneGetGeometry %d", index);
    Object* scene = Find(handle, Kind::Scene, "luSceneGetGeometry");
    if (!scene || index < 0 || static_cast<std::size_t>(index) >= scene->children.size())
        return nullptr;
    return As<luGeometryObject>(Retain(scene->children[static_cast<std::size_t>(index)]));
}

// Material.

luMaterialObject* luMaterialCreate(luDeviceObject* device, const char* type)
{
    Lock lock(S().mutex);
    Record("luMaterialCreate %s", Text(type));
    if (!Find(device, Kind::Device, "luMaterialCreate"))
        return nullptr;
    if (!type || !kMaterialTypes.count(type)) {
        Record("luMaterialCreate: refused type %s", Text(type));
        return nullptr;
    }
    return As<luMaterialObject>(Make(Kind::Material, type));
}

luMaterialObject* luMaterialCopy(luMaterialObject* handle)
{
    Lock lock(S().mutex);
    Record("luMaterialCopy");
    Object* source = Find(handle, Kind::Material, "luMaterialCopy");
    if (!source)
        return nullptr;
    Object* copy = Make(Kind::Material, source->type);
    copy->name = source->name;
    copy->numbers = source->numbers;
    copy->texts = source->texts;
    for (const auto& [name, link] : source->links)
        copy->links[name] = Retain(link);
    return As<luMaterialObject>(copy);
}

const char* luMaterialGetType(luMaterialObject* handle)
{
    Lock lock(S().mutex);
    Record("luMaterialGetType");
    Object* material = Find(handle, Kind::Material, "luMaterialGetType");
    return material ? material->type.c_str() : nullptr;
}

void luMaterialSetName(luMaterialObject* handle, const char* name)
{
    Lock lock(S().mutex);
    Record("luMaterialSetName %s", Text(name));
    if (Object* material = Find(handle, Kind::Material, "luMaterialSetName"))
        material->name = Text(name);
}

const char* luMaterialGetName(luMaterialObject* handle)
{
    Lock lock(S().mutex);
    Object* material = Find(handle, Kind::Material, "luMaterialGetName");
    return material ? material->name.c_str() : nullptr;
}

void luMaterialSetParamColour(luMaterialObject* handle, const char* name, const float* rgb)
{
    Lock lock(S().mutex);
    Record("luMaterialSetParamColour %s %g %g %g", Text(name), rgb ? rgb[0] : 0.0f, rgb ? rgb[1] : 0.0f,
           rgb ? rgb[2] : 0.0f);
    if (Object* material = MaterialFor(handle, name, "luMaterialSetParamColour"); material && rgb)
        material->numbers[name].assign(rgb, rgb + 3);
}

bool luMaterialGetParamColour(luMaterialObject* handle, const char* name, float* rgb)
{
    Lock lock(S().mutex);
    Object* material = MaterialFor(handle, name, "luMaterialGetParamColour");
    const auto it = material ? material->numbers.find(name) : std::map<std::string, std::vector<float>>::iterator();
    if (!material || it == material->numbers.end() || it->second.size() != 3 || !rgb)
        return false;
    std::copy(it->second.begin(), it->second.end(), rgb);
    return true;
}

void luMaterialSetParamTexture(luMaterialObject* handle, const char* name, luTextureObject* texture)
{
    Lock lock(S().mutex);
    Record("luMaterialSetParamTexture %s", Text(name));
    Object* material = MaterialFor(handle, name, "luMaterialSetParamTexture");
    Object* image = Find(texture, Kind::Texture, "luMaterialSetParamTexture");
    if (material && image)
        SetLink(material, name, image);
}

bool luMaterialGetParamTexture(luMaterialObject* handle, const char* name, luTextureObject** texture)
{
    return GetLinked(handle, name, Kind::Texture, "luMaterialGetParamTexture", texture);
}

void luMaterialSetParamFloat(luMaterialObject* handle, const char* name, float value)
{
    Lock lock(S().mutex);
    Record("luMaterialSetParamFloat %s %g", Text(name), value);
    if (Object* material = MaterialFor(handle, name, "luMaterialSetParamFloat"))
        material->numbers[name] = {value};
}

bool luMaterialGetParamFloat(luMaterialObject* handle, const char* name, float* value)
{
    Lock lock(S().mutex);
    Object* material = MaterialFor(handle, name, "luMaterialGetParamFloat");
    if (!material || !value)
        return false;
    const auto it = material->numbers.find(name);
    if (it == material->numbers.end() || it->second.size() != 1)
        return false;
    *value = it->second[0];
    return true;
}

void luMaterialSetParamBool(luMaterialObject* handle, const char* name, bool value)
{
    Lock lock(S().mutex);
    unsigned char raw = 0;
    std::memcpy(&raw, &value, 1);
    Record("luMaterialSetParamBool %s %u", Text(name), raw);
    if (Object* material = MaterialFor(handle, name, "luMaterialSetParamBool"))
        material->texts[name] = value ? "true" : "false";
}

bool luMaterialGetParamBool(luMaterialObject* handle, const char* name, bool* value)
{
    Lock lock(S().mutex);
    Object* material = MaterialFor(handle, name, "luMaterialGetParamBool");
    if (!material || !value)
        return false;
    const auto it = material->texts.find(name);
    if (it == material->texts.end() || (it->second != "true" && it->second != "false"))
        return false;
    *value = it->second == "true";
    return true;
}

void luMaterialSetParamString(luMaterialObject* handle, const char* name, const char* value)
{
    Lock lock(S().mutex);
    Record("luMaterialSetParamString %s %s", Text(name), Text(value));
    if (Object* material = MaterialFor(handle, name, "luMaterialSetParamString"))
        material->texts[name] = Text(value);
}

bool luMaterialGetParamString(luMaterialObject* handle, const char* name, const char** value)
{
    Lock lock(S().mutex);
    Object* material = MaterialFor(handle, name, "luMaterialGetParamString");
    if (!material || !value)
        return false;
    const auto it = material->texts.find(name);
    if (it == material->texts.end())
        return false;
    *value = it->second.c_str();
    return true;
}

void luMaterialSetParamVector3f(luMaterialObject* handle, const char* name, const float* xyz)
{
    Lock lock(S().mutex);
    Record("luMaterialSetParamVector3f %s", Text(name));
    if (Object* material = MaterialFor(handle, name, "luMaterialSetParamVector3f"); material && xyz)
        material->numbers[name].assign(xyz, xyz + 3);
}

bool luMaterialGetParamVector3f(luMaterialObject* handle, const char* name, float* xyz)
{
    return luMaterialGetParamColour(handle, name, xyz);
}

void luMaterialSetParamMaterial(luMaterialObject* handle, const char* name, luMaterialObject* value)
{
    Lock lock(S().mutex);
    Record("luMaterialSetParamMaterial %s", Text(name));
    Object* material = MaterialFor(handle, name, "luMaterialSetParamMaterial");
    Object* inner = Find(value, Kind::Material, "luMaterialSetParamMaterial");
    if (material && inner && inner != material)
        SetLink(material, name, inner);
}

bool luMaterialGetParamMaterial(luMaterialObject* handle, const char* name, luMaterialObject** value)
{
    return GetLinked(handle, name, Kind::Material, "luMaterialGetParamMaterial", value);
}

// Medium.

luMediumObject* luMediumCreate(luDeviceObject* device, const char* type)
{
    Lock lock(S().mutex);
    Record("luMediumCreate %s", Text(type));
    if (!Find(device, Kind::Device, "luMediumCreate"))
        return nullptr;
    if (!type || !kMediumTypes.count(type)) {
        Record("luMediumCreate: refused type %s", Text(type));
        return nullptr;
    }
    return As<luMediumObject>(Make(Kind::Medium, type));
}

void luMediumSetParamColour(luMediumObject* handle, const char* name, const float* rgb)
{
    Lock lock(S().mutex);
    Record("luMediumSetParamColour %s %g %g %g", Text(name), rgb ? rgb[0] : 0.0f, rgb ? rgb[1] : 0.0f,
           rgb ? rgb[2] : 0.0f);
    if (Object* medium = MediumFor(handle, name, "luMediumSetParamColour"); medium && rgb)
        medium->numbers[name].assign(rgb, rgb + 3);
}

void luMediumSetParamFloat(luMediumObject* handle, const char* name, float value)
{
    Lock lock(S().mutex);
    Record("luMediumSetParamFloat %s %g", Text(name), value);
    if (Object* medium = MediumFor(handle, name, "luMediumSetParamFloat"))
        medium->numbers[name] = {value};
}

void luMediumSetParamString(luMediumObject* handle, const char* name, const char* value)
{
    Lock lock(S().mutex);
    Record("luMediumSetParamString %s %s", Text(name), Text(value));
    if (Object* medium = MediumFor(handle, name, "luMediumSetParamString"))
        medium->texts[name] = Text(value);
}

void luMediumSetParamInt(luMediumObject* handle, const char* name, int value)
{
    Lock lock(S().mutex);
    Record("luMediumSetParamInt %s %d", Text(name), value);
    if (Object* medium = MediumFor(handle, name, "luMediumSetParamInt"))
        medium->numbers[name] = {static_cast<float>(value)};
}

// Geometry.

luGeometryObject* luGeometryCreate(luSceneObject* handle, int vertexCount, int triangleCount)
{
    Lock lock(S().mutex);
    Record("luGeometryCreate %d %d", vertexCount, triangleCount);
    Object* scene = Find(handle, Kind::Scene, "luGeometryCreate");
    if (!scene)
        return nullptr;
    if (vertexCount <= 0 || triangleCount <= 0 || vertexCount > (1 << 24) || triangleCount > (1 << 24)) {
        Record("luGeometryCreate: refused size");
        return nullptr;
    }
    Object* geometry = Make(Kind::Geometry);
    geometry->vertices = vertexCount;
    geometry->triangles = triangleCount;
    const std::size_t v = static_cast<std::size_t>(vertexCount), t = static_cast<std::size_t>(triangleCount);
    geometry->buffers[LU_BUFFER_INDICES].assign(t * 3 * 4, 0);
    geometry->buffers[LU_BUFFER_POSITIONS].assign(v * 3 * 4, 0);
    geometry->buffers[LU_BUFFER_NORMALS].assign(v * 3 * 4, 0);
    geometry->buffers[LU_BUFFER_TEXCOORDS].assign(v * 2 * 4, 0);
    scene->children.push_back(Retain(geometry));
    return As<luGeometryObject>(geometry);
}

void luGeometrySetName(luGeometryObject* handle, const char* name)
{
    Lock lock(S().mutex);
    Record("luGeometrySetName %s", Text(name));
    if (Object* geometry = Find(handle, Kind::Geometry, "luGeometrySetName"))
        geometry->name = Text(name);
}

void luGeometrySetFlags(luGeometryObject* handle, int flags)
{
    Lock lock(S().mutex);
    Record("luGeometrySetFlags %d", flags);
    if (Object* geometry = Find(handle, Kind::Geometry, "luGeometrySetFlags"))
        geometry->flags = flags;
}

void* luGeometryMapBuffer(luGeometryObject* handle, int buffer, int* stride)
{
    Lock lock(S().mutex);
    Record("luGeometryMapBuffer 0x%x", static_cast<unsigned>(buffer));
    Object* geometry = Find(handle, Kind::Geometry, "luGeometryMapBuffer");
    if (!geometry)
        return nullptr;
    const auto it = geometry->buffers.find(buffer);
    if (it == geometry->buffers.end()) {
        Record("luGeometryMapBuffer: refused buffer 0x%x", static_cast<unsigned>(buffer));
        return nullptr;
    }
    if (stride)
        *stride = buffer == LU_BUFFER_TEXCOORDS ? 2 : 3;
    return it->second.data();
}

void luGeometryUnmapBuffer(luGeometryObject* handle, int buffer)
{
    Lock lock(S().mutex);
    Record("luGeometryUnmapBuffer 0x%x", static_cast<unsigned>(buffer));
    Find(handle, Kind::Geometry, "luGeometryUnmapBuffer");
}

void luGeometrySetMaterial(luGeometryObject* handle, luMaterialObject* material)
{
    Lock lock(S().mutex);
    Record("luGeometrySetMaterial");
    Object* geometry = Find(handle, Kind::Geometry, "luGeometrySetMaterial");
    Object* value = Find(material, Kind::Material, "luGeometrySetMaterial");
    if (geometry && value)
        SetLink(geometry, "material", value);
}

luMaterialObject* luGeometryGetMaterial(luGeometryObject* handle)
{
    Lock lock(S().mutex);
    Record("luGeometryGetMaterial");
    Object* geometry = Find(handle, Kind::Geometry, "luGeometryGetMaterial");
    const auto it = geometry ? geometry->links.find("material") : std::map<std::string, Object*>::iterator();
    return geometry && it != geometry->links.end() ? As<luMaterialObject>(Retain(it->second)) : nullptr;
}

void luGeometrySetMedium(luGeometryObject* handle, luMediumObject* medium)
{
    Lock lock(S().mutex);
    Record("luGeometrySetMedium");
    Object* geometry = Find(handle, Kind::Geometry, "luGeometrySetMedium");
    Object* value = Find(medium, Kind::Medium, "luGeometrySetMedium");
    if (geometry && value)
        SetLink(geometry, "medium", value);
}

luMediumObject* luGeometryGetMedium(luGeometryObject* handle)
{
    Lock lock(S().mutex);
    Record("luGeometryGetMedium");
    Object* geometry = Find(handle, Kind::Geometry, "luGeometryGetMedium");
    const auto it = geometry ? geometry->links.find("medium") : std::map<std::string, Object*>::iterator();
    return geometry && it != geometry->links.end() ? As<luMediumObject>(Retain(it->second)) : nullptr;
}

} // extern "C"
