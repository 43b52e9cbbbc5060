#pragma once

#include "scene/ColorSlot.h"
#include "model/core/Serialise.h"
#include "scene/ShadowLight.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QVector>

namespace ka {

/// \brief The editable description of a lighting rig: the lights on the sphere around the scene,
/// what lies behind them, and the adjustments applied to the light map made from them.
///
/// The lighting editor builds one from its controls and stores it as ".ilp" files; an environment
/// keeps the project it was painted from so that it can be edited again.
class LightMapProject : public Serialise
{
public:
    /// The name "Zuno Lighting Project", no lights, a black 2048 × 1024 background picture.
    LightMapProject();
    LightMapProject(const QString& projectName, const QVector<ShadowLight>& lights, int backgroundType,
                    int backgroundStyle, const QVector<ColorSlot>& backgroundGradient, const QColor& backgroundColor,
                    const QImage& backgroundImage, float contrast, float brightness, float saturation, float blur,
                    float dynamicRange, bool hasHDRBackImage);
    LightMapProject(const LightMapProject& other) = default;
    LightMapProject& operator=(const LightMapProject& other) = default;

    /// A key missing from the file leaves its field as it was.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    /// Every field equal; floats compared exactly.
    bool operator==(const LightMapProject& other) const;
    bool operator!=(const LightMapProject& other) const { return !(*this == other); }

    QString projectName;
    QVector<ShadowLight> lights;
    /// 0 plain colour or gradient, 1 spherical image, 2 flat image.
    qint32 backgroundType = 0;
    /// For a plain background: 0 single colour, 1 gradient.
    qint32 backgroundStyle = 0;
    QImage backgroundImage;
    /// Contrast, brightness and saturation in the editor's convention: 0 leaves the light map
    /// unchanged (the editor hands value + 1 to the rig for contrast and saturation), so a file
    /// without these keys loads as an unadjusted map.
    float contrast = 0.0f;
    float brightness = 0.0f;
    float saturation = 0.0f;
    float blur = 0.0f;
    float dynamicRange = 1.0f;
    QVector<ColorSlot> backgroundGradient;
    QColor backgroundColor{0, 0, 0, 255};
    bool hasHDRBackImage = false;
};

} // namespace ka
