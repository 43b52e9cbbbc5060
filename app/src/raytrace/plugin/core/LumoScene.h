#pragma once

#include "raytrace/plugin/core/LumoEnvironment.h"
#include "raytrace/plugin/core/LumoMath.h"
#include "raytrace/plugin/core/LumoObject.h"

#include <embree3/rtcore.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace ka::lumo {

class LumoGeometry;
class LumoTexture;

/// What camera rays see where they hit nothing: the environment, two colours from top to bottom, or
/// a texture between two corners of the frame; a foreground texture with alpha lies over it all.
struct Backplate {
    enum class Mode { None, Colours, Texture } mode = Mode::None;
    Vec3 top, bottom;
    LumoTexture* texture = nullptr;
    float corner1[2] = {0, 0};
    float corner2[2] = {1, 1};
    LumoTexture* foreground = nullptr;
    LumoTexture* foregroundAlpha = nullptr;
};

/// The scene: its geometries (it holds a reference to each), the environment lighting and the
/// backplate. Before each render it builds two Embree scenes: the objects, and the shown floors,
/// which only camera rays meet.
class LumoScene : public LumoObject {
public:
    explicit LumoScene(RTCDevice device);
    ~LumoScene() override;

    RTCDevice Device() const { return device_; }
    LumoGeometry* AddGeometry(int vertexCount, int triangleCount);
    /// The caller gives back its reference; a geometry that only the scene still holds leaves it.
    void ReleaseGeometry(LumoGeometry* geometry);
    LumoGeometry* GeometryAt(int index) const;
    void Changed() { version_.fetch_add(1); }

    LumoEnvironment& Environment() { return environment_; }
    Backplate& Plate() { return backplate_; }
    void ClearBackplate();

    /// Builds the Embree scenes when a geometry changed since the last build. Renders call it.
    void Prepare();
    RTCScene Objects() const { return objects_; }
    RTCScene Floors() const { return floors_; }

private:
    // The wire form of the distributed ray tracer reads and rebuilds the whole state.
    friend class LumoCodec;
    friend class LumoReplica;
    RTCDevice device_;
    mutable std::mutex mutex_;
    std::vector<LumoGeometry*> geometries_;
    std::atomic<unsigned> version_{1};
    unsigned builtVersion_ = 0;
    RTCScene objects_ = nullptr;
    RTCScene floors_ = nullptr;
    LumoEnvironment environment_;
    Backplate backplate_;
};

} // namespace ka::lumo
