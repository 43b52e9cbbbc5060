#pragma once

#include "raytrace/plugin/core/LumoDevice.h"
#include "raytrace/plugin/distributed/NodeLink.h"

#include <memory>
#include <string>
#include <vector>

namespace ka::lumo {

/// A device whose passes render on the render nodes: each frame uploads what changed to every
/// node that answers, hands out ranges of sample indices over bands of rows, merges the sums as
/// they come back and gives what a node that drops or falls silent still owed to the others. An
/// abort cancels the nodes' passes and keeps the connections, so the nodes keep the scene; a node
/// that is busy with another client is asked again for a few seconds. A failed frame leaves its
/// reason, in words for the user, in LastFailure.
class DistributedDevice : public LumoDevice {
public:
    /// How long a node may take for one pass before its passes go to the others.
    static constexpr int kPassMs = 120000;
    /// How long a busy node is asked again before the frame goes on without it.
    static constexpr int kBusyMs = 4000;

    static DistributedDevice* Create(int resourcePercent);
    /// The reason of the last failed frame of any distributed device (empty after a success).
    static std::string LastFailure();
    /// The nodes the last finished frame of any distributed device went without, and why, in words
    /// for the user (empty when every listed node took part).
    static std::string LastNotice();

protected:
    int Accumulate(LumoScene& scene, const LumoCamera& camera, int width, int height, unsigned seed) override;

private:
    using LumoDevice::LumoDevice;
    /// The links to the listed nodes, opening those that are not connected.
    void Connect();
    void Drop(NodeLink& link, const std::string& why, std::vector<NodeLink::Range>& queue);
    void Fail(const std::string& headline);
    /// Leaves the notice of a frame that finished without some of its nodes.
    void Notice();

    std::vector<std::unique_ptr<NodeLink>> links_;
    /// Why each node did not take part, for the failure text.
    std::vector<std::string> failures_;
    /// The same for the nodes of a finished frame: what became of each in words for the user.
    std::vector<std::string> missing_;
    std::uint32_t generation_ = 0;
};

} // namespace ka::lumo
