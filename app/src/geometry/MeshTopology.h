#pragma once

#include <QHash>
#include <QMatrix4x4>
#include <QVector>

namespace ka {

class Model;

/// \brief The welded surface of a shrink membrane, built from some of a model's nodes.
///
/// A model keeps one per shrink label, keyed by the label's content key, and finds the membrane's
/// node through the first entry of NodeIds. This version keeps the node list and the identifier
/// mapping only; the welded surface itself is not built yet.
class MeshTopology
{
public:
    MeshTopology() = default;
    MeshTopology(const MeshTopology& other) = default;
    MeshTopology& operator=(const MeshTopology& other) = default;

    /// Builds the membrane from one node's geometry; the node list becomes that node.
    void Build(const Model& model, int nodeId);
    /// Builds the membrane from the nodes' geometry; the node list becomes nodeIds.
    void Build(const Model& model, const QVector<int>& nodeIds);
    /// Brings the positions up to date with the nodes' world matrices (keyed by node identifier).
    void Refresh(const Model& model, const QHash<int, QMatrix4x4>& worldMatrices);
    /// Replaces every node and mesh identifier that is a key of map by its image.
    void RemapIds(const QHash<int, int>& map);

    /// The nodes the membrane was built from, in the order given.
    const QVector<int>& NodeIds() const { return m_nodeIds; }
    bool IsEmpty() const { return m_nodeIds.isEmpty(); }

private:
    QVector<int> m_nodeIds;
};

} // namespace ka
