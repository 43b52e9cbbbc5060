#pragma once

#include "model/core/Serialise.h"

namespace ka {

/// \brief Pairs a shrink label with the node that holds its membrane's simulated mesh.
///
/// A model stores one of these per membrane under "shrinkmembranes", after its nodes and labels,
/// so both identifiers cross the file as positions through the serialise id table.
class ShrinkMembraneDetails : public Serialise
{
public:
    ShrinkMembraneDetails() = default;
    ShrinkMembraneDetails(int labelId, int nodeId);
    ShrinkMembraneDetails(const ShrinkMembraneDetails& other) = default;
    ShrinkMembraneDetails& operator=(const ShrinkMembraneDetails& other) = default;

    /// Stored positions become the identifiers of the current model's records (-1 when out of
    /// range); an absent key leaves the field as it is.
    void Read(DocumentReader& reader) override;
    /// Writes the positions of both records in the current model, -1 for one it does not hold.
    void Write(DocumentWriter& writer) const override;

    int label = 0;
    int node = 0;
};

} // namespace ka
