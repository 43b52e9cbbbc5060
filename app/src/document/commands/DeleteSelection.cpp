#include "document/commands/DeleteSelection.h"

#include "document/Document.h"
#include "document/commands/DeleteLabel.h"
#include "document/commands/DeleteMesh.h"
#include "document/commands/DeleteModel.h"
#include "document/commands/DeleteNode.h"

#include <QCoreApplication>
#include <QUndoStack>

namespace ka {

namespace {

// Whether the node lies below another selected node of its model.
bool BelowSelectedNode(const Model& model, int nodeIndex, const QVector<uint>& ids)
{
    for (int parent = model.nodes[nodeIndex].parent, steps = 0; parent >= 0 && parent < model.nodes.size() &&
                                                                 steps <= model.nodes.size();
         parent = model.nodes[parent].parent, ++steps) {
        if (ids.contains(uint(model.nodes[parent].Id())))
            return true;
    }
    return false;
}

} // namespace

void DeleteSelection(QUndoStack& stack, const QSharedPointer<Document>& document, const QVector<uint>& ids)
{
    QVector<uint> labels;
    QVector<uint> meshes;
    QVector<uint> nodes;
    QVector<uint> models;
    for (uint id : ids) {
        int kind = Document::NoObject;
        int modelIndex = -1;
        int subIndex = -1;
        document->FindObject(id, &kind, &modelIndex, &subIndex);
        if (modelIndex < 0 || (kind != Document::ModelObject && ids.contains(uint(document->models[modelIndex].Id()))))
            continue;
        const Model& model = document->models[modelIndex];
        if (kind == Document::ModelObject)
            models.append(id);
        else if (kind == Document::NodeObject && !BelowSelectedNode(model, subIndex, ids))
            nodes.append(id);
        else if (kind == Document::MeshObject)
            meshes.append(id);
        else if (kind == Document::LabelObject)
            labels.append(id);
    }
    if (labels.isEmpty() && meshes.isEmpty() && nodes.isEmpty() && models.isEmpty())
        return;
    document->SetSelection({}, {});
    stack.beginMacro(QCoreApplication::translate("QApplication", "Delete Model Component(s)"));
    for (uint id : qAsConst(labels))
        stack.push(new DeleteLabel(document, id));
    for (uint id : qAsConst(meshes))
        stack.push(new DeleteMesh(document, id));
    for (uint id : qAsConst(nodes))
        stack.push(new DeleteNode(document, id));
    for (uint id : qAsConst(models))
        stack.push(new DeleteModel(document, id));
    stack.endMacro();
}

} // namespace ka
