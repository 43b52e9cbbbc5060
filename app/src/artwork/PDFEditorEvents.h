#pragma once

#include "common/CustomEvents.h"

#include <QEvent>
#include <QRectF>

namespace ka {

/// The PDF editor's render of a page at the view's resolution, posted so that the window shows
/// the quick render first.
class ZUNORenderPDFEvent : public QEvent
{
public:
    ZUNORenderPDFEvent(int tabIndex, int dpi, const QRectF& pageRect, const QRectF& viewRect)
        : QEvent(QEvent::Type(ZUNORenderPDFEventType))
        , tabIndex(tabIndex)
        , dpi(dpi)
        , pageRect(pageRect)
        , viewRect(viewRect)
    {
    }
    ~ZUNORenderPDFEvent() override = default;

    int tabIndex;
    int dpi;
    /// Millimetres.
    QRectF pageRect;
    /// Pixels of the view.
    QRectF viewRect;
};

/// A new render of the part of the page the PDF editor's view shows; force renders also when
/// neither the area nor the page moved.
class ZUNORenderPDFUpdateEvent : public QEvent
{
public:
    explicit ZUNORenderPDFUpdateEvent(bool force)
        : QEvent(QEvent::Type(ZUNORenderPDFUpdateEventType))
        , force(force)
    {
    }
    ~ZUNORenderPDFUpdateEvent() override = default;

    bool force;
};

/// The PDF editor's hand-over of its artwork to the document, posted once new tabs are set up.
class ZUNORenderPDFSendEvent : public QEvent
{
public:
    ZUNORenderPDFSendEvent()
        : QEvent(QEvent::Type(ZUNORenderPDFSendEventType))
    {
    }
    ~ZUNORenderPDFSendEvent() override = default;
};

} // namespace ka
