#pragma once

#include <QPoint>
#include <QSharedPointer>
#include <QVector3D>
#include <QVector>

class QKeyEvent;
class QMouseEvent;
class QUndoCommand;
class QWheelEvent;

namespace ka {

class Document;
class Label;
class Node;
class RenderView;

/// \brief One way of handling the render view's mouse, wheel and key input (orbit and select,
/// pan, zoom, the gizmo modes).
///
/// The view keeps a stack of presenters and hands every event to the top one. A presenter
/// changes the scene only through undo commands and the camera only through the view's camera
/// operations. Handlers a presenter leaves alone mark their event ignored, so Qt passes it on.
class RenderViewPresenter
{
public:
    RenderViewPresenter(const QSharedPointer<Document>& document, RenderView* view);
    virtual ~RenderViewPresenter();
    RenderViewPresenter(const RenderViewPresenter&) = delete;
    RenderViewPresenter& operator=(const RenderViewPresenter&) = delete;

    virtual const char* Name() const = 0;
    virtual void MouseDoubleClick(QMouseEvent* event);
    virtual void MouseMove(QMouseEvent* event);
    virtual void MousePress(QMouseEvent* event);
    virtual void MouseRelease(QMouseEvent* event);
    virtual void Wheel(QWheelEvent* event);
    /// True when the key was handled; otherwise the widget's own key handling runs.
    virtual bool KeyPress(QKeyEvent* event);
    virtual bool KeyRelease(QKeyEvent* event);
    virtual void SelectionChanged(const QVector<uint>& selection, const QVector<uint>& hierarchy);
    virtual QVector<Node*> SelectedNodes();
    virtual QVector<uint> SelectedNodeIds();
    virtual void Refresh();
    virtual void Activate();
    virtual void Deactivate();

    /// 1 while the presenter is not the top of the view's stack.
    int Inactive() const { return m_inactive; }
    void SetInactive(int inactive) { m_inactive = inactive; }
    /// 1 when pushed for as long as a button or key is held.
    int Temporary() const { return m_temporary; }
    void SetTemporary(int temporary) { m_temporary = temporary; }
    bool SelectionHasLabel() const { return m_labelSelected; }

    /// The pick ray of a widget pixel, 20000 units long.
    void PickSegment(int x, int y, QVector3D& start, QVector3D& end) const;
    /// The point under the pixel on the plane through the origin that faces the camera; the
    /// origin when the ray misses the plane.
    QVector3D ViewPlanePoint(const QPoint& p) const;
    /// The labels among the ids, in the order given.
    QVector<Label*> LabelsOf(const QVector<uint>& ids) const;
    /// Whether a selected node is a face of a folded or curved carton (not its root); a selected
    /// id no node has ends the search with false.
    bool SelectionHasCartonFace() const;

protected:
    /// The event's local position in whole pixels.
    static QPoint EventPosition(const QMouseEvent* event);
    /// Pushes the command on the program's undo stack, which runs it.
    static void PushCommand(QUndoCommand* command);
    /// The cursor's position in the view.
    QPoint CursorPosition() const;

    QSharedPointer<Document> m_document;
    RenderView* m_view;
    int m_inactive = 1;
    bool m_labelSelected = false;
    int m_temporary = 0;
};

} // namespace ka
