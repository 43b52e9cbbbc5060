#pragma once

#include <QVector>

namespace ka {

/// The identifiers of one model's records in the order they were written or read.
struct SerialiseIdEntry
{
    qint32 modelId = -1;
    QVector<qint32> nodeIds;
    QVector<qint32> meshIds;
    QVector<qint32> labelIds;
};

/// \brief Turns run-time identifiers into storage positions and back while a scene is serialised.
///
/// Identifiers are fresh in every run, so references between records (a label on a node, a shelf
/// item or time-line element naming a model's nodes) are stored as positions. Each record enters
/// itself first thing in its Read and its Write, in the same order on both sides, so a position
/// written in one run finds the identifier the freshly read record got in the next.
///
/// One table per thread: a serialisation clears it, fills it and looks things up in it from start
/// to end on the thread that runs it, so a project save and a library load on two pool threads
/// never see each other's entries. Every lookup gives -1 (or false) when nothing matches or a
/// position is out of range; the registrations do nothing before a model has been begun.
class SerialiseIdTable
{
public:
    /// The calling thread's table.
    static SerialiseIdTable& Instance();

    void Clear();
    /// Appends the entry of the model whose records follow; it is the current model from now on.
    void BeginModel(int modelId);
    /// Append a record's id to the current model's list of its kind.
    void AddNode(int nodeId);
    void AddMesh(int meshId);
    void AddLabel(int labelId);

    int ModelIndex(int modelId) const;
    int ModelId(int modelIndex) const;
    /// The first entry that holds id as a node (checked first) or as its model id.
    int ModelIndexOfNodeOrModel(int id) const;
    /// Position of the id within the first entry that holds it.
    int NodeIndex(int nodeId) const;
    QVector<int> NodeIndices(const QVector<int>& nodeIds) const;
    int MeshIndex(int meshId) const;
    int LabelIndex(int labelId) const;

    /// Identifiers of the current model's records at a position, as far as they are registered.
    int CurrentModelNodeId(int nodeIndex) const;
    bool CurrentModelHasNodeIndex(int nodeIndex) const;
    int CurrentModelMeshId(int meshIndex) const;
    int CurrentModelLabelId(int labelIndex) const;

    /// Identifiers of the records of the first entry with that model id.
    int NodeId(int modelId, int nodeIndex) const;
    bool HasNodeIndex(int modelId, int nodeIndex) const;
    QVector<int> NodeIds(int modelId, const QVector<int>& nodeIndices) const;
    int MeshId(int modelId, int meshIndex) const;
    int LabelId(int modelId, int labelIndex) const;

    const QVector<SerialiseIdEntry>& Entries() const { return m_entries; }

private:
    SerialiseIdTable() = default;

    const SerialiseIdEntry* Current() const;
    const SerialiseIdEntry* EntryOf(int modelId) const;

    QVector<SerialiseIdEntry> m_entries;
};

} // namespace ka
