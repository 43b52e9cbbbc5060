#pragma once

#include "scene/ShadowMap.h"

namespace ka {

/// \brief What the shadow map editor needs of the document: its current shadow map, read by value
/// and replaced whole.
///
/// The document implements it, so the editor stays below the document in the build.
class ShadowMapOwner
{
public:
    virtual ~ShadowMapOwner() = default;

    /// A copy of the current shadow map.
    virtual ka::ShadowMap ShadowMap() const = 0;
    /// Makes map the current shadow map and tells the views (shadowLightsChanged()); pushes no undo
    /// command and cannot fail.
    virtual void SetShadowMap(const ka::ShadowMap& map) = 0;

protected:
    ShadowMapOwner() = default;
    ShadowMapOwner(const ShadowMapOwner&) = default;
    ShadowMapOwner& operator=(const ShadowMapOwner&) = default;
};

} // namespace ka
