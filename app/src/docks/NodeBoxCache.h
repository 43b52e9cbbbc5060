#pragma once

#include "geometry/primitives/AABoundingBox.h"
#include "model/Model.h"

#include <QHash>
#include <QMatrix4x4>

namespace ka {

/// \brief World boxes of node trees, keeping each mesh's box under the matrix it was measured
/// with, so that a refresh that follows every view update or time-line step measures only the
/// meshes whose placement changed.
///
/// The owner drops the cache when geometry changes (the document's buffer resets), since a mesh
/// edited in place keeps its identifier and its matrix.
class NodeBoxCache
{
public:
    /// As Model::NodeBoundingBox without a mesh filter. A flexible model's blended meshes are
    /// measured every time.
    AABoundingBox NodeBox(const Model& model, int nodeIndex, const QMatrix4x4& parent,
                          const Model::Overrides& overrides);
    void Clear() { m_entries.clear(); }
    /// How many mesh boxes were measured rather than taken from the cache (for tests).
    int Measured() const { return m_measured; }

private:
    struct Entry
    {
        QMatrix4x4 world;
        const void* vertices = nullptr;
        int count = 0;
        AABoundingBox box;
    };
    QHash<int, Entry> m_entries;
    int m_measured = 0;
};

} // namespace ka
