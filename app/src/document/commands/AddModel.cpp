#include "document/commands/AddModel.h"

#include "document/Document.h"

#include <algorithm>

namespace ka {

namespace {

void PlaceBesideScene(Document& document, Model& model)
{
    const Model::Overrides& frame = document.CurrentFrame().nodeMatrices;
    const AABoundingBox box = model.BoundingBox(frame);
    if (!box.valid || model.rootNode < 0 || model.rootNode >= model.nodes.size())
        return;
    AABoundingBox scene;
    for (const Model& other : document.models) {
        const AABoundingBox bounds = other.BoundingBox(frame);
        if (!bounds.valid)
            continue;
        scene.AddPoint(bounds.minima);
        scene.AddPoint(bounds.maxima);
    }
    QVector3D shift(0.0f, (scene.valid ? scene.minima.y() : 0.0f) - box.minima.y(), 0.0f);
    if (scene.valid) {
        // A gap of a tenth of the wider of the two, so packs of any size stand apart visibly.
        const float gap = 0.1f * std::max(box.Size().x(), scene.Size().x());
        shift.setX(scene.maxima.x() + gap - box.minima.x());
        shift.setZ(scene.Centre().z() - box.Centre().z());
    }
    const QVector3D moved = model.nodes[model.rootNode].m_translation + shift;
    // The trees hold the meshes as they are, wherever their nodes stand: the bounds above built
    // them where they were missing or out of date, and the move changes none of them.
    model.SetNodeTranslation(model.rootNode, frame, moved.x(), moved.y(), moved.z());
    model.EnsureMeshTrees();
}

} // namespace

AddModel::AddModel(const QSharedPointer<Document>& document, const Model& model, Placement placement)
    : DocCmd(document, nullptr), m_model(model)
{
    setText(UndoText("Add Model", "Undo"));
    if (placement == Placement::BesideScene && document) {
        PlaceBesideScene(*document, m_model);
        // Two packs of one template would share its name in the Object Editor and in the
        // artwork editors' tabs, and artwork would go onto the wrong one.
        m_model.metadata.name = document->UniqueModelName(m_model.metadata.name);
    }
}

void AddModel::redo()
{
    Run([this] { document->AddModel(m_model, &m_index); });
}

void AddModel::undo()
{
    Run([this] {
        if (m_index >= 0)
            document->RemoveModel(uint(m_index));
        m_index = -1;
    });
}

} // namespace ka
