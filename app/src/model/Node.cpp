#include "model/Node.h"

#include "model/core/ArchiveFormat.h"
#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/core/Exception.h"
#include "model/core/SerialiseIdTable.h"
#include "model/UniqueId.h"

namespace ka {

Node::Node() : m_id(NewUniqueId())
{
    modifiers.append(NodeModifier(NodeModifier::LiquidFill));
}

void Node::AssignAsNew(const Node& other)
{
    if (this == &other)
        return;
    *this = other;
    m_id = NewUniqueId();
    deleted = false;
}

void Node::Read(DocumentReader& reader)
{
    SerialiseIdTable& table = SerialiseIdTable::Instance();
    table.AddNode(m_id);
    reader.ReadValue(QStringLiteral("name"), name);
    reader.ReadValue(QStringLiteral("transformation"), transformation);
    reader.ReadValue(QStringLiteral("origTransformation"), origTransformation);
    reader.ReadValue(QStringLiteral("parent"), parent);
    reader.ReadValue(QStringLiteral("meshes"), meshes);
    reader.ReadValue(QStringLiteral("children"), children);
    reader.ReadValue(QStringLiteral("m_translation"), m_translation);
    reader.ReadValue(QStringLiteral("rotation"), rotation);
    reader.ReadValue(QStringLiteral("scaling"), scaling);
    reader.ReadValue(QStringLiteral("deleted"), deleted);
    reader.ReadValue(QStringLiteral("modifiers"), modifiers);

    // Files from before base artwork existed have no key; -2 tells them apart from "none".
    baseArtworkIndex = -2;
    reader.ReadValue(QStringLiteral("baseArtworkIndex"), baseArtworkIndex);

    // Older files could keep a stale original matrix on a node the user never moved.
    const bool untouched = m_translation == QVector3D(0, 0, 0) && rotation == QVector3D(0, 0, 0)
                        && scaling == QVector3D(1, 1, 1);
    if (untouched && origTransformation != transformation)
        origTransformation = transformation;

    qint32 clonePosition = -1;
    reader.ReadValue(QStringLiteral("cloneid"), clonePosition);
    if (clonePosition < -1)
        throw archive::CorruptData(
            archive::Tr("node \"%1\" names clone source position %2").arg(name, QString::number(clonePosition)));
    cloneSource = clonePosition == -1 ? 0 : table.CurrentModelNodeId(clonePosition);
}

void Node::Write(DocumentWriter& writer) const
{
    SerialiseIdTable& table = SerialiseIdTable::Instance();
    table.AddNode(m_id);
    writer.WriteValue(QStringLiteral("name"), name);
    writer.WriteValue(QStringLiteral("transformation"), transformation);
    writer.WriteValue(QStringLiteral("origTransformation"), origTransformation);
    writer.WriteValue(QStringLiteral("parent"), parent);
    writer.WriteValue(QStringLiteral("meshes"), meshes);
    writer.WriteValue(QStringLiteral("children"), children);
    writer.WriteValue(QStringLiteral("m_translation"), m_translation);
    writer.WriteValue(QStringLiteral("rotation"), rotation);
    writer.WriteValue(QStringLiteral("scaling"), scaling);
    writer.WriteValue(QStringLiteral("deleted"), deleted);
    writer.WriteValue(QStringLiteral("modifiers"), modifiers);
    writer.WriteValue(QStringLiteral("baseArtworkIndex"), baseArtworkIndex);
    writer.WriteValue(QStringLiteral("cloneid"), qint32(cloneSource != 0 ? table.NodeIndex(cloneSource) : -1));
}

void Node::CheckReferences(const QVector<Node>& nodes, int meshCount)
{
    const int count = nodes.size();
    for (int i = 0; i < count; ++i) {
        const Node& node = nodes[i];
        if (node.parent < -1 || node.parent >= count)
            throw archive::CorruptData(archive::Tr("node %1 (\"%2\") has parent %3, but the model holds %4 nodes")
                                     .arg(QString::number(i), node.name, QString::number(node.parent),
                                          QString::number(count)));
        for (quint32 child : node.children) {
            if (child >= quint32(count))
                throw archive::CorruptData(archive::Tr("node %1 (\"%2\") has child %3, but the model holds %4 nodes")
                                     .arg(QString::number(i), node.name, QString::number(child),
                                          QString::number(count)));
        }
        for (quint32 mesh : node.meshes) {
            if (mesh >= quint32(meshCount))
                throw archive::CorruptData(archive::Tr("node %1 (\"%2\") carries mesh %3, but the model holds %4 meshes")
                                     .arg(QString::number(i), node.name, QString::number(mesh),
                                          QString::number(meshCount)));
        }
    }

    // Depth-first over the children, without recursion: a node met again while it is still on the
    // path is its own descendant, and every walk over the tree would run forever.
    enum : char { Unseen, OnPath, Done };
    QVector<char> state(count, Unseen);
    struct Step
    {
        int node;
        int next; // the next child to visit
    };
    QVector<Step> path;
    for (int root = 0; root < count; ++root) {
        if (state[root] != Unseen)
            continue;
        state[root] = OnPath;
        path.append({root, 0});
        while (!path.isEmpty()) {
            Step& step = path.last();
            const QVector<quint32>& children = nodes[step.node].children;
            if (step.next == children.size()) {
                state[step.node] = Done;
                path.removeLast();
                continue;
            }
            const int child = int(children[step.next++]);
            if (state[child] == OnPath)
                throw archive::CorruptData(archive::Tr("node %1 (\"%2\") is among its own descendants")
                                               .arg(QString::number(child), nodes[child].name));
            if (state[child] == Unseen) {
                state[child] = OnPath;
                path.append({child, 0});
            }
        }
    }
}

NodeModifier* Node::FindModifier(int type)
{
    // Through the non-const list: a list shared with a copy of the node is detached first.
    for (NodeModifier& modifier : modifiers) {
        if (modifier.type == type)
            return &modifier;
    }
    return nullptr;
}

const NodeModifier* Node::FindModifier(int type) const
{
    for (const NodeModifier& modifier : modifiers) {
        if (modifier.type == type)
            return &modifier;
    }
    return nullptr;
}

} // namespace ka
