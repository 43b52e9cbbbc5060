#pragma once

#include "artwork/PDFPageItem.h"

#include <QGraphicsScene>
#include <QPointF>
#include <QRectF>

class QGraphicsRectItem;

namespace ka {

class EditorLabelRecord;

/// \brief The scene of one label side in the PDF editor: the label as a white sheet with a drop
/// shadow, its guide lines and carton outline, and the rendered page on it. Units are millimetres.
///
/// Mouse input becomes the editor's four tools (see Tool); the scene moves the page itself and
/// reports zooms to the editor, which owns the view.
class PDFEditorScene : public QGraphicsScene
{
    Q_OBJECT
public:
    enum Tool
    {
        MovePage = 0,
        ZoomToRectangle = 1,
        ZoomAtClick = 2,
        Pan = 3,
    };

    explicit PDFEditorScene(QObject* parent = nullptr);
    ~PDFEditorScene() override;

    /// Rebuilds sheet and guides for the label; mirror lays the carton outline out for the back.
    void SetLayout(const EditorLabelRecord& label, bool mirror);
    /// Places the page item with its rectangles, keeps a copy of its image and shows it.
    void SetPage(const QRectF& rect, const QRectF& sourceRect);
    void UpdatePage(const QRectF& rect, const QRectF& sourceRect);
    void RemovePage();

    /// Where artwork belongs on the sheet: the bounds of the carton outline as drawn, or the
    /// whole sheet when the label has none. Millimetres, y down.
    QRectF OutlineRect() const { return outlineRect; }

    PDFPageItem& Page() { return pageItem; }
    const PDFPageItem& Page() const { return pageItem; }
    bool HasPage() const { return pageItem.scene() == this; }

    int mode = MovePage;

Q_SIGNALS:
    void zoomArea(QRectF);
    void zoomInOut(QPointF);
    void pagePositionChanged(QPointF);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    bool pressed = false;
    QPointF zoomStart;
    bool zoomActive = false;
    QGraphicsRectItem* rubberBand = nullptr;
    QPointF lastPos;
    QRectF outlineRect;
    PDFPageItem pageItem;
};

} // namespace ka
