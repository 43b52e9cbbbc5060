#pragma once

#include "templates/LippedBoxTemplate.h"

namespace ka {

/// \brief A cardboard counter display tray ("Display Tray Template"): full-height back and sides,
/// the front cut down to a lip, base flaps and a glue flap.
class DisplayTrayTemplate : public LippedBoxTemplate
{
    Q_OBJECT

public:
    /// templateData is unused: a tray always starts from the template's defaults.
    DisplayTrayTemplate(const QSharedPointer<Document>& document, int unused, const QByteArray& templateData,
                        QWidget* parent = nullptr);

    void CreateLayout() override;
    void Reset() override;
    /// Re-lays texture set 0 of mesh 0 for the current sizes from the texture as loaded.
    void RemapTrayUVs();

protected:
    void AfterScale(int axis, float factor) override;
    void AfterBounds(int axis) override;
    void Remap() override { RemapTrayUVs(); }
    float LipSpan() const override;
    float LabelWidth() const override;
    QVector<float> VerticalGuides() const override;
    QVector<float> HorizontalGuides() const override;

private:
    float m_textureBand = 0.0f;
};

} // namespace ka
