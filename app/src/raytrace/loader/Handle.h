#pragma once

#include "raytrace/loader/PluginApi.h"

namespace lu {

class Library;

/// A plug-in object paired with the library that made it, copied by value. The handle owns no
/// reference itself: the AddRef and Release wrappers drive the plug-in's counting. An empty handle
/// has a null object; the wrappers turn calls on it into nothing.
template <class Object>
struct Handle
{
    Object* object = nullptr;
    Library* library = nullptr;

    bool IsEmpty() const { return object == nullptr; }
};

using Device = Handle<luDeviceObject>;
using Camera = Handle<luCameraObject>;
using Texture = Handle<luTextureObject>;
using Scene = Handle<luSceneObject>;
using Material = Handle<luMaterialObject>;
using Medium = Handle<luMediumObject>;
using Geometry = Handle<luGeometryObject>;

} // namespace lu
