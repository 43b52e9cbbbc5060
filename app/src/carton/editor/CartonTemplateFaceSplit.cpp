#include "carton/editor/CartonTemplate.h"

#include "carton/editor/CartonEdgeItem.h"
#include "carton/editor/CartonFace.h"
#include "carton/editor/CartonScene.h"
#include "carton/editor/CartonStoreCommand.h"
#include "carton/editor/DielineEdgeList.h"
#include "dialogs/prompt/Prompt.h"
#include "dialogs/SplitOptions.h"

#include "ui_cartonTemplateClass.h"

#include <algorithm>
#include <cmath>

// "Split Face": fold lines across the selected faces, so that a panel bends in strips.

namespace ka {

bool CartonTemplate::IsHorizontalFoldLine(const QLineF& line)
{
    const qreal a = line.angle();
    return a < 45.0 || a > 315.0 || (a > 135.0 && a < 225.0);
}

QLineF CartonTemplate::Lengthened(const QLineF& line, qreal by)
{
    if (line.length() <= 0.0)
        return line;
    const QPointF d = (line.p2() - line.p1()) / line.length() * by;
    return QLineF(line.p1() - d, line.p2() + d);
}

void CartonTemplate::IntersectionPoints(const QLineF& line, const QVector<QLineF>& segments, QVector<QPointF>& points)
{
    const float tolerance = 0.0001f;
    for (const QLineF& s : segments) {
        QPointF p;
        if (line.intersects(s, &p) != QLineF::BoundedIntersection)
            continue;
        const bool known = std::any_of(points.begin(), points.end(), [&](const QPointF& q) {
            return std::abs(q.x() - p.x()) < tolerance && std::abs(q.y() - p.y()) < tolerance;
        });
        if (!known)
            points.append(p);
    }
}

void CartonTemplate::on_splitFaceButton_clicked()
{
    OpenPendingCommand(tr("Split Face"));
    auto drop = [this] {
        delete pendingCommand;
        pendingCommand = nullptr;
    };
    QVector<int> ids;
    QRectF R;
    for (const CartonFace* item : faceItems) {
        if (!item->isSelected())
            continue;
        ids.append(item->faceID);
        R = R.isNull() ? item->sceneBoundingRect() : R.united(item->sceneBoundingRect());
    }
    if (ids.isEmpty()) {
        drop();
        return;
    }
    SplitOptions options(true, true, nullptr);
    if (Prompt::Exec(options) != QDialog::Accepted) {
        drop();
        return;
    }
    const int direction = options.Direction();
    const int n = options.NumSplits();
    const bool parallel = options.ParallelWithFolds();
    auto lineOf = [](const QVector2D& a, const QVector2D& b) { return QLineF(a.toPointF(), b.toPointF()); };
    for (int id : ids) {
        for (const DielineFace& face : QVector<DielineFace>(faces)) {
            if (int(face.faceID) != id)
                continue;
            QVector<QLineF> all;
            QVector<QLineF> horizontal;
            QVector<QLineF> vertical;
            for (const DielineEdge& e : face.edges) {
                for (int i = 0; i + 1 < e.points.size(); ++i) {
                    const QLineF l = lineOf(e.points[i], e.points[i + 1]);
                    all.append(l);
                    if (e.type == DielineEdge::Fold)
                        (IsHorizontalFoldLine(l) ? horizontal : vertical).append(l);
                }
            }
            for (const DielineFace& child : face.children) {
                for (const DielineEdge& e : child.edges) {
                    for (int i = 0; i + 1 < e.points.size(); ++i)
                        all.append(lineOf(e.points[i], e.points[i + 1]));
                }
            }
            // The strips' borders inside the face: i = 0 would lie on the face's own border.
            QVector<QLineF> cuts;
            const QVector<QLineF>& folds = direction == 0 ? horizontal : vertical;
            if (parallel && folds.size() >= 2) {
                const QLineF f0 = folds[0];
                QLineF f1 = folds[1];
                if (QLineF(f1.p2(), f0.p1()).length() < QLineF(f1.p1(), f0.p1()).length())
                    f1 = QLineF(f1.p2(), f1.p1());
                for (int i = 1; i < n; ++i) {
                    const qreal t = qreal(i) / n;
                    cuts.append(Lengthened(QLineF(f0.p1() + (f1.p1() - f0.p1()) * t, f0.p2() + (f1.p2() - f0.p2()) * t),
                                           100.0));
                }
            } else if (direction == 0) {
                const float step = float(R.height() / n);
                for (int i = 1; i < n; ++i) {
                    const qreal y = (R.y() + R.height()) - qreal(float(i) * step);
                    cuts.append(QLineF(R.x() - 100.0, y, R.x() + R.width() + 100.0, y));
                }
            } else {
                const float step = float(R.width() / n);
                for (int i = 1; i < n; ++i) {
                    const qreal x = R.x() + qreal(float(i) * step);
                    cuts.append(QLineF(x, R.y() - 100.0, x, R.y() + R.height() + 100.0));
                }
            }
            for (const QLineF& cut : cuts) {
                QVector<QPointF> points;
                IntersectionPoints(cut, all, points);
                if (points.size() < 2)
                    continue;
                std::sort(points.begin(), points.end(), [direction](const QPointF& a, const QPointF& b) {
                    return direction == 0 ? a.x() < b.x() : a.y() < b.y();
                });
                QVector<int> made;
                for (int i = 0; i + 1 < points.size(); i += 2) {
                    CartonEdgeItem* e =
                        AddEdge(qgdata, {QLineF(points[i], points[i + 1])}, CartonEdgeItem::PathPolyLine, CartonEdgeItem::EdgeFold);
                    e->setZValue(20.0);
                    e->showDebug = ui->showDebugCheckBox->isChecked();
                    scene->addItem(e);
                    made.append(qgdata.size() - 1);
                }
                if (made.size() > 1) {
                    for (int p : made) {
                        qgdata[p]->linkFold = true;
                        qgdata[p]->linkEdges = made;
                    }
                }
            }
        }
    }
    scene->SetEdges(qgdata);
    PushPendingCommand();
    BuildCartonLayout();
    UpdateModel();
}

} // namespace ka
