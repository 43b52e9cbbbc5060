#include "docks/LayerWidget.h"

#include "model/Layer.h"

#include <QMouseEvent>
#include <QPainter>

namespace ka {

LayerWidget::LayerWidget(const Layer* layer, QWidget* parent)
    : QWidget(parent), m_layerId(layer->id)
{
    setupUi(this);
    // Visibility and locking are not offered per layer; the form keeps the boxes for its layout.
    visibliltyCheckBox->hide();
    lockedCheckBox->hide();
    line->hide();
    layerNameLabel->setText(layer->name);
    const bool effect = layer->type == Layer::EffectLayer;
    maskButton->setVisible(effect);
    editMatButton->setVisible(effect);
}

void LayerWidget::SetSelected(bool selected)
{
    m_highlighted = selected;
    update();
}

void LayerWidget::on_maskButton_clicked()
{
    Q_EMIT effectEdited(m_layerId);
}

void LayerWidget::on_editMatButton_clicked()
{
    Q_EMIT materialEdited(m_layerId);
}

void LayerWidget::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    m_highlighted = true;
    Q_EMIT layerSelected(m_layerId);
    update();
}

void LayerWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    const qreal w = width();
    const qreal h = height();
    painter.setBrush(QBrush(m_highlighted ? QColor(200, 200, 255) : QColor(240, 240, 240), Qt::SolidPattern));
    painter.drawRect(QRectF(0, 0, w, h));
    painter.setBrush(QBrush(QColor(0, 0, 0), Qt::SolidPattern));
    painter.drawRect(QRectF(0, h - 1, w, 1));
    painter.setBrush(QBrush(QColor(255, 255, 255), Qt::SolidPattern));
    painter.drawRect(QRectF(0, 0, w, 1));
}

} // namespace ka
