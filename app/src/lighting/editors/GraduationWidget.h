#pragma once

#include "scene/ColorSlot.h"

#include <QPoint>
#include <QVector>
#include <QWidget>

namespace ka {

/// \brief The lighting editor's small gradient editor: a bar with the gradient and a row of stop
/// markers above it.
///
/// Stops are dragged along the bar, dragged up out of the widget to delete them, added by a double
/// click on the bar (in the colour drawn there) and recoloured by a double click on their swatch.
/// The widget is 44 pixels high; a stop at position p sits at x = (width - 11) * p.
class GraduationWidget : public QWidget
{
    Q_OBJECT

public:
    explicit GraduationWidget(QWidget* parent = nullptr);

    const QVector<ColorSlot>& Stops() const { return m_stops; }
    /// Replaces the stops as given, sharing their data (no reordering, no signal); the same stops
    /// again change nothing and cause no repaint.
    void SetStops(const QVector<ColorSlot>& stops);

    /// Left edge of a stop's marker.
    int StopX(float position) const;
    /// The first stop whose swatch (x StopX + 1..9, y 1..8) holds the point; -1 for none.
    int StopAt(const QPoint& point) const;
    /// Inserts keeping the list ordered by position.
    void InsertStop(const ColorSlot& stop);

Q_SIGNALS:
    void gradientChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawStop(class QPainter& painter, const ColorSlot& stop) const;
    float PositionAt(int x) const;

    QVector<ColorSlot> m_stops;
    bool m_dragging = false;
    int m_selected = -1;
    QPoint m_lastMouse{0, 0};
    QVector<ColorSlot> m_savedStops;
};

} // namespace ka
