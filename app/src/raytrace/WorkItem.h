#pragma once

#include "model/Label.h"
#include "model/Material.h"
#include "model/NodeModifier.h"

#include <QColor>
#include <QImage>
#include <QMatrix4x4>
#include <QSize>
#include <QVector2D>
#include <QVector>

namespace ka {

/// \brief One command of the renderer thread's queue; the number tells the thread what to apply.
/// The commands below are plain payloads: the thread applies them, so they carry no behaviour.
class WorkItem
{
public:
    explicit WorkItem(qint32 type) : type(type) {}
    virtual ~WorkItem() = default;

    qint32 type;
};

struct SetCameraResolution : WorkItem
{
    explicit SetCameraResolution(const QSize& size) : WorkItem(2), size(size) {}
    QSize size;
};

struct SetCameraMatrix : WorkItem
{
    explicit SetCameraMatrix(const QMatrix4x4& matrix) : WorkItem(3), matrix(matrix) {}
    QMatrix4x4 matrix;
};

struct SetCameraFOV : WorkItem
{
    explicit SetCameraFOV(float fov) : WorkItem(4), fov(fov) {}
    float fov;
};

struct TriggerRender : WorkItem
{
    TriggerRender() : WorkItem(5) {}
};

struct SetNumRenderSamples : WorkItem
{
    explicit SetNumRenderSamples(int count) : WorkItem(6), count(count) {}
    int count;
};

struct UpdateMaterial : WorkItem
{
    UpdateMaterial(int model, int materialIndex, const Material& material)
        : WorkItem(7), model(model), materialIndex(materialIndex), material(material)
    {
    }
    int model;
    int materialIndex;
    Material material;
};

struct SetEnvironmentMatrix : WorkItem
{
    explicit SetEnvironmentMatrix(const QMatrix4x4& matrix) : WorkItem(8), matrix(matrix) {}
    QMatrix4x4 matrix;
};

struct ClearBackplate : WorkItem
{
    ClearBackplate() : WorkItem(9) {}
};

struct SetBackplateColour : WorkItem
{
    SetBackplateColour(const QColor& first, const QColor& second) : WorkItem(10), first(first), second(second) {}
    QColor first;
    QColor second;
};

struct SetBackplateBitmap : WorkItem
{
    explicit SetBackplateBitmap(const QImage& image) : WorkItem(11), image(image) {}
    QImage image;
};

struct SetBackplateBitmapCoords : WorkItem
{
    SetBackplateBitmapCoords(const QVector2D& first, const QVector2D& second)
        : WorkItem(12), first(first), second(second)
    {
    }
    QVector2D first;
    QVector2D second;
};

struct SetBackplateForegroundBitmap : WorkItem
{
    explicit SetBackplateForegroundBitmap(const QImage& image) : WorkItem(13), image(image) {}
    QImage image;
};

struct SetLightingCorrection : WorkItem
{
    SetLightingCorrection(float diffuseBrightness, float contrast, float brightness, float saturation, float hue)
        : WorkItem(14), diffuseBrightness(diffuseBrightness), contrast(contrast), brightness(brightness),
          saturation(saturation), hue(hue)
    {
    }
    float diffuseBrightness, contrast, brightness, saturation;
    /// In [0, 360).
    float hue;
};

struct UpdateLabelMaterial : WorkItem
{
    UpdateLabelMaterial(const Label& label, const QVector<NodeModifier>& modifiers, const Material& front,
                        const Material& back)
        : WorkItem(15), label(label), modifiers(modifiers), front(front), back(back)
    {
    }
    Label label;
    QVector<NodeModifier> modifiers;
    Material front;
    Material back;
};

struct SetFloor : WorkItem
{
    SetFloor(bool floor, bool reflective, float opacity, float depth)
        : WorkItem(16), floor(floor), reflective(reflective), opacity(opacity), depth(depth)
    {
    }
    bool floor;
    bool reflective;
    float opacity;
    /// Carried for the floor settings' sake; the plug-in has no use for it.
    float depth;
};

struct SetSamplingStrategy : WorkItem
{
    explicit SetSamplingStrategy(int strategy) : WorkItem(17), strategy(strategy) {}
    int strategy;
};

struct BeautifyScene : WorkItem
{
    explicit BeautifyScene(int mode) : WorkItem(18), mode(mode) {}
    int mode;
};

} // namespace ka
