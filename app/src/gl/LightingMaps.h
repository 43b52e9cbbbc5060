#pragma once

#include <QSharedPointer>

namespace ka {

class Environment;
class Texture;

/// \brief The three cube maps a frame lights and refracts with: the irradiance and prefiltered
/// specular maps of an environment's source image and the cube of its background strip.
///
/// The maps are made by the layer that runs the GPU image tasks, which installs its maker; this
/// layer only hands the request on, so the views and the off-screen renderer ask in one way.
struct LightingMaps
{
    QSharedPointer<Texture> specular;
    QSharedPointer<Texture> irradiance;
    QSharedPointer<Texture> background;

    bool IsNull() const { return !specular || !irradiance; }

    /// Makes (or finds) what the current context needs. fullQuality false asks for the quick maps
    /// of an environment being edited. Null maps without a current context or without a maker.
    static LightingMaps Make(const Environment& environment, bool fullQuality);

    using Maker = LightingMaps (*)(const Environment& environment, bool fullQuality);
    static void SetMaker(Maker maker);

    /// Start-up: while held, the real-time view draws without its lighting maps and the lighting
    /// editor leaves its light map unrendered, so that the first window reaches the screen
    /// without waiting for either; the main window releases the hold once it has been painted
    /// and has both made then. Make itself is not held.
    static void SetHeld(bool held);
    static bool Held();
};

} // namespace ka
