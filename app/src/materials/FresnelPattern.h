#pragma once

#include "materials/FresnelLens.h"
#include "model/core/Serialise.h"

#include <QPointF>
#include <QString>
#include <QVector>

namespace ka {

/// \brief A print page of placed Fresnel lenses as a pattern file ("ptn") holds it: the lenses in
/// stacking order (lowest first), the top-left corner of each lens's picture on the page and the
/// page size, all in millimetres.
///
/// The two lists are meant to run in parallel, but a file may hold lists of different lengths:
/// readers use only the indexes present in both.
class FresnelPattern : public Serialise
{
public:
    FresnelPattern();
    FresnelPattern(const QString& name, const QVector<FresnelLens>& lenses, const QVector<QPointF>& lensPositions,
                   float pageWidth, float pageHeight);
    FresnelPattern(const FresnelPattern& other) = default;
    FresnelPattern& operator=(const FresnelPattern& other) = default;

    /// Every key is optional: a missing one leaves its field as it was. Keys missing inside a
    /// stored lens keep that lens's defaults.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    /// How many lenses have a position (the ones a reader places).
    int PlacedCount() const { return int(std::min(lenses.size(), lensPositions.size())); }

    QString name;
    QVector<FresnelLens> lenses;
    QVector<QPointF> lensPositions;
    float pageWidth = 0.0f;
    float pageHeight = 0.0f;
};

} // namespace ka
