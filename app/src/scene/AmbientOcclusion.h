#pragma once

#include "model/core/Serialise.h"

namespace ka {

/// \brief The scene's ambient-occlusion settings: whether the effect is drawn and how strongly.
///
/// The document holds one under "ambientocclusion"; a new document takes active from the
/// preference "Preferences/AmbientOcclusionDefault".
class AmbientOcclusion : public Serialise
{
public:
    AmbientOcclusion() = default;
    AmbientOcclusion(const AmbientOcclusion& other) = default;
    AmbientOcclusion& operator=(const AmbientOcclusion& other) = default;

    /// A key missing from the file leaves its field as it was.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    bool active = true;
    /// Strength from 0 to 1.
    float opacity = 0.5f;
};

} // namespace ka
