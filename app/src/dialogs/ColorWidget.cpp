#include "dialogs/ColorWidget.h"

#include <QColorDialog>
#include <QPainter>

namespace ka {

ColorWidget::ColorWidget(QWidget* parent) : QWidget(parent) {}

void ColorWidget::SetColor(const QColor& color)
{
    m_color = color;
    update();
}

void ColorWidget::SetText(const QString& text)
{
    m_text = text;
    update();
}

void ColorWidget::paintEvent(QPaintEvent*)
{
    const int w = width();
    const int h = height();
    const QColor frame = isEnabled() ? QColor(0, 0, 0, 255) : QColor(200, 200, 200, 255);
    QPainter painter(this);
    painter.setBrush(QBrush(frame, Qt::SolidPattern));
    painter.drawRect(0, 0, w, h);
    painter.setBrush(QBrush(isEnabled() ? m_color : QColor(208, 208, 208, 255), Qt::SolidPattern));
    painter.drawRect(1, 1, w - 3, h - 3);
    if (m_text.isEmpty())
        return;
    painter.setPen(QPen(frame, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const int tw = metrics.horizontalAdvance(m_text);
    const int th = metrics.height();
    painter.drawText(QRect((w - tw) / 2, (h - th) / 2, tw, th), Qt::TextSingleLine, m_text);
}

void ColorWidget::mouseDoubleClickEvent(QMouseEvent*)
{
    QColorDialog::ColorDialogOptions options = QColorDialog::DontUseNativeDialog;
    if (m_alphaEnabled)
        options |= QColorDialog::ShowAlphaChannel;
    const QColor chosen = QColorDialog::getColor(m_color, this, QString(), options);
    if (chosen.isValid())
        m_color = chosen;
    Q_EMIT colorChanged();
    update();
}

} // namespace ka
