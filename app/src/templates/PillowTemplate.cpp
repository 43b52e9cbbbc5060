#include "templates/PillowTemplate.h"

#include "view/MatPreview.h"

#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

constexpr int kSquare = 3;

BagFormKind PillowKind()
{
    BagFormKind kind;
    kind.templateType = 2;
    kind.geometryKey = QStringLiteral("Templates/PillowGeom");
    kind.files = QStringList{QStringLiteral("Pillow.tpm"), QStringLiteral("Pillow 01.var"), QStringLiteral("Pillow 02.var"),
                             QStringLiteral("Pillow 03.var")};
    kind.loadTitle = PillowTemplate::tr("Load Pillow Bag Data");
    kind.saveTitle = PillowTemplate::tr("Save Pillow Bag Data");
    kind.filter = PillowTemplate::tr("Pillow Bag Data Files (*.pbd)");
    kind.lowPegPosition = 5.0f;
    return kind;
}

} // namespace

PillowTemplate::PillowTemplate(const QSharedPointer<Document>& document, bool rearSeam, const QByteArray& bagData,
                               int bagDataIndex, QWidget* parent)
    : BagFormTemplate(document, PillowKind(), bagDataIndex, parent)
{
    Q_UNUSED(rearSeam);
    SetUpForm();
    m_origWidth = 140.0f;
    m_origHeight = 200.0f;
    m_origDepth = 50.0f;
    m_hasRearSeam = true;
    m_rearSealWidth = 0.0f;
    Reset();
    FinishForm(tr("Pillow Template"));
    depthFrame->hide();
    artGroup->hide();

    m_internalUpdate = true;
    option2Combo->clear();
    option2Combo->addItems({tr("Light"), tr("Medium"), tr("Heavy"), tr("Square")});
    m_internalUpdate = false;

    m_rearSealType = 1;
    Open(bagData);
}

PillowTemplate::~PillowTemplate() = default;

void PillowTemplate::RelayoutArtwork()
{
    LayoutBagArtwork(m_fillType);
}

void PillowTemplate::Initialise()
{
    m_baseFlapIsFoldedUnder = false;
    if (m_fillType == kSquare) {
        depthFrame->show();
        m_internalUpdate = true;
        depthSpinBox->SetMetricValue(m_sideDepth);
        m_internalUpdate = false;
    } else {
        depthFrame->hide();
    }
    if (!ShapeForDialog())
        return;
    m_internalUpdate = true;
    LoadSharedControls();
    rearSealSpinBox->SetMetricValue(m_rearSealWidth);
    rearSealStyleCombo->setCurrentIndex(m_rearSealType - 1);
    m_internalUpdate = false;
}

float PillowTemplate::WidthDepthScale(float sx) const
{
    return m_fillType == kSquare ? 1.0f : sx;
}

void PillowTemplate::RestoreRearSeal(double mm)
{
    rearSealSpinBox->SetMetricValue(mm);
    on_rearSealSpinBox_editingFinished();
}

void PillowTemplate::CreateLayout()
{
    if (!m_layoutScene)
        return;
    m_layoutScene->clear();
    ClearLayoutItems();

    const float w = m_width, h = m_height, d = m_sideDepth, r = m_rearSealWidth;
    const float t = m_topSealHeight, b = m_bottomSealHeight;
    float W = std::trunc(2.0f * (w + r));
    float o = 0.0f;
    int s = 0;
    if (r > 0.0f) {
        const int i = rearSealStyleCombo->currentIndex();
        if (i == 4 || i == 5) {
            W = std::trunc(2.0f * w + r);
            o = r / 2.0f;
        }
        s = i + 1;
        if (i == 0 || i == 1)
            o = r / 2.0f;
    }
    m_layoutScene->setBackgroundBrush(QColor(240, 240, 240));
    m_webItem = m_layoutScene->addRect(QRectF(0.0, 0.0, W, h), QPen(Qt::black, 1.0), QBrush(Qt::white));
    m_webItem->setEnabled(false);
    m_webItem->setZValue(0.0);
    const QRectF B = m_webItem->boundingRect();
    const qreal bw = B.width(), bh = B.height();

    m_topSealLine = AddLayoutLine(m_layoutScene, QLineF(0.0, 0.0, bw, 0.0), QColor(255, 0, 0), 1.0);
    m_topSealLine->setPos(0.0, t);
    m_bottomSealLine = AddLayoutLine(m_layoutScene, QLineF(0.0, 0.0, bw, 0.0), QColor(0, 255, 0), 2.0);
    m_bottomSealLine->setPos(0.0, bh - b);

    const auto vertical = [&](qreal x, const QColor& colour) {
        AddLayoutLine(m_layoutScene, QLineF(x, 0.0, x, bh), colour, 5.0);
    };
    const QColor blue(0, 0, 255);
    vertical(r, blue);
    vertical(bw - r, blue);
    const bool square = m_fillType == kSquare;
    const auto depthLines = [&](float xA, float xB, const QColor& a, const QColor& a2, const QColor& b1,
                                const QColor& b2) {
        if (!square)
            return;
        vertical(xA - d / 2.0f, a);
        vertical(xA + d / 2.0f, a2);
        vertical(xB - d / 2.0f, b1);
        vertical(xB + d / 2.0f, b2);
    };
    if (s == 1) {
        const float xA = w / 2.0f + r + o, xB = W - (w / 2.0f - o + r);
        vertical(xA, Qt::black);
        vertical(xB, Qt::black);
        vertical(2.0f * r, Qt::black);
        depthLines(xA, xB, QColor(255, 0, 0), QColor(0, 255, 0), blue, QColor(255, 255, 0));
    } else if (s == 2) {
        const float xA = w / 2.0f - o + r, xB = W - (w / 2.0f + o + r);
        vertical(xA, Qt::black);
        vertical(xB, Qt::black);
        vertical(W - 2.0f * r, Qt::black);
        depthLines(xA, xB, Qt::black, Qt::black, Qt::black, Qt::black);
    } else {
        const float xA = w / 2.0f + r - o, xB = W - (w / 2.0f + r) + o;
        vertical(xA, Qt::black);
        vertical(xB, Qt::black);
        depthLines(xA, xB, Qt::black, Qt::black, Qt::black, Qt::black);
        if (s == 4)
            vertical(W - 2.0f * r, Qt::black);
        else if (s == 3)
            vertical(2.0f * r, Qt::black);
    }
    const qreal markerX = (s == 1 || s == 3 || s == 5) ? 0.0 : W - r;
    m_layoutScene->addRect(QRectF(markerX, bh / 2.0 - 4.0, r, 8.0), Qt::NoPen, QBrush(Qt::black));
}

void PillowTemplate::on_rearSealSpinBox_editingFinished()
{
    if (HandlersBlocked() || !TakeLength(this, *rearSealSpinBox, m_rearSealWidth, kNoLimit, QString()))
        return;
    if (m_loading)
        return;
    // The fins move the film's panels across the label.
    RelayoutArtwork();
    RefreshArtwork();
    ReCreateLayout();
    UpdatePreview();
}

void PillowTemplate::on_rearSealStyleCombo_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    m_rearSealType = index + 1;
    if (HandlersBlocked())
        return;
    RelayoutArtwork();
    CreateLayoutArtwork(0.0f, 0.0f);
    ReCreateLayout();
    UpdatePreview();
}

} // namespace ka
