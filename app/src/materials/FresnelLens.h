#pragma once

#include "lighting/image/FloatImage.h"
#include "model/core/Serialise.h"

#include <QImage>
#include <QLineF>
#include <QString>
#include <QVector>

namespace ka {

/// \brief One printed Fresnel lens effect as a lens file ("lns") holds it: the die-line outline,
/// the pictures generated from it and the values that shaped them.
///
/// The pictures are kept for the pattern editor, which places them as they are; the lens editor
/// rebuilds them from lineData, lensDegrees and the offsets, so a lens looks the same every time it
/// is loaded whatever pictures the file carries.
class FresnelLens : public Serialise
{
public:
    /// The largest lens the editors make or place, millimetres across: the pictures grow with the
    /// square of the size (500 mm is some 5900 pixels a side, about half a gigabyte of pictures).
    static constexpr float kMaxSize = 500.0f;

    FresnelLens();
    FresnelLens(const QString& name, const QImage& displayImage, const QImage& maskImage,
                const FloatImage& materialImage, const QVector<QVector<QLineF>>& lineData, float lensDegrees,
                float xCentreOffset, float yCentreOffset, float width, float height);
    FresnelLens(const FresnelLens& other) = default;
    FresnelLens& operator=(const FresnelLens& other) = default;

    /// Every key is optional: a missing one leaves its field as it was.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    QString name;
    /// One inner list per imported edge, in millimetres, centred on the drawing's bounding box.
    QVector<QVector<QLineF>> lineData;
    /// Normals coloured as a normal map, alpha 0 outside the lens.
    QImage displayImage;
    /// The outline filled white on opaque black.
    QImage maskImage;
    /// Two channels (x and y of the unit normal), tag 1.
    FloatImage materialImage;
    float lensDegrees = 180.0f;
    /// Millimetres from the drawing centre, x to the right, y upwards.
    float xCentreOffset = 0.0f;
    float yCentreOffset = 0.0f;
    /// The outline's bounding box, millimetres.
    float width = 0.0f;
    float height = 0.0f;
};

} // namespace ka
