// Fold angles of the document's cartons: single folds, the refold of curved cartons when the
// time line's animated fold angles change, fold key frames, and the freeze into plain geometry.

#include "carton/engine/CartonFold.h"
#include "carton/engine/CartonFoldAngles.h"
#include "carton/engine/CurvedFold.h"
#include "common/AppGlobals.h"
#include "document/Document.h"

#include <QSettings>

#include <algorithm>

namespace ka {

namespace {

QHash<uint, float> AnimatedFoldAngles(const TimeLineFrame& frame)
{
    QHash<uint, float> angles;
    angles.reserve(frame.foldAngles.size());
    for (auto it = frame.foldAngles.constBegin(); it != frame.foldAngles.constEnd(); ++it)
        angles.insert(uint(it.key()), it.value());
    return angles;
}

bool CurvedCarton(const Model& model)
{
    return model.metadata.modelType == ModelMetaData::CurvedCarton;
}

} // namespace

void Document::SetFoldAngle(float angle, uint modelId, uint edgeId, bool centre)
{
    Model* model = ModelById(modelId);
    if (model == nullptr)
        return;
    const bool curved = CurvedCarton(*model);
    if (curved) {
        const bool scale = AppGlobals::Settings()->value(QStringLiteral("CartonTemple/scaleCurvedFaces"), false).toBool();
        SetCurvedFoldAngle(model, int(edgeId), centre, scale, AnimatedFoldAngles(CurrentFrame()), angle);
    } else {
        SetCartonFoldAngle(*model, int(edgeId), angle, centre, CurrentFrame().nodeMatrices);
    }
    Q_EMIT cartonFoldAngleChanged(modelId, edgeId, angle);
    if (curved) {
        Q_EMIT resetVBOs(QVector<uint>{modelId});
        Q_EMIT resetIBOs(QVector<uint>{modelId});
    }
}

void Document::RefoldCurvedCartons()
{
    // Without a curved carton there is nothing to rebuild, and the frame need not be evaluated.
    if (std::none_of(models.cbegin(), models.cend(), CurvedCarton))
        return;
    const QHash<uint, float> animated = AnimatedFoldAngles(CurrentFrame());
    if (animated.isEmpty())
        return;
    QVector<int> rebuild;
    for (int m = 0; m < models.size(); ++m) {
        // A curved carton without fold data (an old or damaged file) has nothing to rebuild from:
        // the builder would only empty it.
        if (CurvedCarton(models[m]) && !models[m].physicalFoldData.faces.isEmpty() &&
            CurvedFoldHash(models[m], animated) != models[m].physicalFoldData.m_foldHash)
            rebuild.append(m);
    }
    if (rebuild.isEmpty())
        return;
    QSettings* settings = AppGlobals::Settings();
    const bool centre = settings->value(QStringLiteral("CartonDockWidget/CentreFolding"), true).toBool();
    const bool scale = settings->value(QStringLiteral("CartonTemple/scaleCurvedFaces"), false).toBool();
    for (int m : qAsConst(rebuild)) {
        Model& model = models[m];
        QVector<QSet<int>> linked = model.physicalFoldData.linkedEdges;
        QVector<PCurveFaceData> curved = model.curvedFaceData;
        BuildCurvedCarton({}, model.physicalFoldData.frontFaceID, linked, curved, centre, scale,
                          model.physicalFoldData.thickness, QMap<int, float>(), &model, animated);
        const QVector<uint> ids{uint(model.Id())};
        Q_EMIT resetVBOs(ids);
        Q_EMIT resetIBOs(ids);
    }
}

void Document::ConvertCartonToMesh(int modelIndex)
{
    if (modelIndex < 0 || modelIndex >= models.size())
        return;
    const Model::Overrides transforms = CurrentFrame().nodeMatrices;
    Model& model = models[modelIndex];
    model.ConvertCartonToModel(transforms);
    const QVector<uint> ids{uint(model.Id())};
    Q_EMIT resetVBOs(ids);
    Q_EMIT resetIBOs(ids);
    Q_EMIT allLabelMaterialsChanged();
    Q_EMIT rebuildLabels();
    Q_EMIT modelChanged();
}

void Document::ReplaceModelAt(const Model& model, int modelIndex)
{
    if (modelIndex < 0 || modelIndex >= models.size())
        return;
    models[modelIndex] = model;
    Q_EMIT allLabelMaterialsChanged();
    Q_EMIT rebuildLabels();
    Q_EMIT modelChanged();
}

void Document::RecordFoldAngleKeyFrame(float angle, uint modelId, uint nodeId, uint edgeId,
                                       TimeLineElement& previous, bool& replaced)
{
    if (!animationMode)
        return;
    int modelIndex = -1;
    int nodeIndex = -1;
    NodeIndexById(nodeId, &nodeIndex, &modelIndex);
    if (modelIndex < 0 || nodeIndex < 0)
        return;
    const Model& model = models[modelIndex];
    const bool curved = CurvedCarton(model);
    const int type = curved ? TimeLineElement::CartonFold : TimeLineElement::HingeAngle;
    const QVector<int> ids{int(nodeId)};
    const float time = timeLine.Time();
    const TimeLineElement* existing = timeLine.FindElement(type, ids, time);
    replaced = existing != nullptr;
    if (existing != nullptr)
        previous = *existing;
    const int owner = int(RootNodeIdOfModel(modelId));
    if (curved) {
        float base = 0.0f;
        for (const PFoldData& fold : model.physicalFoldData.folds) {
            if (uint(fold.edgeID) == edgeId) {
                base = fold.angle;
                break;
            }
        }
        timeLine.AddElement(TimeLineElement(time, angle - base, ids, owner, QVector<uint>{edgeId}));
    } else {
        timeLine.AddElement(TimeLineElement(time, angle - FoldModifierAngle(model.nodes[nodeIndex]), ids, owner));
    }
    // A new key frame is handed back too: its undo needs its time and type.
    if (!replaced) {
        if (const TimeLineElement* added = timeLine.FindElement(type, ids, time))
            previous = *added;
    }
}

} // namespace ka
