#pragma once

#include "model/core/Serialise.h"

namespace ka {

/// \brief The settings of the models' mirror image on the floor of the real-time view.
///
/// The document holds one under "floorreflections" and replaces it by assignment; the floor
/// reflection pass turns opacity and depth into its uniforms and offsets the scene height by
/// offset before taking the reciprocal for its scale.
class FloorReflections : public Serialise
{
public:
    FloorReflections() = default;
    FloorReflections(const FloorReflections& other) = default;
    FloorReflections& operator=(const FloorReflections& other) = default;

    /// A key missing from the file leaves its field as it was.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    bool active = false;
    float opacity = 0.5f;
    /// Fade depth of the reflection.
    float depth = 0.5f;
    float offset = 0.0f;
};

} // namespace ka
