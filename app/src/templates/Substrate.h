#pragma once

#include "model/Material.h"
#include "model/core/Serialise.h"

namespace ka {

/// \brief The board a carton is made of: the materials of its printed face, its back and its cut
/// edges, and its thickness. One ".sub" file per substrate in the shared "/Substrates" folder.
class Substrate : public Serialise
{
public:
    Substrate();
    Substrate(const Material& front, const Material& back, const Material& side, float thickness,
              bool useBackForSide);
    Substrate(const Substrate& other) = default;
    Substrate& operator=(const Substrate& other) = default;

    /// Absent keys keep the member as it is.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    Material frontMaterial;
    Material backMaterial;
    Material sideMaterial;
    /// Millimetres.
    float thickness = 0.0f;
    /// The cut edges show the back material.
    bool useBackForSide = true;
};

} // namespace ka
