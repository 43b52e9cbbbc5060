#pragma once

#include "model/core/Serialise.h"

#include <QLineF>
#include <QVector>

namespace ka {

/// \brief One curved face of a curved carton: its curved edges with their angles, mesh indexes,
/// die-line segments and die-line edge IDs.
///
/// The four lists run in parallel, entry k of each describing curved edge k. A plain value kept in
/// the model's "curvedFaceData" list and passed by value between the curved-face editor and docks.
class PCurveFaceData : public Serialise
{
public:
    PCurveFaceData() = default;
    PCurveFaceData(const PCurveFaceData& other) = default;
    PCurveFaceData& operator=(const PCurveFaceData& other) = default;

    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    /// The face's master edge; -1 none.
    qint32 masterEdgeIndex = -1;
    QVector<float> angles;
    QVector<QVector<int>> edgeIndexes;
    QVector<QVector<QLineF>> edgeLines;
    QVector<QVector<quint32>> edgeIDs;
};

} // namespace ka
