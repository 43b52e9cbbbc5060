#include "lighting/editors/GraduationWidget.h"

#include <QColorDialog>
#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace ka {

namespace {

const QColor kFrame(158, 158, 158);
const QColor kFrameDisabled(208, 208, 208);
const QColor kOutline(102, 102, 102);
const QColor kOutlineDisabled(152, 152, 152);
const QColor kFace(237, 237, 237);
const QColor kHighlight(239, 239, 239);
const QColor kDisabledFill(180, 180, 180);

QPoint MousePoint(const QMouseEvent* event)
{
    return event->localPos().toPoint();
}

} // namespace

GraduationWidget::GraduationWidget(QWidget* parent) : QWidget(parent)
{
    m_stops = {ColorSlot(QColor(0, 0, 0, 255), 0.0f), ColorSlot(QColor(255, 255, 255, 255), 1.0f)};
    setMinimumHeight(44);
    setMaximumHeight(44);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void GraduationWidget::SetStops(const QVector<ColorSlot>& stops)
{
    // Docks reload the same stops on every refresh; those cost no repaint.
    if (stops.constData() == m_stops.constData() || stops == m_stops)
        return;
    m_stops = stops;
    m_selected = -1;
    m_dragging = false;
    update();
}

int GraduationWidget::StopX(float position) const
{
    const int span = width() - 11;
    return std::clamp(int(float(span) * position), 0, std::max(span, 0));
}

float GraduationWidget::PositionAt(int x) const
{
    // A widget squeezed to the marker's own width has no room to move a stop in.
    if (width() <= 11)
        return 0.0f;
    return float(x - 5) / float(width() - 11);
}

int GraduationWidget::StopAt(const QPoint& point) const
{
    for (int i = 0; i < m_stops.size(); ++i) {
        const int x = StopX(m_stops[i].position);
        if (point.x() >= x + 1 && point.x() <= x + 9 && point.y() >= 1 && point.y() <= 8)
            return i;
    }
    return -1;
}

void GraduationWidget::InsertStop(const ColorSlot& stop)
{
    if (m_stops.isEmpty() || stop.position < m_stops.first().position) {
        m_stops.prepend(stop);
        return;
    }
    for (int i = 1; i < m_stops.size(); ++i)
        if (!(m_stops[i].position < stop.position)) {
            m_stops.insert(i, stop);
            return;
        }
    m_stops.append(stop);
}

void GraduationWidget::mousePressEvent(QMouseEvent* event)
{
    m_selected = StopAt(MousePoint(event));
    if (m_selected < 0)
        return;
    m_dragging = true;
    m_savedStops = m_stops;
}

void GraduationWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || m_selected < 0)
        return;
    m_lastMouse = MousePoint(event);
    m_stops[m_selected].position = std::clamp(PositionAt(m_lastMouse.x()), 0.0f, 1.0f);
    update();
}

void GraduationWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging && m_selected >= 0) {
        const ColorSlot stop = m_stops[m_selected];
        if (m_stops.size() > 1) {
            m_stops.removeAt(m_selected);
            // Released on or above the top edge, the stop stays deleted.
            if (MousePoint(event).y() > 0)
                InsertStop(stop);
        }
        update();
        bool changed = m_stops.size() != m_savedStops.size();
        for (int i = 0; !changed && i < m_stops.size(); ++i)
            changed = m_stops[i] != m_savedStops[i];
        if (changed)
            Q_EMIT gradientChanged();
    }
    m_selected = -1;
    m_dragging = false;
}

void GraduationWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint p = MousePoint(event);
    const int hit = StopAt(p);
    if (hit >= 0) {
        const QColor chosen = QColorDialog::getColor(m_stops[hit].color, this, QString(),
                                                     QColorDialog::ShowAlphaChannel | QColorDialog::DontUseNativeDialog);
        if (chosen.isValid())
            m_stops[hit].color = chosen;
        update();
        Q_EMIT gradientChanged();
        return;
    }
    if (p.y() >= 21 && p.y() < height() && p.x() >= 11 && p.x() < width() - 10) {
        QImage picture(width(), height(), QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        render(&picture);
        InsertStop(ColorSlot(picture.pixelColor(p), PositionAt(p.x())));
        update();
        Q_EMIT gradientChanged();
    }
}

void GraduationWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    const bool enabled = isEnabled();
    QLinearGradient gradient(0, 0, width(), 0);
    for (const ColorSlot& stop : m_stops)
        gradient.setColorAt(std::clamp(double(stop.position), 0.0, 1.0), stop.color);
    painter.setBrush(enabled ? QBrush(gradient) : QBrush(kDisabledFill));
    painter.setPen(QPen(enabled ? kFrame : kFrameDisabled, 1));
    painter.drawRect(QRect(5, 19, width() - 12, height() - 21));
    for (int i = 0; i < m_stops.size(); ++i) {
        if (m_dragging && i == m_selected && m_lastMouse.y() < 0)
            continue;
        DrawStop(painter, m_stops[i]);
    }
}

void GraduationWidget::DrawStop(QPainter& painter, const ColorSlot& stop) const
{
    const bool enabled = isEnabled();
    const QColor frame = enabled ? kFrame : kFrameDisabled;
    const int x = StopX(stop.position);
    painter.setPen(QPen(enabled ? kOutline : kOutlineDisabled, 1));
    painter.setBrush(kFace);
    painter.drawPolygon(QPolygon({QPoint(x, 0), QPoint(x + 10, 0), QPoint(x + 10, 11), QPoint(x + 5, 16),
                                  QPoint(x, 11), QPoint(x, 0)}));
    painter.fillRect(QRect(QPoint(x + 1, 1), QPoint(x + 9, 10)), frame);
    painter.fillRect(QRect(QPoint(x + 2, 2), QPoint(x + 8, 8)), enabled ? stop.color : kDisabledFill);
    painter.setPen(QPen(kHighlight, 1));
    painter.drawLine(x + 1, 1, x + 1, 9);
    painter.drawLine(x + 1, 1, x + 9, 1);
    painter.setPen(QPen(frame, 1));
    painter.drawLine(x + 9, 11, x + 6, 14);
}

} // namespace ka
