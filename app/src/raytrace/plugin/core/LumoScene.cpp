#include "raytrace/plugin/core/LumoScene.h"

#include "raytrace/plugin/core/LumoGeometry.h"
#include "raytrace/plugin/core/LumoMaterial.h"
#include "raytrace/plugin/core/LumoTexture.h"

#include <algorithm>

namespace ka::lumo {

LumoScene::LumoScene(RTCDevice device) : device_(device) { rtcRetainDevice(device_); }

LumoScene::~LumoScene()
{
    for (LumoGeometry* g : geometries_) {
        g->DetachScene();
        g->Release();
    }
    ClearBackplate();
    if (objects_)
        rtcReleaseScene(objects_);
    if (floors_)
        rtcReleaseScene(floors_);
    rtcReleaseDevice(device_);
}

LumoGeometry* LumoScene::AddGeometry(int vertexCount, int triangleCount)
{
    LumoGeometry* g = LumoGeometry::Create(this, device_, vertexCount, triangleCount);
    if (!g)
        return nullptr;
    g->AddRef(); // the scene's own
    std::lock_guard<std::mutex> lock(mutex_);
    geometries_.push_back(g);
    Changed();
    return g;
}

void LumoScene::ReleaseGeometry(LumoGeometry* geometry)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = std::find(geometries_.begin(), geometries_.end(), geometry);
        // Two references: the caller's last and the scene's. Both go, and the mesh leaves the scene.
        if (found != geometries_.end() && geometry->RefCount() == 2) {
            geometries_.erase(found);
            geometry->DetachScene();
            geometry->Release();
            Changed();
        }
    }
    geometry->Release();
}

LumoGeometry* LumoScene::GeometryAt(int index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < 0 || static_cast<std::size_t>(index) >= geometries_.size())
        return nullptr;
    return geometries_[static_cast<std::size_t>(index)];
}

void LumoScene::ClearBackplate()
{
    Assign(backplate_.texture, static_cast<LumoTexture*>(nullptr));
    Assign(backplate_.foreground, static_cast<LumoTexture*>(nullptr));
    Assign(backplate_.foregroundAlpha, static_cast<LumoTexture*>(nullptr));
    backplate_.mode = Backplate::Mode::None;
}

void LumoScene::Prepare()
{
    std::lock_guard<std::mutex> lock(mutex_);
    const unsigned version = version_.load();
    if (version == builtVersion_ && objects_)
        return;
    if (objects_)
        rtcReleaseScene(objects_);
    if (floors_)
        rtcReleaseScene(floors_);
    objects_ = rtcNewScene(device_);
    floors_ = rtcNewScene(device_);
    rtcSetSceneBuildQuality(objects_, RTC_BUILD_QUALITY_HIGH);
    for (LumoGeometry* g : geometries_) {
        RTCGeometry committed = g->Committed();
        if (!committed)
            continue;
        const bool floor = g->Material() && g->Material()->Type() == "floor";
        if (floor && !(g->Flags() & LumoGeometry::kFloorShown))
            continue;
        rtcAttachGeometry(floor ? floors_ : objects_, committed);
    }
    rtcCommitScene(objects_);
    rtcCommitScene(floors_);
    builtVersion_ = version;
}

} // namespace ka::lumo
