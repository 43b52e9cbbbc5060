#pragma once

#include <QHash>
#include <QVector>

namespace ka {

class Document;

/// One object a bump displacement would change.
struct DisplacementTarget
{
    uint id = 0;
    int modelIndex = -1;
    /// Document::ObjectKind of the object: a model, a mesh or a label.
    int kind = 6;
    /// The mesh or label index; -1 for a whole model.
    int subIndex = -1;

    bool operator==(const DisplacementTarget& other) const
    {
        return id == other.id && modelIndex == other.modelIndex && kind == other.kind && subIndex == other.subIndex;
    }
};

inline uint qHash(const DisplacementTarget& target, uint seed = 0)
{
    return ::qHash(target.id, seed) ^ ::qHash(target.modelIndex, seed + 1);
}

/// Targets by object; the value is 0 when the target can be displaced.
using DisplacementTargets = QHash<DisplacementTarget, int>;

/// The selected models, meshes and labels (a node stands for its first mesh); ids no model has
/// are left out.
DisplacementTargets GatherDisplacementTargets(const Document& document, const QVector<uint>& selection);
/// 2 for no targets, otherwise the value of the first entry (0: the targets can be displaced).
int CheckDisplacementTargets(const DisplacementTargets& targets);

} // namespace ka
