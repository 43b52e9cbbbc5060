#pragma once

#include "common/CustomEvents.h"

#include <QEvent>
#include <QPointF>
#include <QString>

namespace ka {

/// \brief A shape dropped on a profile of the shape modeller, handed from its scene to the
/// template dialog that adds the shape: where it fell, on which segment and how far along it.
class ZUNOShapeDropEvent : public QEvent
{
public:
    /// The payload prefix of a library shape.
    static constexpr const char* kPrefix = "Shape000::";

    ZUNOShapeDropEvent(const QPointF& position, int segment, int subSegment, float parameter, const QString& text)
        : QEvent(QEvent::Type(ZUNOShapeDropEventType)), m_position(position), m_segment(segment),
          m_subSegment(subSegment), m_parameter(parameter), m_text(text)
    {
    }

    const QPointF& Position() const { return m_position; }
    int Segment() const { return m_segment; }
    int SubSegment() const { return m_subSegment; }
    float Parameter() const { return m_parameter; }
    const QString& Text() const { return m_text; }
    /// How far from the segment's own point the shape fell, along the drawing.
    float Distance() const { return m_distance; }
    void SetDistance(float distance) { m_distance = distance; }
    /// Near either end of the segment, where the shape goes on as an end piece.
    bool AtEnd() const { return m_parameter < 0.025f || m_parameter > 0.975f; }

    /// The shape file a payload names; empty unless it carries the shape prefix, so a material
    /// or model payload dropped there is never loaded as a shape.
    static QString ShapePath(const QString& text)
    {
        const QLatin1String prefix(kPrefix);
        if (!text.startsWith(prefix) || text.size() <= prefix.size())
            return {};
        return text.mid(prefix.size());
    }
    QString ShapePath() const { return ShapePath(m_text); }

private:
    QPointF m_position;
    int m_segment;
    int m_subSegment;
    float m_parameter;
    QString m_text;
    float m_distance = 0.0f;
};

} // namespace ka
