#include "carton/engine/CartonCreate.h"

#include "carton/engine/CartonCommon.h"
#include "model/PhysicalFoldData.h"

#include <algorithm>
#include <functional>

namespace ka {

namespace {

/// Tree positions of the folds matching the test, in tree order.
QVector<int> TreePositions(const QVector<PFoldData>& tree, const std::function<bool(const PFoldData&)>& test)
{
    QVector<int> positions;
    for (int i = 0; i < tree.size(); ++i) {
        if (test(tree.at(i)))
            positions.append(i);
    }
    return positions;
}

void AppendOnce(QVector<int>& list, int value)
{
    if (!list.contains(value))
        list.append(value);
}

/// The first face record with the identifier, -1 when none has it.
int FaceRecordIndex(const QVector<PFaceData>& faces, quint32 faceID)
{
    for (int i = 0; i < faces.size(); ++i) {
        if (faces.at(i).faceID == faceID)
            return i;
    }
    return -1;
}

} // namespace

void VisitFoldTreeFace(PhysicalFoldData& data, QVector<PFoldData>& folds, const DielineFaceList& dielineFaces,
                       int faceIndex, QVector<int>& visitedFaceIDs, QVector<int>& visitedEdgeIDs)
{
    if (faceIndex < 0 || faceIndex >= dielineFaces.size())
        return;
    const DielineFace& face = dielineFaces.at(faceIndex);
    const int faceID = int(face.faceID);
    if (visitedFaceIDs.contains(faceID))
        return;
    visitedFaceIDs.append(faceID);

    QVector<int> edges;
    const auto collect = [&edges](const QVector<DielineEdge>& list) {
        for (const DielineEdge& edge : list) {
            if (edge.type == DielineEdge::Fold)
                edges.append(int(edge.edgeID));
        }
    };
    collect(face.edges);
    for (const DielineFace& inner : face.children)
        collect(inner.edges);

    QVector<int> next;
    for (int e : edges) {
        if (visitedEdgeIDs.contains(e))
            continue;
        for (int j = 0; j < folds.size(); ++j) {
            if (folds.at(j).faceID != faceID || folds.at(j).edgeID != e)
                continue;
            for (int k = 0; k < folds.size(); ++k) {
                if (k == j || folds.at(k).faceID == folds.at(j).faceID || folds.at(k).edgeID != e)
                    continue;
                folds[j].children.append(k);
                AppendOnce(next, folds.at(k).faceID);
            }
            data.folds.append(folds.at(j));
            visitedEdgeIDs.append(e);
        }
    }
    for (int g : next)
        VisitFoldTreeFace(data, folds, dielineFaces, FindDielineFaceIndex(dielineFaces, quint32(g)), visitedFaceIDs,
                          visitedEdgeIDs);
}

bool BuildFoldTree(const DielineFaceList& dielineFaces, PhysicalFoldData& data, QVector<PFoldData>& folds,
                   const QVector<PFaceData>& faces, const QVector<PBridgeData>& bridges, int frontFaceIndex)
{
    data.frontFaceIndex = frontFaceIndex;
    data.faces = faces;
    QVector<int> visitedFaceIDs, visitedEdgeIDs;
    // An empty die-line (or a front face outside it) walks nothing.
    VisitFoldTreeFace(data, folds, dielineFaces, frontFaceIndex, visitedFaceIDs, visitedEdgeIDs);
    QVector<PFoldData>& tree = data.folds;
    const auto inputFold = [&folds](int c) -> const PFoldData* {
        return c >= 0 && c < folds.size() ? &folds.at(c) : nullptr;
    };

    // Children name tree positions only: the other side's record when the tree holds it (the
    // walk normally keeps one side), else the folds the face across carries; an input position
    // would point at an unrelated tree fold once stored.
    for (PFoldData& fold : tree) {
        QVector<int> children;
        for (int c : fold.children) {
            const PFoldData* child = inputFold(c);
            if (!child)
                continue;
            QVector<int> same = TreePositions(tree, [child](const PFoldData& f) {
                return f.edgeID == child->edgeID && f.faceID == child->faceID;
            });
            if (!same.isEmpty()) {
                AppendOnce(children, same.first());
                continue;
            }
            for (int p : TreePositions(tree, [child](const PFoldData& f) { return f.faceID == child->faceID; }))
                AppendOnce(children, p);
        }
        fold.children = children;
    }

    // Repeated records (same edge, face and fold vertices): the first stays, and the positions
    // stored so far follow the erase.
    QVector<int> keptFor(tree.size());
    QVector<bool> removed(tree.size(), false);
    for (int i = 0; i < tree.size(); ++i) {
        keptFor[i] = i;
        if (removed.at(i))
            continue;
        for (int j = i + 1; j < tree.size(); ++j) {
            if (!removed.at(j) && tree.at(j).edgeID == tree.at(i).edgeID && tree.at(j).faceID == tree.at(i).faceID &&
                tree.at(j).foldIndexes == tree.at(i).foldIndexes) {
                removed[j] = true;
                keptFor[j] = i;
            }
        }
    }
    QVector<int> newPosition(tree.size());
    QVector<PFoldData> kept;
    for (int i = 0; i < tree.size(); ++i) {
        if (!removed.at(i)) {
            newPosition[i] = kept.size();
            kept.append(tree.at(i));
        }
    }
    for (PFoldData& fold : kept) {
        QVector<int> children;
        for (int c : fold.children)
            AppendOnce(children, newPosition.at(keptFor.at(c)));
        fold.children = children;
    }
    tree = kept;

    for (PFaceData& face : data.faces) {
        QVector<int> connected;
        for (int c : face.connectedFolds) {
            const PFoldData* input = inputFold(c);
            if (!input)
                continue;
            for (int p : TreePositions(tree, [input](const PFoldData& f) { return f.edgeID == input->edgeID; }))
                AppendOnce(connected, p);
        }
        face.connectedFolds = connected;
    }

    QVector<bool> used(bridges.size(), false);
    for (int i = 0; i < bridges.size(); ++i) {
        if (used.at(i))
            continue;
        used[i] = true;
        for (int j = 0; j < bridges.size(); ++j) {
            if (used.at(j) || bridges.at(j).edgeID != bridges.at(i).edgeID)
                continue;
            PBridgeData whole;
            whole.edgeIndexes0 = bridges.at(i).edgeIndexes0;
            whole.edgeIndexes1 = bridges.at(j).edgeIndexes0;
            whole.faceIndex0 = FaceRecordIndex(data.faces, bridges.at(i).faceID0);
            whole.faceIndex1 = FaceRecordIndex(data.faces, bridges.at(j).faceID0);
            whole.edgeID = bridges.at(i).edgeID;
            whole.faceID0 = bridges.at(i).faceID0;
            whole.faceID1 = bridges.at(j).faceID0;
            data.bridges.append(whole);
            used[j] = true;
        }
    }
    return true;
}

} // namespace ka
