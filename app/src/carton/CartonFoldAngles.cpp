/*
 * Sets a fold angle of a curved carton and refreshes the hash stored with its folds.
 * SetCurvedFoldAngle writes the angle into the model first, then calls BuildCurvedCarton without
 * faces, which reads the folds back through CurvedFoldHash. The offsets enter only the hash, not
 * the stored angles.
 */
#include "carton/CartonFoldAngles.h"

#include "model/Hash.h"
#include "model/Model.h"

namespace ka {

quint32 CurvedFoldHash(const Model& model, const QHash<uint, float>& angleOffsets)
{
    QVector<float> angles;
    angles.reserve(model.physicalFoldData.folds.size());
    // An edge without an offset counts as 0. Angles 90 and 45 with an offset of 5 on the second
    // edge are hashed as 90 and 50.
    for (const PFoldData& fold : model.physicalFoldData.folds)
        angles.append(fold.angle + angleOffsets.value(uint(fold.edgeID), 0.0f));
    return HashFloatList(angles);
}

quint32 HashFloatList(const QVector<float>& values)
{
    return HashBytes(values.constData(), int(values.size() * int(sizeof(float))));
}

bool BuildCurvedCarton(const QVector<DielineFace>& faces, uint frontFaceID, QVector<QSet<int>>& linkedEdges,
                       QVector<PCurveFaceData>& curvedFaces, bool centreFolding, bool scaleCurvedFaces,
                       float thickness, const QMap<int, float>& initialAngles, Model* model,
                       const QHash<uint, float>& angleOffsets)
{
    // Interim: see the declaration.
    Q_UNUSED(frontFaceID)
    Q_UNUSED(linkedEdges)
    Q_UNUSED(curvedFaces)
    Q_UNUSED(centreFolding)
    Q_UNUSED(scaleCurvedFaces)
    Q_UNUSED(thickness)
    Q_UNUSED(initialAngles)
    if (model == nullptr || !faces.isEmpty())
        return false;
    model->physicalFoldData.m_foldHash = CurvedFoldHash(*model, angleOffsets);
    return true;
}

void SetCurvedFoldAngle(Model* model, int edgeID, bool centreFolding, bool scaleCurvedFaces,
                        const QHash<uint, float>& angleOffsets, float angle)
{
    if (model == nullptr || model->metadata.modelType != ModelMetaData::CurvedCarton)
        return;
    // Without a matching fold no angle changes, but the rebuild below still runs.
    for (PFoldData& fold : model->physicalFoldData.folds) {
        if (fold.edgeID == edgeID) {
            fold.angle = angle;
            break;
        }
    }
    PhysicalFoldData& data = model->physicalFoldData;
    // BuildCurvedCarton takes these lists by non-const reference, so it gets copies and the
    // model's own lists stay out of its reach.
    QVector<QSet<int>> linked = data.linkedEdges;
    QVector<PCurveFaceData> curved = model->curvedFaceData;
    BuildCurvedCarton({}, data.frontFaceID, linked, curved, centreFolding, scaleCurvedFaces, data.thickness,
                      QMap<int, float>(), model, angleOffsets);
}

} // namespace ka
