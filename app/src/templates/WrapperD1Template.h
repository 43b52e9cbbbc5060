#pragma once

#include "templates/LippedBoxTemplate.h"

namespace ka {

/// \brief A cardboard wrapper ("Wrapper Template"): four body panels with a glue strip on the
/// left of the die-line and a band of bottom flaps below the body.
class WrapperD1Template : public LippedBoxTemplate
{
    Q_OBJECT

public:
    /// templateData is unused: a wrapper always starts from the template's defaults.
    WrapperD1Template(const QSharedPointer<Document>& document, int unused, const QByteArray& templateData,
                      QWidget* parent = nullptr);

    void CreateLayout() override;
    void Reset() override;
    void RelayoutArtwork() override;
    /// Lays both texture axes for the current sizes.
    void UpdateVerticalMapping();

    float GlueStrip() const { return m_glueStrip; }
    const QVector<float>& TextureBreaks() const { return m_textureBreaks; }

protected:
    void AfterScale(int axis, float factor) override;
    void Remap() override { UpdateVerticalMapping(); }
    void AfterInitialise() override { UpdateVerticalMapping(); }
    void AfterDataLoad() override;
    float LipSpan() const override;
    float LabelWidth() const override;
    QVector<float> VerticalGuides() const override;
    QVector<float> HorizontalGuides() const override;

private:
    void FillBreaks();

    float m_glueStrip = 30.0f;
    float m_origFlapBand = 124.0f;
};

} // namespace ka
