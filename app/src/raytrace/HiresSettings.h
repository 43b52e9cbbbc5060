#pragma once

#include "model/core/Serialise.h"

#include <QString>

namespace ka {

/// \brief One named set of the high-resolution export dialog's settings, kept as an option file
/// (".hrs") in the shared data folder's "Settings": size, resolution and their units, proportions,
/// alpha, ICC profile, renderer and sample count.
///
/// The units, the renderer and the samples are the indices of the dialog's lists (samples 2 is
/// 128 samples), not values.
class HiresSettings : public Serialise
{
public:
    HiresSettings() = default;
    HiresSettings(float width, float height, float dpi, qint32 widthUnits, qint32 depthUnits, qint32 dpiUnits,
                  bool constrain, bool doAlpha, const QString& iccProfile, qint32 rendererType, qint32 samples);
    HiresSettings(const HiresSettings& other) = default;
    HiresSettings& operator=(const HiresSettings& other) = default;

    /// A missing key leaves its field as it was.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    float width = 0.0f;
    float height = 0.0f;
    float dpi = 0.0f;
    qint32 widthUnits = 0;
    /// The height's unit.
    qint32 depthUnits = 0;
    qint32 dpiUnits = 0;
    bool constrain = false;
    bool doAlpha = false;
    QString iccProfile;
    qint32 rendererType = 0;
    qint32 samples = 2;
};

} // namespace ka
