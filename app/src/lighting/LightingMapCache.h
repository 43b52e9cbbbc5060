#pragma once

#include "gl/LightingMaps.h"

namespace ka {

class Environment;

/// \brief The lighting maps of environments, made by GPU task kind 4 and kept per share group.
///
/// Every view of the program shares its GL objects (one share group), so the maps of an
/// environment are made once, on the first context that asks, and every material preview, the
/// real-time view and the off-screen renderer light with the same textures; a view that asks again
/// for an environment it has seen gets the kept maps. An environment is known by the content of
/// its source image, its background strip, the gamma and the quality, not by its record: the
/// default environment read afresh by each preview is the same environment. The last few
/// environments of a group are kept (a lighting editor drag makes a new one per frame).
///
/// An environment that holds its prefiltered maps (a map file or project whose record says its
/// strips are its source's, or a lighting rig made from a photograph)
/// lights from its stored diffuse strip and every stored specular level as they are; only one whose
/// source has changed since, an older file whose strips are not the views' maps, one whose source
/// is brighter than white (the 8-bit strips would hold its highlights at white) or one whose strips
/// are not a chain of cube levels is filtered from its source.
///
/// Quality: full quality asks for kind 4's quality 1 (1024 samples, faces of 512). On a software
/// rasteriser that takes seconds per environment, so there the maps are made at quality 0 (64
/// samples per texel of the rough levels, faces of 256, well under a second) whatever is asked.
class LightingMapCache
{
public:
    /// The installed maker of LightingMaps::Make, on the current context.
    static LightingMaps Get(const Environment& environment, bool fullQuality);

    /// The kind 4 quality a request is served with on the current context.
    static int Quality(bool fullQuality);
    /// Whether the current context renders on the processor (llvmpipe, softpipe, swrast).
    static bool IsSoftwareRenderer();

    /// How many environments the cache holds per share group.
    static constexpr int kKept = 4;

    /// For tests: kind 4 runs made by the cache so far, and a fixed quality for every request
    /// (-1 gives back the rule above). Clear drops every kept map; the caller makes a context
    /// of the group current first.
    static int RunCount();
    /// Share groups holding kept maps.
    static int GroupCount();
    static void SetQualityForTesting(int quality);
    static void Clear();
};

} // namespace ka
