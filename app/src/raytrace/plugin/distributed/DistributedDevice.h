#pragma once

#include "raytrace/plugin/core/LumoDevice.h"
#include "raytrace/plugin/distributed/NodeLink.h"

#include <memory>
#include <vector>

namespace ka::lumo {

/// A device whose passes render on the render nodes: each frame uploads what changed to every
/// node that answers, hands out ranges of sample indices, merges the sums as they come back and
/// gives the passes of a node that drops or falls silent to the others. Connections stay open
/// between frames, so the nodes keep the scene.
class DistributedDevice : public LumoDevice {
public:
    /// How long a node may take for one pass before its passes go to the others.
    static constexpr int kPassMs = 120000;

    static DistributedDevice* Create(int resourcePercent);

protected:
    int Accumulate(LumoScene& scene, const LumoCamera& camera, int width, int height, unsigned seed) override;

private:
    using LumoDevice::LumoDevice;
    /// The links to the listed nodes, opening those that are not connected.
    void Connect();
    void Drop(NodeLink& link, const std::string& why, std::vector<std::pair<int, int>>& queue);

    std::vector<std::unique_ptr<NodeLink>> links_;
};

} // namespace ka::lumo
