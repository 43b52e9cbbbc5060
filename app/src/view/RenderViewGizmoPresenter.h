#pragma once

#include "view/RenderViewPresenter.h"

namespace ka {

class Gizmo;

/// \brief What the translate, rotate and scale modes share: the pruned node selection the gizmo
/// stands on, its centre, orbiting with the right button or Alt, and staying out of the way
/// while a carton face is selected.
class RenderViewGizmoPresenter : public RenderViewPresenter
{
public:
    /// zoomKey: Z (without Control) pushes the zoom mode for as long as it is held.
    RenderViewGizmoPresenter(const QSharedPointer<Document>& document, RenderView* view, bool zoomKey);

    bool KeyPress(QKeyEvent* event) override;
    bool KeyRelease(QKeyEvent* event) override;
    void SelectionChanged(const QVector<uint>& selection, const QVector<uint>& hierarchy) override;
    QVector<uint> SelectedNodeIds() override { return m_nodeIds; }
    void Refresh() override;
    void Activate() override;

protected:
    virtual Gizmo& TheGizmo() = 0;
    virtual QSharedPointer<Gizmo> SharedGizmo() const = 0;
    virtual void SetGizmoNodes(const QVector<Node*>& nodes) = 0;
    /// Called with the new lists when a node selection arrived.
    virtual void NodesChanged() {}
    /// True when the mode can be used now; otherwise it has left the stack if it was pushed.
    bool ActivateIfAvailable();
    /// Pushes rotate-select for the duration of a right-button drag.
    void OrbitWhileRightButton();
    /// The selection's centre at the current frame.
    QVector3D SelectionCentre() const;

    QVector<Node*> m_nodes;
    QVector<uint> m_nodeIds;
    /// Whether a label selection also forgets the nodes (the ids stay).
    bool m_labelClearsNodes = false;

private:
    bool m_zoomKey;
};

/// The gizmo-owning part of each gizmo mode.
template <typename GizmoType> class RenderViewGizmoPresenterWith : public RenderViewGizmoPresenter
{
protected:
    RenderViewGizmoPresenterWith(const QSharedPointer<Document>& document, RenderView* view, bool zoomKey)
        : RenderViewGizmoPresenter(document, view, zoomKey), m_gizmo(QSharedPointer<GizmoType>::create())
    {
    }
    Gizmo& TheGizmo() override { return *m_gizmo; }
    QSharedPointer<Gizmo> SharedGizmo() const override { return m_gizmo; }
    void SetGizmoNodes(const QVector<Node*>& nodes) override { m_gizmo->SetNodes(nodes); }

    QSharedPointer<GizmoType> m_gizmo;
};

/// Which of x, y, z a handle moves: 0 x, 1 y, 2 z, 3 x and y, 4 y and z, 5 x and z, 6 all three.
bool HandleMovesComponent(int handle, int component);

/// The handle of an arrow gizmo (translate, scale) under the segment start..end: 6 the centre,
/// 0 to 2 an arrow (shaft or tip, the nearest along the segment), 3 to 5 a two-axis handle at
/// planeOffset along each of its axes, 7 none. Lengths are in units of the gizmo size.
int PickArrowHandle(const QVector3D& start, const QVector3D& end, const QVector3D& centre, float size,
                    const QVector3D axes[3], float planeOffset);

} // namespace ka
