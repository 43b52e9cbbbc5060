#pragma once

#include "carton/records/PBridgeData.h"
#include "carton/records/PFaceData.h"
#include "carton/records/PFoldData.h"
#include "model/core/Serialise.h"

#include <QSet>
#include <QVector>

namespace ka {

/// \brief The folding description of a carton model: its faces, the folds between them, the
/// bridges across cuts, the front face, the board thickness and groups of linked edges.
///
/// Built and used by the carton folding engine; a model holds one by value and stores it as a
/// nested record.
class PhysicalFoldData : public Serialise
{
public:
    PhysicalFoldData() = default;
    PhysicalFoldData(const PhysicalFoldData& other) = default;
    PhysicalFoldData& operator=(const PhysicalFoldData& other) = default;

    /// meshID starts again from 0; every other member keeps its value when its key is absent.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    quint32 meshID = 0;
    QVector<PFoldData> folds;
    QVector<PFaceData> faces;
    QVector<PBridgeData> bridges;
    /// Position in faces of the front face; -1 none.
    qint32 frontFaceIndex = -1;
    /// Board thickness.
    float thickness = 0.0f;
    /// Groups of edges that move together.
    QVector<QSet<qint32>> linkedEdges;
    quint32 frontFaceID = 0;
    /// Hash of the fold set, kept for the folding engine.
    quint32 m_foldHash = 0;
};

} // namespace ka
