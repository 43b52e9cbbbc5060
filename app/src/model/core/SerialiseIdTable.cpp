#include "model/core/SerialiseIdTable.h"

namespace ka {

namespace {

int IdTableAt(const QVector<qint32>& ids, int index)
{
    return index >= 0 && index < ids.size() ? ids[index] : -1;
}

using IdTableList = QVector<qint32> SerialiseIdEntry::*;

int IdTableIndexInFirstEntry(const QVector<SerialiseIdEntry>& entries, IdTableList list, int id)
{
    for (const SerialiseIdEntry& entry : entries) {
        const int index = (entry.*list).indexOf(id);
        if (index >= 0)
            return index;
    }
    return -1;
}

} // namespace

SerialiseIdTable& SerialiseIdTable::Instance()
{
    static thread_local SerialiseIdTable table;
    return table;
}

void SerialiseIdTable::Clear()
{
    m_entries.clear();
}

void SerialiseIdTable::BeginModel(int modelId)
{
    SerialiseIdEntry entry;
    entry.modelId = modelId;
    m_entries.append(entry);
}

void SerialiseIdTable::AddNode(int nodeId)
{
    if (!m_entries.isEmpty())
        m_entries.last().nodeIds.append(nodeId);
}

void SerialiseIdTable::AddMesh(int meshId)
{
    if (!m_entries.isEmpty())
        m_entries.last().meshIds.append(meshId);
}

void SerialiseIdTable::AddLabel(int labelId)
{
    if (!m_entries.isEmpty())
        m_entries.last().labelIds.append(labelId);
}

int SerialiseIdTable::ModelIndex(int modelId) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].modelId == modelId)
            return i;
    }
    return -1;
}

int SerialiseIdTable::ModelId(int modelIndex) const
{
    return modelIndex >= 0 && modelIndex < m_entries.size() ? m_entries[modelIndex].modelId : -1;
}

int SerialiseIdTable::ModelIndexOfNodeOrModel(int id) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].nodeIds.contains(id) || m_entries[i].modelId == id)
            return i;
    }
    return -1;
}

int SerialiseIdTable::NodeIndex(int nodeId) const
{
    return IdTableIndexInFirstEntry(m_entries, &SerialiseIdEntry::nodeIds, nodeId);
}

QVector<int> SerialiseIdTable::NodeIndices(const QVector<int>& nodeIds) const
{
    QVector<int> indices;
    indices.reserve(nodeIds.size());
    for (int id : nodeIds)
        indices.append(NodeIndex(id));
    return indices;
}

int SerialiseIdTable::MeshIndex(int meshId) const
{
    return IdTableIndexInFirstEntry(m_entries, &SerialiseIdEntry::meshIds, meshId);
}

int SerialiseIdTable::LabelIndex(int labelId) const
{
    return IdTableIndexInFirstEntry(m_entries, &SerialiseIdEntry::labelIds, labelId);
}

const SerialiseIdEntry* SerialiseIdTable::Current() const
{
    return m_entries.isEmpty() ? nullptr : &m_entries.last();
}

const SerialiseIdEntry* SerialiseIdTable::EntryOf(int modelId) const
{
    const int index = ModelIndex(modelId);
    return index >= 0 ? &m_entries[index] : nullptr;
}

int SerialiseIdTable::CurrentModelNodeId(int nodeIndex) const
{
    const SerialiseIdEntry* entry = Current();
    return entry ? IdTableAt(entry->nodeIds, nodeIndex) : -1;
}

bool SerialiseIdTable::CurrentModelHasNodeIndex(int nodeIndex) const
{
    const SerialiseIdEntry* entry = Current();
    return entry && nodeIndex >= 0 && nodeIndex < entry->nodeIds.size();
}

int SerialiseIdTable::CurrentModelMeshId(int meshIndex) const
{
    const SerialiseIdEntry* entry = Current();
    return entry ? IdTableAt(entry->meshIds, meshIndex) : -1;
}

int SerialiseIdTable::CurrentModelLabelId(int labelIndex) const
{
    const SerialiseIdEntry* entry = Current();
    return entry ? IdTableAt(entry->labelIds, labelIndex) : -1;
}

int SerialiseIdTable::NodeId(int modelId, int nodeIndex) const
{
    const SerialiseIdEntry* entry = EntryOf(modelId);
    return entry ? IdTableAt(entry->nodeIds, nodeIndex) : -1;
}

bool SerialiseIdTable::HasNodeIndex(int modelId, int nodeIndex) const
{
    const SerialiseIdEntry* entry = EntryOf(modelId);
    return entry && nodeIndex >= 0 && nodeIndex < entry->nodeIds.size();
}

QVector<int> SerialiseIdTable::NodeIds(int modelId, const QVector<int>& nodeIndices) const
{
    QVector<int> ids;
    ids.reserve(nodeIndices.size());
    for (int index : nodeIndices)
        ids.append(NodeId(modelId, index));
    return ids;
}

int SerialiseIdTable::MeshId(int modelId, int meshIndex) const
{
    const SerialiseIdEntry* entry = EntryOf(modelId);
    return entry ? IdTableAt(entry->meshIds, meshIndex) : -1;
}

int SerialiseIdTable::LabelId(int modelId, int labelIndex) const
{
    const SerialiseIdEntry* entry = EntryOf(modelId);
    return entry ? IdTableAt(entry->labelIds, labelIndex) : -1;
}

} // namespace ka
