#include "templates/WrapperD1Template.h"

#include "model/Model.h"
#include "templates/RigidPack.h"
#include "ui_pillowTemplateClass.h"

#include <algorithm>

namespace ka {

namespace {

const LippedBoxTemplate::Kind kWrapperKind{QT_TRANSLATE_NOOP("LippedBoxTemplate", "Wrapper Template"),
                                           "/Wrapper (D1).tpm",
                                           "Templates/WrapperD1Geom",
                                           QT_TRANSLATE_NOOP("LippedBoxTemplate", "Load Wrapper D1 Data"),
                                           QT_TRANSLATE_NOOP("LippedBoxTemplate", "Save Wrapper D1 Data"),
                                           QT_TRANSLATE_NOOP("LippedBoxTemplate", "Wrapper D1 Data Files (*.wd1)"),
                                           QT_TRANSLATE_NOOP("LippedBoxTemplate", "Load Wrapper Data Failed"),
                                           QT_TRANSLATE_NOOP("LippedBoxTemplate", "Save Wrapper Data Failed")};

} // namespace

WrapperD1Template::WrapperD1Template(const QSharedPointer<Document>& document, int, const QByteArray&, QWidget* parent)
    : LippedBoxTemplate(document, parent, kWrapperKind)
{
    Reset();
    m_origWidth = m_width;
    m_origHeight = m_height;
    m_origDepth = m_sideDepth;
    m_origFlapBand = m_unfoldedHeightAddition;
    m_ui->tabWidget->hide();
    Finish();
}

void WrapperD1Template::Reset()
{
    ReleaseMaterials();
    m_width = 386.0f;
    m_height = 231.0f;
    m_sideDepth = 257.0f;
    m_topSealHeight = m_height;
    m_unfoldedHeightAddition = 124.0f;
    m_glueStrip = 30.0f;
    ClearSeals();
}

void WrapperD1Template::FillBreaks()
{
    m_modelBreaks = {0.0f, 0.032f, 0.322f, 0.516f, 0.807f, 1.0f};
    m_modelBreaks2 = {0.0f, 0.355f, 1.0f};
    const float M = m_glueStrip, W = m_width, D = m_sideDepth;
    m_textureBreaks = {0.0f, M, M + W, M + W + D, 2 * W + M + D, 2 * W + 2 * D + M};
    m_textureBreaks2 = {0.0f, m_unfoldedHeightAddition, m_height + m_unfoldedHeightAddition};
}

void WrapperD1Template::RelayoutArtwork()
{
    FillBreaks();
    UpdateUVLayout(2 * m_width + 2 * m_sideDepth + m_glueStrip);
}

void WrapperD1Template::UpdateVerticalMapping()
{
    if (!m_model)
        return;
    RelayoutArtwork();
    UpdateVerticalUVLayout(m_height + m_unfoldedHeightAddition);
}

void WrapperD1Template::AfterScale(int axis, float factor)
{
    const float band = m_origFlapBand * std::max(m_width / m_origWidth, m_sideDepth / m_origDepth);
    if (axis == 0) {
        m_glueStrip *= factor;
        m_unfoldedHeightAddition = band;
    } else if (axis == 1) {
        // The lip stays at the top of the body.
        m_topSealHeight = m_height;
        m_internalUpdate = true;
        m_ui->topSealSpinBox->SetMetricValue(m_height);
        m_internalUpdate = false;
    } else {
        m_unfoldedHeightAddition = band;
    }
}

void WrapperD1Template::AfterDataLoad()
{
    CreateLayoutArtwork(rigidpack::Whole(2 * (m_width + m_sideDepth + m_rearSealWidth)),
                        m_height + m_unfoldedHeightAddition);
}

float WrapperD1Template::LipSpan() const
{
    return m_origWidth > 0.0f ? m_unfoldedHeightAddition * m_width / m_origWidth + m_height : 0.0f;
}

void WrapperD1Template::CreateLayout()
{
    const float M = m_glueStrip, W = m_width, D = m_sideDepth;
    DrawLippedDieline(M, M, 2 * W + 2 * D + M, m_unfoldedHeightAddition);
}

float WrapperD1Template::LabelWidth() const
{
    return rigidpack::Whole(m_glueStrip + 2 * m_sideDepth + rigidpack::Whole(2 * m_width));
}

QVector<float> WrapperD1Template::VerticalGuides() const
{
    const float M = m_glueStrip, W = m_width, D = m_sideDepth;
    return {M, M + W, M + W + D, 2 * W + M + D};
}

QVector<float> WrapperD1Template::HorizontalGuides() const
{
    return {m_height};
}

} // namespace ka
