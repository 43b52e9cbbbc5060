#include "carton/editor/CartonTemplate.h"

#include "carton/engine/CartonCommon.h"
#include "carton/editor/CartonEdgeItem.h"
#include "carton/editor/CartonFace.h"
#include "carton/editor/CartonScene.h"
#include "carton/editor/CartonStoreCommand.h"
#include "carton/editor/CurvedFaceEditor.h"
#include "carton/engine/CurvedFold.h"
#include "carton/editor/DielineEdgeList.h"
#include "dialogs/prompt/Prompt.h"
#include "model/Model.h"
#include "templates/TemplateCmdStack.h"
#include "view/MatPreview.h"

#include "ui_cartonTemplateClass.h"

#include <algorithm>
#include <cmath>

// "Curve Face": ten creases laid across a face parallel to its master fold make it bend smoothly;
// the curved face editor sets their angles.

namespace ka {

namespace {

bool SameCrease(const QLineF& a, const QLineF& b)
{
    auto near = [](const QPointF& p, const QPointF& q) {
        return std::abs(p.x() - q.x()) <= 0.01 && std::abs(p.y() - q.y()) <= 0.01;
    };
    return (near(a.p1(), b.p1()) && near(a.p2(), b.p2())) || (near(a.p1(), b.p2()) && near(a.p2(), b.p1()));
}

} // namespace

int CartonTemplate::FindCurvedFaceByMaster(const CartonEdgeItem* edge) const
{
    for (int i = 0; i < curvedFaces.size(); ++i) {
        const PCurveFaceData& f = curvedFaces[i];
        if (!f.edgeIDs.isEmpty() && !f.edgeIDs[0].isEmpty() && f.edgeIDs[0][0] == edge->iD)
            return i;
    }
    return -1;
}

float CartonTemplate::CurveSpan(float minimum, const QVector<QLineF>& segments, const QLineF& fold)
{
    const QPointF m = fold.center();
    const QPointF d(fold.dy(), -fold.dx());
    const qreal length = std::hypot(d.x(), d.y());
    float best = minimum;
    if (length <= 0.0)
        return best;
    const QPointF u = d / length * 1000.0;
    const QLineF across(m - u, m + u);
    for (const QLineF& s : segments) {
        if (std::abs(s.x1() - fold.x1()) <= 1e-12 && std::abs(s.y1() - fold.y1()) <= 1e-12 &&
            std::abs(s.x2() - fold.x2()) <= 1e-12 && std::abs(s.y2() - fold.y2()) <= 1e-12)
            continue;
        QPointF x;
        if (across.intersects(s, &x) == QLineF::BoundedIntersection)
            best = std::max(best, float(QLineF(m, x).length()));
    }
    return best;
}

bool CartonTemplate::OffsetFoldGroup(QVector<QLineF>& group, const QVector<QLineF>& segments)
{
    if (group.size() >= 2)
        return true;
    if (group.isEmpty())
        return false;
    const QLineF l = group.first();
    const QPointF dv = l.p1() - l.p2();
    const qreal length = std::hypot(dv.x(), dv.y());
    if (length <= 0.0)
        return false;
    const QPointF d = dv / length;
    const QPointF n(-d.y(), d.x());
    qreal D = 0.0;
    for (const QLineF& s : segments) {
        for (const QPointF& p : {s.p1(), s.p2()})
            D = std::max(D, QPointF::dotProduct(p - l.p1(), n));
    }
    if (D <= 0.0)
        return false;
    group.append(QLineF(l.p1() + D * n, l.p2() + D * n));
    return true;
}

void CartonTemplate::ReverseLines(QVector<QLineF>& lines)
{
    std::reverse(lines.begin(), lines.end());
    for (QLineF& l : lines)
        l = QLineF(l.p2(), l.p1());
}

void CartonTemplate::on_curveFaceButton_clicked()
{
    auto warn = [this](const QString& title, const QString& text) {
        Prompt::Warning(this, title, text, PromptButton::Ok);
    };
    const QString selectionError = tr("CurveFace Selection Error");
    const QString faceError = tr("Curve Face Error");
    if (selectedEdges.size() != 1) {
        warn(selectionError, tr("To curve a face you need to select a face and one fold on that face."));
        return;
    }
    CartonEdgeItem* master = selectedEdges.first();
    if (master->edgeType != CartonEdgeItem::EdgeFold && master->edgeType != CartonEdgeItem::EdgeCrushFold)
        return;
    if (master->edgeLines.isEmpty())
        return;
    const QLineF foldLine = master->edgeLines.first();
    const int existing = FindCurvedFaceByMaster(master);
    if (existing >= 0) {
        curveFaceEditorClose();
        auto* editor = new CurvedFaceEditor(curvedFaces[existing], this);
        curveFaceEditor = editor;
        connect(editor, &QDialog::accepted, this, &CartonTemplate::curveFaceEditorClose);
        connect(editor, &QDialog::rejected, this, &CartonTemplate::curveFaceEditorClose);
        connect(editor, &CurvedFaceEditor::updateCFEFoldAngles, this, &CartonTemplate::UpdateCFEFoldAngles);
        connect(editor, &CurvedFaceEditor::removeCurvedFace, this, &CartonTemplate::RemoveCurvedFace);
        editor->show();
        return;
    }
    const int m = qgdata.indexOf(master);
    if (m < 0) {
        warn(selectionError, tr("Cannot find the selected fold in the list."));
        return;
    }
    QVector<const CartonFace*> picked;
    for (const CartonFace* f : faceItems) {
        if (f->isSelected())
            picked.append(f);
    }
    if (picked.size() != 1) {
        warn(selectionError, tr("Please select only one Face to curve at a time."));
        return;
    }
    const QRectF rect = picked.first()->sceneBoundingRect();
    const DielineFace* F = nullptr;
    for (const DielineFace& f : faces) {
        if (int(f.faceID) == picked.first()->faceID)
            F = &f;
    }
    if (!F) {
        warn(faceError, tr("Cannot find corresponding face in face list."));
        return;
    }
    auto pairs = [](const DielineEdge& e) {
        QVector<QLineF> out;
        for (int i = 0; i + 1 < e.points.size(); ++i)
            out.append(QLineF(e.points[i].toPointF(), e.points[i + 1].toPointF()));
        return out;
    };
    QVector<QLineF> own;
    QVector<QLineF> horizontal;
    QVector<QLineF> vertical;
    for (const DielineEdge& e : F->edges) {
        if (e.type == DielineEdge::Fold && e.points.size() > 2) {
            warn(faceError, tr("A Face containing a fold that is curved cannot be curved using 'Curve Face' as this "
                               "conflicts with the existing curved folds."));
            return;
        }
        own += pairs(e);
        if (e.type == DielineEdge::Fold) {
            for (const QLineF& l : pairs(e))
                (IsHorizontalFoldLine(l) ? horizontal : vertical).append(l);
        }
    }
    if (!horizontal.isEmpty() && !vertical.isEmpty()) {
        warn(faceError, tr("You appear to have folds assigned to both horizontal and vertical sides of the face. "
                           "Curving such a face is impossible and the curve would conflict with the opposing side "
                           "folds."));
        return;
    }
    auto matches = [&](const QVector<QLineF>& lines) {
        return std::any_of(lines.begin(), lines.end(), [&](const QLineF& l) { return SameCrease(l, foldLine); });
    };
    bool verticalDirection = false;
    if (matches(vertical)) {
        verticalDirection = true;
    } else if (!matches(horizontal)) {
        warn(faceError, tr("Cannot establish fold direction."));
        return;
    }
    OpenPendingCommand(tr("Curve Face"));
    QVector<QLineF> all = own;
    for (const DielineFace& child : F->children) {
        for (const DielineEdge& e : child.edges)
            all += pairs(e);
    }
    auto distinct = [](const QVector<QLineF>& lines) {
        QVector<QLineF> out;
        for (const QLineF& l : lines) {
            if (std::none_of(out.begin(), out.end(), [&](const QLineF& o) { return DielineLayout::LinesColinear(o, l); }))
                out.append(l);
        }
        return out;
    };
    QVector<QLineF> group = distinct(verticalDirection ? vertical : horizontal);
    const float span = verticalDirection ? CurveSpan(float(rect.width()), all, foldLine)
                                         : CurveSpan(float(rect.height()), own, foldLine);
    const bool ok = OffsetFoldGroup(group, all);
    const qreal extent = verticalDirection ? rect.height() : rect.width();
    const float step = span / 11.0f;
    QVector<QLineF> creases;
    for (int k = 1; k <= 10; ++k) {
        if (ok) {
            const QLineF L0 = group[0];
            QLineF L1 = group[1];
            if (QPointF::dotProduct(L0.unitVector().p2() - L0.unitVector().p1(),
                                    L1.unitVector().p2() - L1.unitVector().p1()) < 0.0)
                L1 = QLineF(L1.p2(), L1.p1());
            const qreal t = qreal(float(k) * (step / span));
            creases.append(Lengthened(
                QLineF(L0.p1() + (L1.p1() - L0.p1()) * t, L0.p2() + (L1.p2() - L0.p2()) * t), std::max(100.0, 0.5 * extent)));
        } else if (!verticalDirection) {
            const qreal y = rect.y() + rect.height() - qreal(float(k) * step);
            creases.append(QLineF(rect.x() - 100.0, y, rect.x() + rect.width() + 100.0, y));
        } else {
            const qreal x = rect.x() + qreal(float(k) * step);
            creases.append(QLineF(x, rect.y() - 100.0, x, rect.y() + rect.height() + 100.0));
        }
    }
    const float c = verticalDirection ? float(foldLine.x1()) : float(foldLine.y1());
    auto coordinate = [verticalDirection](const QPointF& p) { return float(verticalDirection ? p.x() : p.y()); };
    if (std::abs(coordinate(creases.first().p1()) - c) > std::abs(coordinate(creases.last().p1()) - c))
        ReverseLines(creases);
    PCurveFaceData face;
    face.masterEdgeIndex = m;
    face.angles.append(master->foldAngle);
    face.edgeIndexes.append(QVector<int>{m});
    face.edgeLines.append(QVector<QLineF>{foldLine});
    face.edgeIDs.append(QVector<quint32>{master->iD});
    QVector<CartonEdgeItem*> made;
    for (const QLineF& crease : creases) {
        QVector<QPointF> points;
        IntersectionPoints(crease, all, points);
        if (points.size() < 2)
            continue;
        std::sort(points.begin(), points.end(), [verticalDirection](const QPointF& a, const QPointF& b) {
            return verticalDirection ? a.y() < b.y() : a.x() < b.x();
        });
        QVector<int> indexes;
        QVector<QLineF> lines;
        QVector<quint32> ids;
        for (int i = 0; i + 1 < points.size(); i += 2) {
            const QLineF l(points[i], points[i + 1]);
            CartonEdgeItem* e = AddEdge(qgdata, {l}, CartonEdgeItem::PathPolyLine, CartonEdgeItem::EdgeFold);
            e->setZValue(20.0);
            e->showDebug = ui->showDebugCheckBox->isChecked();
            scene->addItem(e);
            e->curveGroupEdge = true;
            e->groupMasterID = master->iD;
            e->curveGroupPostion = face.angles.size();
            made.append(e);
            indexes.append(qgdata.size() - 1);
            lines.append(l);
            ids.append(e->iD);
        }
        face.angles.append(0.0f);
        face.edgeIndexes.append(indexes);
        face.edgeLines.append(lines);
        face.edgeIDs.append(ids);
    }
    master->curveGroupEdge = true;
    master->curveGroupMaster = true;
    master->groupMasterID = master->iD;
    master->curveGroupPostion = 0;
    curvedFaces.append(face);
    scene->SetEdges(qgdata);
    PushPendingCommand();
    BuildCartonLayout();
    lineSelectionChanged();
    UpdateModel();
}

void CartonTemplate::UpdateCFEFoldAngles(PCurveFaceData face, QVector<QPointF> points)
{
    for (PCurveFaceData& f : curvedFaces) {
        if (f.masterEdgeIndex == face.masterEdgeIndex)
            f = face;
    }
    if (m_model)
        m_model->curvedFaceData = curvedFaces;
    const QVector<float> angles =
        face.angles.size() == face.edgeIndexes.size() ? face.angles : CurveProfileFoldAngles(points);
    QVector<int> ids;
    QVector<float> values;
    // The edges are found by their identities: the editor's copy may hold positions of an older list.
    for (int g = 0; g < face.edgeIDs.size() && g < angles.size(); ++g) {
        for (quint32 id : face.edgeIDs[g]) {
            for (CartonEdgeItem* e : qgdata) {
                if (e->iD != id)
                    continue;
                e->SetFoldAngle(angles[g]);
                ids.append(int(e->iD));
                values.append(e->foldAngle);
            }
        }
    }
    if (m_model && !m_model->curvedFaceData.isEmpty()) {
        SetCurvedFoldAngles(m_model, ids, values, true, scaleCurvedFaces, {});
        if (m_preview) {
            m_preview->Refresh(false);
            m_preview->update();
        }
    }
    validGeneration = false;
}

void CartonTemplate::curveFaceEditorClose()
{
    if (!curveFaceEditor)
        return;
    QWidget* editor = curveFaceEditor;
    curveFaceEditor = nullptr;
    editor->disconnect(this);
    editor->deleteLater();
}

void CartonTemplate::RemoveCurvedFace(int index)
{
    int last = -1;
    for (int i = 0; i < curvedFaces.size(); ++i) {
        const PCurveFaceData& f = curvedFaces[i];
        if (f.masterEdgeIndex != index)
            continue;
        last = i;
        for (const QVector<int>& group : f.edgeIndexes) {
            for (int p : group) {
                if (p < 0 || p >= qgdata.size())
                    continue;
                qgdata[p]->curveGroupEdge = false;
                qgdata[p]->curveGroupMaster = false;
                qgdata[p]->groupMasterID = 0xFFFFFFFFu;
                qgdata[p]->curveGroupPostion = -1;
            }
        }
    }
    if (last >= 0)
        curvedFaces.remove(last);
}

} // namespace ka
