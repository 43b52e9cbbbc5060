#include "templates/SachetTemplate.h"

#include "view/MatPreview.h"

#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>

namespace ka {

namespace {

BagFormKind SachetKind()
{
    BagFormKind kind;
    kind.templateType = 5;
    kind.geometryKey = QStringLiteral("Templates/SachetGeom");
    kind.files = QStringList{QStringLiteral("Sachet.tpm")};
    kind.loadTitle = SachetTemplate::tr("Load Sachet Bag Data");
    kind.saveTitle = SachetTemplate::tr("Save Sachet Bag Data");
    kind.filter = SachetTemplate::tr("Sachet Bag Data Files (*.shd)");
    kind.clampsNotch = false;
    return kind;
}

} // namespace

SachetTemplate::SachetTemplate(const QSharedPointer<Document>& document, bool rearSeam, const QByteArray& bagData,
                               int bagDataIndex, QWidget* parent)
    : BagFormTemplate(document, SachetKind(), bagDataIndex, parent)
{
    // The notch buttons' group is the dialog's own: named and parented before the form binds the
    // slots, it is connected exactly once, however often the bag is shaped again.
    m_buttonGroup.setObjectName(QStringLiteral("m_notchBGroup"));
    m_buttonGroup.setParent(this);
    SetUpForm();
    m_buttonGroup.setExclusive(true);
    m_buttonGroup.addButton(leftNotchRadio, 1);
    m_buttonGroup.addButton(rightNotchRadio, 2);
    m_buttonGroup.addButton(bothNotchRadio, 3);

    m_origWidth = 100.0f;
    m_origHeight = 120.0f;
    m_hasRearSeam = rearSeam;
    Reset();
    FinishForm(tr("Sachet Template"));
    leftSealFrame->show();
    rightSealFrame->show();
    tearNotchLocationFrame->show();
    tearNotchPosLabel->setText(tr("V Position"));
    for (QWidget* w : std::initializer_list<QWidget*>{depthFrame, rearSealFrame, leftSeamStyleLabel, leftSealStyleCombo,
                                                       rightSeamStyleLabel, rightSealStyleCombo, optionsFrame, artGroup,
                                                       styleGroup})
        w->hide();
    Open(bagData);
}

SachetTemplate::~SachetTemplate() = default;

void SachetTemplate::RelayoutArtwork()
{
    LayoutBagArtwork(0);
}

float SachetTemplate::WidthDepthScale(float sx) const
{
    return sx;
}

void SachetTemplate::FitKindSideSeals()
{
    FitSideSeals(false);
}

void SachetTemplate::Initialise()
{
    if (!ShapeForDialog())
        return;
    m_internalUpdate = true;
    LoadSharedControls();
    leftSealSpinBox->SetMetricValue(m_leftSealWidth);
    rightSealSpinBox->SetMetricValue(m_rightSealWidth);
    rearSealSpinBox->SetMetricValue(m_rearSealWidth);
    if (QAbstractButton* location = m_buttonGroup.button(m_tearNotchLocation))
        location->setChecked(true);
    m_internalUpdate = false;
}

void SachetTemplate::CreateLayout()
{
    if (!m_layoutScene)
        return;
    m_layoutScene->clear();
    ClearLayoutItems();
    m_layoutScene->setBackgroundBrush(QColor(240, 240, 240));
    const double w = m_width, r = m_rearSealWidth, l = m_leftSealWidth, rt = m_rightSealWidth;
    m_webItem = m_layoutScene->addRect(QRectF(0.0, 0.0, 2.0 * (w + r), m_height), QPen(Qt::black, 1.0),
                                       QBrush(Qt::white));
    m_webItem->setEnabled(false);
    const QRectF B = m_webItem->boundingRect();
    const double bw = B.width(), bh = B.height();
    if (m_topSealHeight != 0.0f) {
        m_topSealLine = AddLayoutLine(m_layoutScene, QLineF(0.0, 0.0, bw, 0.0), QColor(255, 0, 0), 1.0);
        m_topSealLine->setPos(0.0, m_topSealHeight);
    }
    if (m_bottomSealHeight != 0.0f) {
        m_bottomSealLine = AddLayoutLine(m_layoutScene, QLineF(0.0, 0.0, bw, 0.0), QColor(0, 255, 0), 2.0);
        m_bottomSealLine->setPos(0.0, bh - m_bottomSealHeight);
    }
    const auto pair = [&](double a, double b, const QColor& colour, qreal z) {
        AddLayoutLine(m_layoutScene, QLineF(a, 0.0, a, bh), colour, z);
        AddLayoutLine(m_layoutScene, QLineF(b, 0.0, b, bh), colour, z + 1.0);
    };
    if (r != 0.0)
        pair(r, bw - r, QColor(0, 0, 255), 3.0);
    if (l != 0.0)
        pair(l, bw - l, QColor(0, 255, 255), 5.0);
    if (rt != 0.0)
        pair(bw / 2.0 - rt, bw / 2.0 + rt, QColor(255, 0, 255), 7.0);
    AddLayoutLine(m_layoutScene, QLineF(bw / 2.0, 0.0, bw / 2.0, bh), Qt::black, 15.0);
}

void SachetTemplate::SideSealsChanged()
{
    FitSideSeals(false);
    if (m_loading)
        return;
    RefreshArtwork();
    ReCreateLayout();
    UpdateZipper();
    if (m_preview)
        m_preview->Refresh(false);
}

void SachetTemplate::on_leftSealSpinBox_editingFinished()
{
    if (HandlersBlocked() ||
        !TakeLength(this, *leftSealSpinBox, m_leftSealWidth, 0.25 * m_width,
                    tr("Left Seal cannot be adjusted to more than 25% of the total width!")))
        return;
    SideSealsChanged();
}

void SachetTemplate::on_rightSealSpinBox_editingFinished()
{
    if (HandlersBlocked() ||
        !TakeLength(this, *rightSealSpinBox, m_rightSealWidth, 0.25 * m_width,
                    tr("right Seal cannot be adjusted to more than 25% of the total width!")))
        return;
    SideSealsChanged();
}

void SachetTemplate::on_m_notchBGroup_idClicked(int id)
{
    if (HandlersBlocked() || id < 1 || id > 3)
        return;
    m_tearNotchLocation = id;
    FeatureChanged();
}

} // namespace ka
