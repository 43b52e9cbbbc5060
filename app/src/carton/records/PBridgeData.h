#pragma once

#include "model/core/Serialise.h"

#include <QVector>

namespace ka {

/// \brief A bridge of a carton: a die-line edge that ties two faces together without folding.
///
/// The fold-data builder makes one half per face (face 0 only); the fold tree joins the two halves
/// that share an edgeID. A plain value stored in the "bridges" list of the carton's fold data.
class PBridgeData : public Serialise
{
public:
    PBridgeData() = default;
    PBridgeData(const PBridgeData& other) = default;
    PBridgeData& operator=(const PBridgeData& other) = default;

    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    /// Mesh indexes of the bridge's vertices on the side of face 0 and of face 1.
    QVector<int> edgeIndexes0;
    QVector<int> edgeIndexes1;
    /// Positions of the two faces in the carton's face records; -1 none.
    qint32 faceIndex0 = -1;
    qint32 faceIndex1 = -1;
    /// Die-line IDs of the bridge edge and of the two faces; all bits set for none.
    quint32 edgeID = 0xFFFFFFFFu;
    quint32 faceID0 = 0xFFFFFFFFu;
    quint32 faceID1 = 0xFFFFFFFFu;
};

} // namespace ka
