#include "carton/engine/CartonFoldAngles.h"

#include "model/core/Hash.h"
#include "model/Model.h"

namespace ka {

quint32 CurvedFoldHash(const Model& model, const QHash<uint, float>& angleOffsets)
{
    QVector<float> angles;
    angles.reserve(model.physicalFoldData.folds.size());
    for (const PFoldData& fold : model.physicalFoldData.folds)
        angles.append(fold.angle + angleOffsets.value(uint(fold.edgeID), 0.0f));
    return HashFloatList(angles);
}

quint32 HashFloatList(const QVector<float>& values)
{
    return HashBytes(values.constData(), int(values.size() * int(sizeof(float))));
}

} // namespace ka
