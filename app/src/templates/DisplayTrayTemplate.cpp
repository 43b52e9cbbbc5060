/*
 * Sets up a lipped box as a counter tray: default sizes, the controls it uses, its fold lines and
 * the stretching of its texture. The constructor keeps the defaults as reference sizes, and the
 * later ratios are taken against them. RemapTrayUVs() computes from the texture coordinates as
 * loaded, so repeated size changes do not add up. AfterBounds() updates the values that depend on
 * the width or the height.
 */
#include "templates/DisplayTrayTemplate.h"

#include "model/Model.h"
#include "templates/RigidPack.h"
#include "ui_pillowTemplateClass.h"

namespace ka {

namespace {

// The glue flap of the template's texture layout, at the template's width.
constexpr float kTrayGlueFlap = 50.0f;
// The base band of the template's texture layout.
constexpr float kTrayBand = 190.0f;

// The entries are matched to the fields of Kind by position, so their order matters. The macro
// only marks the texts for translation, under the base class's context.
const LippedBoxTemplate::Kind kTrayKind{QT_TRANSLATE_NOOP("LippedBoxTemplate", "Display Tray Template"),
                                        "/Display Tray.tpm",
                                        "Templates/DisplayTrayGeom",
                                        QT_TRANSLATE_NOOP("LippedBoxTemplate", "Load Display Tray Data"),
                                        QT_TRANSLATE_NOOP("LippedBoxTemplate", "Save Display Tray Data"),
                                        QT_TRANSLATE_NOOP("LippedBoxTemplate", "Display Tray Data Files (*.dtd)"),
                                        QT_TRANSLATE_NOOP("LippedBoxTemplate", "Load Bag Data Failed"),
                                        QT_TRANSLATE_NOOP("LippedBoxTemplate", "Save Bag Data Failed")};

} // namespace

DisplayTrayTemplate::DisplayTrayTemplate(const QSharedPointer<Document>& document, int, const QByteArray&,
                                         QWidget* parent)
    : LippedBoxTemplate(document, parent, kTrayKind)
{
    // Reset() runs first because the reference sizes are copied from the defaults it sets.
    Reset();
    m_origWidth = m_width;
    m_origHeight = m_height;
    m_origDepth = m_sideDepth;
    rigidpack::HideAll({m_ui->topSeamStyleLabel, m_ui->topSealStyleCombo, m_ui->bottomSealFrame, m_ui->leftSealFrame,
                        m_ui->rightSealFrame, m_ui->rearSealFrame, m_ui->fillFrame, m_ui->additionalOptionFrame});
    m_ui->label_7->setText(tr("Front Lip Height"));
    // Removed from the highest index down, since each removal shifts the tabs behind it. The
    // former tab 1 ends up at index 0 and is renamed below.
    for (int tab : {3, 2, 0})
        m_ui->tabWidget->removeTab(tab);
    m_ui->tabWidget->setTabText(0, tr("Extra Options"));
    // Called here and not in the base constructor, during which C++ would not yet reach this
    // class's overrides.
    Finish();
}

void DisplayTrayTemplate::Reset()
{
    ReleaseMaterials();
    m_width = 404.0f;
    m_height = 204.0f;
    m_sideDepth = 304.0f;
    m_topSealHeight = 100.0f;
    // Equals half the default width less 10, 404 / 2 - 10, the rule AfterBounds() applies to later
    // widths.
    m_unfoldedHeightAddition = 192.0f;
    ClearSeals();
}

void DisplayTrayTemplate::RemapTrayUVs()
{
    if (!m_model || m_model->meshes.isEmpty() || m_model->meshes[0].textureCoords.isEmpty())
        return;
    QVector<QVector3D>& uvs = m_model->meshes[0].textureCoords[0];
    if (m_uvReferencePositions.size() != uvs.size() || m_origWidth <= 0.0f || m_origDepth <= 0.0f)
        return;
    m_rearSealWidth = kTrayGlueFlap;
    const float W0 = m_origWidth, D0 = m_origDepth, H0 = m_origHeight;
    const float W = m_width, D = m_sideDepth, H = m_height;
    const float T0 = 2 * D0 + 2 * W0 + kTrayGlueFlap;
    // Ends of the four panels as fractions of the strip, b for the loaded sizes and p for the
    // current ones. The loaded strip is 1466 long, so b[1] is 404 / 1466 = 0.276. At width 202 the
    // flap shrinks to 25, the strip to 1037, and p[1] is 0.195.
    const float b[5] = {0.0f, W0 / T0, (W0 + D0) / T0, (2 * W0 + D0) / T0, (2 * W0 + 2 * D0) / T0};
    const float T = kTrayGlueFlap / W0 * W + 2 * D + 2 * W;
    const float p[5] = {0.0f, W / T, (W + D) / T, (2 * W + D) / T, (2 * W + 2 * D) / T};
    m_textureBand = kTrayBand;
    const float band = std::max(W * kTrayBand / W0, D * kTrayBand / D0);
    // The band's share of the texture height before and after. With only the height doubled to
    // 408, vb0 = 190 / 394 = 0.482 becomes vb1 = 190 / 598 = 0.318, and each side of that border
    // is stretched linearly.
    const float vb0 = kTrayBand / (H0 + kTrayBand);
    const float vb1 = band / (H + band);
    for (int i = 0; i < uvs.size(); ++i) {
        const float u = m_uvReferencePositions[i].x();
        float mapped = u;
        if (u >= 0.0f && u <= b[1]) {
            mapped = u * p[1] / b[1];
        } else if (u > b[4]) {
            mapped = p[4] + (u - b[4]) / (1.0f - b[4]) * (1.0f - p[4]);
        } else {
            // Each panel includes its right border and not its left, so a coordinate falls into
            // one panel. A negative u matches none and stays as it is.
            for (int k = 1; k < 4; ++k) {
                if (u > b[k] && u <= b[k + 1])
                    mapped = p[k] + (u - b[k]) / (b[k + 1] - b[k]) * (p[k + 1] - p[k]);
            }
        }
        const float v = m_uvReferencePositions[i].y();
        const float mappedV = v <= vb0 ? v * vb1 / vb0 : vb1 + (v - vb0) / (1.0f - vb0) * (1.0f - vb1);
        uvs[i].setX(mapped);
        uvs[i].setY(mappedV);
    }
}

void DisplayTrayTemplate::AfterScale(int, float)
{
}

void DisplayTrayTemplate::AfterBounds(int axis)
{
    if (axis == 0)
        m_unfoldedHeightAddition = m_width / 2.0f - 10.0f;
    else if (axis == 1)
        on_topSealSpinBox_valueChanged();
}

// The height plus the base part, which scales with the width: 204 + 192 = 396 at the defaults, 204
// + 96 = 300 at width 202. It is 0 until the reference width is set, which avoids a division by
// zero.
float DisplayTrayTemplate::LipSpan() const
{
    return m_origWidth > 0.0f ? m_height + m_width * (m_origWidth / 2.0f - 10.0f) / m_origWidth : 0.0f;
}

void DisplayTrayTemplate::CreateLayout()
{
    const float W = m_width, D = m_sideDepth;
    const float width = kTrayGlueFlap / m_origWidth * W + 2 * D + 2 * W;
    DrawLippedDieline(0.0f, 2 * W + 2 * D, width, 0.7309645f * m_unfoldedHeightAddition);
}

float DisplayTrayTemplate::LabelWidth() const
{
    return rigidpack::Whole(kTrayGlueFlap / m_origWidth * m_width + 2 * m_sideDepth + rigidpack::Whole(2 * m_width));
}

// The panel borders in strip order, without the strip's two outer edges: 404, 708, 1112 and 1416
// at the defaults.
QVector<float> DisplayTrayTemplate::VerticalGuides() const
{
    const float W = m_width, D = m_sideDepth;
    return {W, W + D, 2 * W + D, 2 * W + 2 * D};
}

QVector<float> DisplayTrayTemplate::HorizontalGuides() const
{
    return {m_height - m_topSealHeight, m_height};
}

} // namespace ka
