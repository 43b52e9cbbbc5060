#include "carton/editor/CartonTemplate.h"

#include "carton/editor/CartonEdgeItem.h"
#include "carton/editor/CartonFace.h"
#include "carton/editor/CartonPoint.h"
#include "carton/editor/CartonScene.h"
#include "carton/editor/CartonStoreCommand.h"
#include "carton/editor/DielineEdgeList.h"
#include "carton/editor/LayoutSegment.h"
#include "dialogs/prompt/Prompt.h"

#include "ui_cartonTemplateClass.h"

#include <QGraphicsView>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <functional>

// The line tools of the carton template: typing, linking, deleting, adding and moving lines,
// rotating the die-line, and joining, breaking and splitting edges. Each edit is one undo step.

namespace ka {

namespace {

constexpr double kJoinTouch = 1.0;
constexpr double kSameEnd = 1e-12;
constexpr double kSplitAtEnd = 0.01;

bool WithinBox(const QPointF& a, const QPointF& b, double tolerance)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

bool SameSegment(const QLineF& a, const QLineF& b)
{
    return WithinBox(a.p1(), b.p1(), kSameEnd) && WithinBox(a.p2(), b.p2(), kSameEnd);
}

QLineF SwappedLine(const QLineF& l)
{
    return QLineF(l.p2(), l.p1());
}

QVector<QLineF> ReversedChain(const QVector<QLineF>& lines)
{
    QVector<QLineF> out;
    out.reserve(lines.size());
    for (int i = lines.size() - 1; i >= 0; --i)
        out.append(SwappedLine(lines[i]));
    return out;
}

/// A new edge for the tools that cut edges into pieces: the next index, the source's path and
/// edge type, the lines; every other field at its default.
CartonEdgeItem* PieceOfEdge(QVector<CartonEdgeItem*>& edges, const CartonEdgeItem& source, const QVector<QLineF>& lines)
{
    return AddEdge(edges, lines, source.pathType, source.edgeType);
}

} // namespace

// Bookkeeping shared with the clean-up and the generation.

void CartonTemplate::RemoveFromLinkGroups(int p)
{
    for (CartonEdgeItem* e : qgdata) {
        if (!e->linkFold)
            continue;
        const int at = e->linkEdges.indexOf(p);
        if (at < 0)
            continue;
        e->linkEdges.remove(at);
        if (e->linkEdges.size() < 2) {
            e->linkFold = false;
            e->linkEdges.clear();
        }
    }
}

void CartonTemplate::SetSegmentKind(int k, int edgeType)
{
    for (LayoutSegment* s : layout.layoutSegments) {
        if (s->id != k)
            continue;
        switch (edgeType) {
        case CartonEdgeItem::EdgeFold:
        case CartonEdgeItem::EdgeCurvedFold:
            s->lineKind = LayoutSegment::KindFold;
            break;
        case CartonEdgeItem::EdgeCrushFold:
        case CartonEdgeItem::EdgeCurvedCrushFold:
            // Crush folds keep a kind of their own, so that a later clean-up gives them back.
            s->lineKind = LayoutSegment::KindCrush;
            break;
        case CartonEdgeItem::EdgeCut:
            if (s->lineKind != LayoutSegment::KindOuter)
                s->lineKind = LayoutSegment::KindCut;
            break;
        case CartonEdgeItem::EdgeBridge:
            if (s->lineKind != LayoutSegment::KindOuter)
                s->lineKind = LayoutSegment::KindBridge;
            break;
        case CartonEdgeItem::EdgeNone:
            s->lineKind = LayoutSegment::KindNone;
            break;
        default:
            break;
        }
    }
}

void CartonTemplate::ClearFaceItems()
{
    ClearErrors();
    for (CartonFace* f : faceItems) {
        if (f->scene())
            f->scene()->removeItem(f);
        delete f;
    }
    faceItems.clear();
    if (scene) {
        scene->SetFaces({});
        scene->update();
    }
}

void CartonTemplate::DeleteEdge(int p)
{
    if (p < 0 || p >= qgdata.size())
        return;
    CartonEdgeItem* e = qgdata[p];
    selectedEdges.removeAll(e);
    if (e->scene())
        e->scene()->removeItem(e);
    ka::DeleteEdge(qgdata, p);
    if (scene) {
        scene->SetEdges(qgdata);
        scene->update();
    }
}

void CartonTemplate::ShowEditedEdges()
{
    // The curved face editor's copy names edges of the list as it was.
    curveFaceEditorClose();
    IndexEdges(qgdata);
    ShowEdges(20.0);
    scene->SetMode(CartonScene::SelectLines);
    ui->editorGraphicsView->setCursor(selectPointCursor);
    ui->selectButton->setChecked(true);
    EnableEditingWidgets();
    ClearFaceItems();
    scene->update();
}

// Typing and linking.

void CartonTemplate::FinishSelectionEdit(const QVector<CartonEdgeItem*>& edited)
{
    for (CartonEdgeItem* e : QVector<CartonEdgeItem*>(edited))
        e->setSelected(false);
    lineSelectionChanged();
    ClearFaceItems();
    validGeneration = false;
    PushPendingCommand();
}

void CartonTemplate::SetSelectedType(int type)
{
    for (CartonEdgeItem* e : selectedEdges) {
        e->edgeType = type;
        e->linkFold = false;
        e->linkEdges.clear();
        RemoveFromLinkGroups(qgdata.indexOf(e));
        SetSegmentKind(e->sourceLineID, type);
    }
    FinishSelectionEdit(selectedEdges);
}

void CartonTemplate::on_noneButton_clicked()
{
    if (selectedEdges.isEmpty())
        return;
    OpenPendingCommand(tr("Set Line(s) To None"));
    SetSelectedType(CartonEdgeItem::EdgeNone);
}

void CartonTemplate::on_cutButton_clicked()
{
    if (selectedEdges.isEmpty())
        return;
    OpenPendingCommand(tr("Set Line(s) To Cut"));
    SetSelectedType(CartonEdgeItem::EdgeCut);
}

void CartonTemplate::on_bridgeButton_clicked()
{
    if (selectedEdges.isEmpty())
        return;
    OpenPendingCommand(tr("Set Line(s) To Bridge"));
    SetSelectedType(CartonEdgeItem::EdgeBridge);
}

void CartonTemplate::SetSelectedFoldType(int straightType, int curvedType)
{
    if (selectedEdges.size() >= 2) {
        QVector<CartonEdgeItem*> edges;
        QVector<int> positions;
        for (int i = 0; i < qgdata.size(); ++i) {
            if (!selectedEdges.contains(qgdata[i]))
                continue;
            qgdata[i]->setSelected(false);
            edges.append(qgdata[i]);
            positions.append(i);
        }
        if (!ui->useLegacyCheckBox->isChecked() && IsCurve(edges, positions) && JoinEdges(edges, positions)) {
            ResampleToElevenSegments(qgdata.last());
            selectedEdges = {qgdata.last()};
        }
    }
    for (CartonEdgeItem* e : selectedEdges) {
        e->edgeType = e->edgeLines.size() >= 2 ? curvedType : straightType;
        e->linkFold = false;
        e->linkEdges.clear();
        RemoveFromLinkGroups(qgdata.indexOf(e));
    }
    ui->foldAngleSpinBox->setEnabled(true);
    bool same = true;
    for (CartonEdgeItem* e : selectedEdges) {
        SetSegmentKind(e->sourceLineID, e->edgeType);
        same = same && e->foldAngle == selectedEdges.first()->foldAngle;
    }
    if (same) {
        ignoreControlSignals = true;
        ui->foldAngleSpinBox->setValue(selectedEdges.first()->foldAngle);
        ignoreControlSignals = false;
        mixedFoldAngles = false;
    }
    FinishSelectionEdit(selectedEdges);
}

// The step is opened before a curve is joined, so that its undo also gives back the separate lines.

void CartonTemplate::on_foldButton_clicked()
{
    if (selectedEdges.isEmpty())
        return;
    OpenPendingCommand(tr("Set Line To Fold"));
    SetSelectedFoldType(CartonEdgeItem::EdgeFold, CartonEdgeItem::EdgeCurvedFold);
}

void CartonTemplate::on_crushFoldButton_clicked()
{
    if (selectedEdges.isEmpty())
        return;
    OpenPendingCommand(tr("Set Line To Crush Fold"));
    SetSelectedFoldType(CartonEdgeItem::EdgeCrushFold, CartonEdgeItem::EdgeCurvedCrushFold);
}

void CartonTemplate::on_linkButton_clicked()
{
    OpenPendingCommand(tr("Set as linked fold(s)"));
    QVector<CartonEdgeItem*> edges;
    QVector<int> positions;
    QVector<QLineF> lines;
    for (int i = 0; i < qgdata.size(); ++i) {
        if (!selectedEdges.contains(qgdata[i]))
            continue;
        edges.append(qgdata[i]);
        positions.append(i);
        lines += qgdata[i]->edgeLines;
    }
    auto refuse = [this](const QString& text) {
        delete pendingCommand;
        pendingCommand = nullptr;
        Prompt::Warning(this, tr("Link Warning"), text, PromptButton::Ok);
    };
    for (const CartonEdgeItem* e : edges) {
        if (e->edgeType == CartonEdgeItem::EdgeCurvedFold || e->edgeType == CartonEdgeItem::EdgeCurvedCrushFold) {
            refuse(tr("The selected lines contains curve folds, it is not possible to link curve folds."));
            return;
        }
    }
    for (int i = 1; i < lines.size(); ++i) {
        if (!DielineLayout::LinesColinear(lines.first(), lines[i])) {
            refuse(tr("The selected lines are not co-linear so cannot be linked"));
            return;
        }
    }
    for (CartonEdgeItem* e : edges) {
        if (e->edgeType != CartonEdgeItem::EdgeCrushFold)
            e->edgeType = CartonEdgeItem::EdgeFold;
        e->linkFold = true;
        e->linkEdges = positions;
        SetSegmentKind(e->sourceLineID, e->edgeType);
    }
    FinishSelectionEdit(edges);
}

// Deleting, adding, moving and rotating.

void CartonTemplate::on_delButton_clicked()
{
    if (selectedEdges.isEmpty())
        return;
    OpenPendingCommand(tr("Delete Line(s)"));
    // The markers and face items point to the die-line: they go first, and the carton has to be
    // generated again.
    ClearFaceItems();
    curveFaceEditorClose();
    QVector<int> positions;
    for (CartonEdgeItem* e : selectedEdges) {
        const int p = qgdata.indexOf(e);
        if (p >= 0 && !positions.contains(p))
            positions.append(p);
    }
    std::sort(positions.begin(), positions.end(), std::greater<int>());
    selectedEdges.clear();
    for (int p : positions)
        DeleteEdge(p);
    IndexEdges(qgdata);
    validGeneration = false;
    // Handles of the move mode name line ends of the deleted edges.
    if (scene->Mode() == CartonScene::MovePoints)
        BuildPointHandles();
    lineSelectionChanged();
    scene->update();
    PushPendingCommand();
}

void CartonTemplate::addCartonLine(const QLineF& line)
{
    OpenPendingCommand(tr("Add Line"));
    CartonEdgeItem* e = AddEdge(qgdata, {line}, CartonEdgeItem::PathLine, CartonEdgeItem::EdgeNone);
    e->pathPoints = {line.p1(), line.p2()};
    e->setZValue(20.0);
    e->showDebug = ui->showDebugCheckBox->isChecked();
    scene->addItem(e);
    scene->SetEdges(qgdata);
    scene->setSceneRect(scene->itemsBoundingRect());
    EnableEditingWidgets();
    scene->update();
    PushPendingCommand();
}

void CartonTemplate::on_addLineButton_clicked()
{
    if (!ui->addLineButton->isChecked())
        return;
    scene->SetMode(CartonScene::AddLineMode);
    ui->editorGraphicsView->setCursor(selectPointCursor);
}

void CartonTemplate::on_moveButton_clicked()
{
    ClearFaceItems();
    if (ui->moveButton->isChecked())
        BuildPointHandles();
    else
        SetStatusText(QString());
    scene->update();
    validGeneration = false;
}

void CartonTemplate::BuildPointHandles()
{
    SetStatusText(tr("Drag to move points. Hold down 'S' to make points snap to other points"));
    scene->ClearPoints();
    scene->SetMode(CartonScene::MovePoints);
    ui->editorGraphicsView->setCursor(selectPointCursor);
    QVector<QPointF> places;
    QVector<QVector<CartonPoint::PointData>> ends;
    auto add = [&](const QPointF& p, CartonEdgeItem* e, int k, bool start) {
        int found = -1;
        for (int i = places.size() - 1; i >= 0 && found < 0; --i) {
            if (WithinBox(places[i], p, kSameEnd))
                found = i;
        }
        CartonPoint::PointData d;
        d.edge = e;
        d.line = k;
        d.start = start;
        if (found < 0) {
            places.append(p);
            ends.append({d});
        } else {
            ends[found].append(d);
        }
    };
    for (CartonEdgeItem* e : qgdata) {
        for (int k = 0; k < e->edgeLines.size(); ++k) {
            add(e->edgeLines[k].p1(), e, k, true);
            add(e->edgeLines[k].p2(), e, k, false);
        }
    }
    QVector<CartonPoint*> handles;
    for (int i = 0; i < places.size(); ++i) {
        auto* handle = new CartonPoint(places[i], ends[i]);
        handle->setFlag(QGraphicsItem::ItemIsSelectable, true);
        handle->setZValue(30.0);
        scene->addItem(handle);
        handles.append(handle);
    }
    scene->SetPoints(handles);
}

void CartonTemplate::currenPointChanged(const QPointF& position, const QVector<CartonPoint::PointData>& shared)
{
    for (const CartonPoint::PointData& d : shared) {
        if (d.edge && qgdata.contains(d.edge))
            d.edge->SetLinePoint(position, d.line, d.start);
    }
    scene->update();
}

void CartonTemplate::on_rotateButton_clicked()
{
    ResetEditor();
    ClearFaceItems();
    const QPointF c = EdgesBounds(qgdata).center();
    QTransform t;
    t.translate(c.x(), c.y());
    t.rotate(90.0);
    t.translate(-c.x(), -c.y());
    for (CartonEdgeItem* e : qgdata) {
        QVector<QLineF> lines;
        for (const QLineF& l : e->edgeLines)
            lines.append(t.map(l));
        e->SetEdgeLines(lines);
    }
    ShowEditedEdges();
    FitView();
    viewZoom = 1.0f;
}

void CartonTemplate::on_selFrontButton_clicked()
{
    validGeneration = false;
    frontFaceIndex = -1;
    for (const CartonFace* f : faceItems) {
        if (f->isSelected()) {
            frontFaceIndex = f->faceID;
            break;
        }
    }
    if (frontFaceIndex >= 0) {
        GenerateModel();
        RefreshPreview(true);
    }
    for (CartonFace* f : faceItems)
        f->setSelected(false);
    ui->selFrontButton->setEnabled(false);
    scene->update();
}

void CartonTemplate::on_showDebugCheckBox_stateChanged(int state)
{
    for (CartonEdgeItem* e : qgdata) {
        e->showDebug = state != Qt::Unchecked;
        e->update();
    }
    if (scene)
        scene->update();
}

// Joining, breaking and splitting.

bool CartonTemplate::JoinEdges(QVector<CartonEdgeItem*> edges, QVector<int> positions)
{
    auto touchesAny = [](const QPointF& p, const CartonEdgeItem* e) {
        return WithinBox(p, e->StartPoint(), kJoinTouch) || WithinBox(p, e->EndPoint(), kJoinTouch);
    };
    for (int i = edges.size() - 1; i >= 0; --i) {
        bool loose = true;
        for (int j = 0; j < edges.size() && loose; ++j) {
            if (j != i && (touchesAny(edges[i]->StartPoint(), edges[j]) || touchesAny(edges[i]->EndPoint(), edges[j])))
                loose = false;
        }
        if (loose) {
            edges.remove(i);
            if (i < positions.size())
                positions.remove(i);
        }
    }
    if (edges.size() < 2) {
        Prompt::Warning(this, tr("Joining Error"),
                        tr("Edges could not be joined because either only one was selected or the selected lines "
                           "were not touching each other."),
                        PromptButton::Ok);
        return false;
    }
    QVector<QLineF> chain = edges.first()->edgeLines;
    QVector<bool> used(edges.size(), false);
    used[0] = true;
    int left = edges.size() - 1;
    while (left > 0) {
        bool attached = false;
        for (int i = 0; i < edges.size() && !attached; ++i) {
            if (used[i] || chain.isEmpty())
                continue;
            const CartonEdgeItem* e = edges[i];
            const QPointF start = chain.first().p1();
            const QPointF end = chain.last().p2();
            attached = true;
            if (WithinBox(e->StartPoint(), start, kJoinTouch))
                chain = ReversedChain(e->edgeLines) + chain;
            else if (WithinBox(e->EndPoint(), start, kJoinTouch))
                chain = e->edgeLines + chain;
            else if (WithinBox(e->StartPoint(), end, kJoinTouch))
                chain += e->edgeLines;
            else if (WithinBox(e->EndPoint(), end, kJoinTouch))
                chain += ReversedChain(e->edgeLines);
            else
                attached = false;
            if (attached) {
                used[i] = true;
                --left;
            }
        }
        if (!attached) {
            Prompt::Warning(this, tr("Joining Error"),
                            tr("Joining Error:\n\nSelected lines could not be joined as they do not touch each other."),
                            PromptButton::Ok);
            return false;
        }
    }
    for (int i = 0; i + 1 < chain.size(); ++i)
        chain[i + 1].setP1(chain[i].p2());
    if (chain.size() >= 2) {
        const qreal first = chain.first().angle();
        bool straight = true;
        for (const QLineF& l : chain) {
            qreal d = std::fmod(std::abs(l.angle() - first), 360.0);
            d = std::min(d, 360.0 - d);
            straight = straight && d < 0.5;
        }
        if (straight)
            chain = {QLineF(chain.first().p1(), chain.last().p2())};
    }
    const int pathType = edges.first()->pathType;
    const int edgeType = edges.first()->edgeType;
    ResetEditor();
    AddEdge(qgdata, chain, pathType, edgeType);
    std::sort(positions.begin(), positions.end(), std::greater<int>());
    for (int p : positions)
        DeleteEdge(p);
    ShowEditedEdges();
    validGeneration = false;
    return true;
}

void CartonTemplate::on_joinButton_clicked()
{
    OpenPendingCommand(tr("Join Line(s)"));
    QVector<int> positions;
    for (CartonEdgeItem* e : selectedEdges)
        positions.append(qgdata.indexOf(e));
    if (JoinEdges(selectedEdges, positions)) {
        PushPendingCommand();
    } else {
        // A join that changed nothing is no step.
        delete pendingCommand;
        pendingCommand = nullptr;
    }
}

void CartonTemplate::on_breakButton_clicked()
{
    OpenPendingCommand(tr("Break Apart Line(s)"));
    const QVector<CartonEdgeItem*> selected = selectedEdges;
    const QVector<CartonEdgeItem*> edges = qgdata;
    ResetEditor();
    for (CartonEdgeItem* e : edges) {
        if (!selected.contains(e) || e->edgeLines.size() < 2)
            continue;
        const QVector<QLineF> lines = e->edgeLines;
        e->SetEdgeLines({lines.first()});
        for (int k = 1; k < lines.size(); ++k)
            PieceOfEdge(qgdata, *e, {lines[k]});
    }
    selectedEdges.clear();
    ShowEditedEdges();
    validGeneration = false;
    PushPendingCommand();
}

void CartonTemplate::on_splitLineButton_clicked()
{
    OpenPendingCommand(tr("Split Line"));
    QVector<CartonEdgeItem*> pair;
    for (CartonEdgeItem* e : qgdata) {
        if (selectedEdges.contains(e))
            pair.append(e);
    }
    if (pair.size() != 2) {
        delete pendingCommand;
        pendingCommand = nullptr;
        return;
    }
    // Splits edge at its segment k where P lies; true when a new edge took the rest.
    auto splitAt = [this](CartonEdgeItem* edge, int k, int endClass, bool extended, const QPointF& P) {
        const QVector<QLineF> lines = edge->edgeLines;
        if (endClass == 1 && extended) {
            QVector<QLineF> keep = lines.mid(0, k);
            keep.append(QLineF(lines[k].p1(), P));
            QVector<QLineF> rest{QLineF(P, lines[k].p2())};
            rest += lines.mid(k + 1);
            edge->SetEdgeLines(keep);
            PieceOfEdge(qgdata, *edge, rest);
            return true;
        }
        if ((endClass != 0 && !extended) || ((endClass == 2 || endClass == 3) && extended)) {
            int at = -1;
            if (WithinBox(P, lines[k].p1(), kSplitAtEnd))
                at = k;
            else if (WithinBox(P, lines[k].p2(), kSplitAtEnd))
                at = k + 1;
            if (at <= 0 || at >= lines.size())
                return false;
            edge->SetEdgeLines(lines.mid(0, at));
            PieceOfEdge(qgdata, *edge, lines.mid(at));
            return true;
        }
        return false;
    };
    // A crossing found by lengthening a near miss counts inside a only at b's end segment nearest to it.
    auto nearestEnd = [](const CartonEdgeItem* b, int j, int bClass, const QPointF& P) {
        const QVector<QLineF>& lines = b->edgeLines;
        if (!SameSegment(lines[j], lines.first()) && !SameSegment(lines[j], lines.last()))
            return false;
        double best = 10000.0;
        int nearest = -1;
        for (int i = 0; i < lines.size(); ++i) {
            const QPointF end = bClass == 2 ? lines[i].p1() : lines[i].p2();
            const double d = QLineF(end, P).length();
            if (d < best) {
                best = d;
                nearest = i;
            }
        }
        return nearest == j;
    };
    bool split = false;
    for (int pass = 0; pass < 2 && !split; ++pass) {
        CartonEdgeItem* a = pair[pass];
        CartonEdgeItem* b = pair[1 - pass];
        const int aLines = a->edgeLines.size();
        for (int k = 0; k < aLines && !split; ++k) {
            SetStatusText(tr("Splitting Line ( %1 of %2 ) ").arg(pass + 1).arg(2));
            for (int j = 0; j < b->edgeLines.size() && !split; ++j) {
                int endA = 0;
                int endB = 0;
                QPointF P;
                bool extended = true;
                bool extensionTried = false;
                if (!DielineLayout::IntersectSegments(a->edgeLines[k], b->edgeLines[j], endA, endB, P, extended,
                                                      extensionTried))
                    continue;
                if (extended && extensionTried) {
                    if (endA == 1 && !nearestEnd(b, j, endB, P))
                        continue;
                    if (endB == 1 && !nearestEnd(a, k, endA, P))
                        continue;
                }
                const bool splitA = splitAt(a, k, endA, extended, P);
                const bool splitB = splitAt(b, j, endB, extended, P);
                split = splitA || splitB;
            }
        }
    }
    SetStatusText(QString());
    if (!split) {
        delete pendingCommand;
        pendingCommand = nullptr;
        Prompt::Warning(this, tr("Split Error"),
                        tr("The lines were not close enough to cause a split.\n\nTry moving the lines closer "
                           "together or editing the points so they touch."),
                        PromptButton::Ok);
        return;
    }
    ResetEditor();
    selectedEdges.clear();
    ShowEditedEdges();
    validGeneration = false;
    PushPendingCommand();
}

} // namespace ka
