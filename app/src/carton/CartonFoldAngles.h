#pragma once

#include "carton/DielineFace.h"
#include "carton/PCurveFaceData.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QVector>

namespace ka {

class Model;

// Fold angles of curved cartons (model type 4), as the document and its commands set them.

/// The hash over the folds' angles plus the offsets of their edges, in fold order.
quint32 CurvedFoldHash(const Model& model, const QHash<uint, float>& angleOffsets);
/// The same hash over any list of floats (their bytes in memory order).
quint32 HashFloatList(const QVector<float>& values);

/// Builds (faces given) or rebuilds (faces empty) a curved carton (type 4).
/// Interim: only a rebuild is possible, and it only stores CurvedFoldHash in m_foldHash; the
/// geometry follows with the curved-carton builder. Returns false for a first build.
bool BuildCurvedCarton(const QVector<DielineFace>& faces, uint frontFaceID, QVector<QSet<int>>& linkedEdges,
                       QVector<PCurveFaceData>& curvedFaces, bool centreFolding, bool scaleCurvedFaces,
                       float thickness, const QMap<int, float>& initialAngles, Model* model,
                       const QHash<uint, float>& angleOffsets);

/// Gives the first fold of that edge of a curved carton (type 4) the angle and rebuilds it;
/// nothing for other model types.
void SetCurvedFoldAngle(Model* model, int edgeID, bool centreFolding, bool scaleCurvedFaces,
                        const QHash<uint, float>& angleOffsets, float angle);

} // namespace ka
