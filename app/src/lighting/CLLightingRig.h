#pragma once

#include "lighting/LightMapProcessor.h"

#include <QImage>
#include <QString>
#include <QVector>

#include <memory>

namespace ka {

class FloatImage;
class ShadowLight;

/// \brief The lighting editor's light map renderer: lights projected onto a 2048 x 1024
/// equirectangular map over a background, with colour matrix, dynamic-range curve and blur.
///
/// It renders with OpenCL (":/resource/litmap.cl") on the best device it finds (a GPU, else any
/// other device but an OpenCL driver of the processor itself, which is slower than the processor
/// path on the same cores); without one it renders the same pixels on the processor, so the
/// editor works on every machine. Each input persists until its setter is called again. The setters raise
/// OpenCL failures (cl::Error, a std::exception) to the caller; the update logs its own. Setting
/// ZUNO_OPENCL=none in the environment leaves out every device (the processor path runs);
/// ZUNO_OPENCL=cpu lets a processor's OpenCL device be chosen.
class CLLightingRig
{
public:
    CLLightingRig();
    ~CLLightingRig();
    CLLightingRig(const CLLightingRig&) = delete;
    CLLightingRig& operator=(const CLLightingRig&) = delete;

    static int Width() { return LightMapProcessor::kWidth; }
    static int Height() { return LightMapProcessor::kHeight; }

    /// Any picture; it is turned into 32-bit ARGB first. A null picture keeps the previous one.
    void SetBackground(const QImage& picture);
    /// One record per light. When the count or a light's picture size changes, the map shows the
    /// background alone until SetLightImages binds a matching set of pictures.
    void SetLights(const QVector<ShadowLight>& lights);
    /// One picture per record, in order; each is converted to ARGB32 and scaled to its record's
    /// square size. Fewer pictures than records are refused (the map stays background-only).
    void SetLightImages(const QVector<QImage>& pictures);
    /// 1, 0, 1 leave the map unchanged (the step is off).
    void SetColourAdjustment(float contrast, float brightness, float saturation);
    void SetBlur(float sigma, bool on);
    /// The curve runs when value > 1 and the table holds exactly 256 entries.
    void SetDynamicRange(float value, const QVector<float>& table);
    /// Renders; display becomes 2048 x 1024 ARGB32 (bytes B, G, R, 255) and hdr 2048 x 1024 with
    /// three float channels, reshaped when they are not.
    void UpdateLightingRig(QImage& display, FloatImage& hdr);

    /// True once either render path can run (always, unless construction itself failed).
    bool Initialised() const { return m_initialised; }
    /// True when the OpenCL device renders, false on the processor path.
    bool UsesDevice() const;
    /// Why the OpenCL device could not be used (empty when it is used): the failing call, the
    /// selected device and every device found. Kept for the diagnosis even while the processor
    /// path runs.
    QString FailureReport() const { return m_failureReport; }

    /// Normalised Gaussian weights of an odd count (ceil(6.5 sigma), made odd; one weight of 1
    /// for sigma <= 0.00001).
    static QVector<float> GaussianWeights(float sigma);

private:
    struct Device;

    void BuildDevice();
    void UpdateBackgroundOnly();

    bool m_initialised = false;
    QString m_failureReport;
    std::unique_ptr<Device> m_device;
    LightMapInputs m_inputs;
    /// Whether m_inputs.lightPixels was laid out for the current records.
    bool m_picturesMatch = false;
    /// The record layout the bound pictures were made for: (count, then each size).
    QVector<int> m_pictureLayout;
};

} // namespace ka
