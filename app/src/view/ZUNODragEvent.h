#pragma once

#include "common/CustomEvents.h"

#include <QEvent>
#include <QPointF>
#include <QString>

namespace ka {

/// Starts a drop's action on the render view outside the drop's own event handling, so the
/// dragging program is released before a template dialog opens. The main window posts one too
/// when its welcome screen closes with a template chosen.
class ZUNODragEvent : public QEvent
{
public:
    ZUNODragEvent(int kind, const QString& text, const QPointF& position)
        : QEvent(QEvent::Type(ZUNODragEventType)), m_kind(kind), m_text(text), m_position(position)
    {
    }

    int Kind() const { return m_kind; }
    const QString& Text() const { return m_text; }
    const QPointF& Position() const { return m_position; }

private:
    int m_kind;
    QString m_text;
    QPointF m_position;
};

} // namespace ka
