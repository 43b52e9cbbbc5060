#pragma once

#include "scene/ColorSlot.h"
#include "model/core/Serialise.h"

#include <QColor>
#include <QString>
#include <QVector>

namespace ka {

/// \brief A light placed by a vertical and a horizontal angle around the scene, casting the soft
/// shadows of the real-time view; also the light of the light-map editor's lighting projects.
class ShadowLight : public Serialise
{
public:
    ShadowLight() = default;
    /// A light of the shadow map editor: 100 by 100, the other values at their defaults.
    ShadowLight(const QString& name, int vertPos, int horizPos, int opacity, int softness, int fade);
    ShadowLight(const ShadowLight& other) = default;
    ShadowLight& operator=(const ShadowLight& other) = default;

    /// A key missing from the file leaves its field as it was.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    /// Every field, the gradient stops by colour and position.
    bool operator==(const ShadowLight& other) const;
    bool operator!=(const ShadowLight& other) const { return !(*this == other); }

    QString name = QStringLiteral("New Light");
    /// Elevation in degrees (the editor offers 5 to 85).
    qint32 vertPos = 45;
    /// Direction in degrees (the editor offers -180 to 180).
    qint32 horizPos = 0;
    /// Rotation of the light's shape in degrees.
    qint32 rotation = 0;
    /// Percentages, 0 to 100.
    qint32 opacity = 50;
    qint32 softness = 50;
    qint32 fade = 50;
    qint32 width = 200;
    qint32 height = 200;
    qint32 aperture = 30;
    QColor lightColour{255, 255, 255, 255};
    qint32 gradStyle = 0;
    /// The light is filled with its gradient rather than its colour.
    bool isGrad = false;
    bool isCircular = false;
    QVector<ColorSlot> lightGradient;
    /// Intensity factor.
    qint32 power = 1;
};

} // namespace ka
