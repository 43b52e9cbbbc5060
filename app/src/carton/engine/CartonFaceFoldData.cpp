/*
 * Turns one die-line face into flat triangles of the shared carton mesh and into the fold, bridge
 * and face records that refer to them. The face is outlined, triangulated and cleaned with local
 * vertex numbers first; its edges are then matched against those vertices, and the mesh's earlier
 * vertex count is added to the matched numbers. Results are gathered in locals until the last
 * check that can fail has passed, so a false result leaves the mesh and the three lists as they
 * were.
 */
#include "carton/engine/CartonCreate.h"

#include "carton/records/PBridgeData.h"
#include "carton/records/PFaceData.h"
#include "carton/records/PFoldData.h"
#include "model/Mesh.h"

#include <algorithm>

namespace ka {

namespace {

/// The outline points of an edge, from every walk start the edge's identifier has; positions past
/// the end read the first point when wrap is set, and stop the gathering otherwise.
QVector<QVector2D> GatherEdgePoints(const DielineEdge& edge, const QVector<QVector2D>& outline,
                                    const EdgeStartList& starts, bool wrap)
{
    // An identifier with two starts gives both stretches one after the other. Without wrap a
    // position off the outline adds no point, so an edge with a single start then yields fewer
    // points than it has.
    QVector<QVector2D> points;
    for (const EdgeStart& start : starts) {
        if (start.first != edge.edgeID)
            continue;
        for (int i = 0; i < edge.points.size(); ++i) {
            const int position = start.second + i;
            if (position >= 0 && position < outline.size())
                points.append(outline.at(position));
            else if (wrap && !outline.isEmpty())
                points.append(outline.first());
        }
    }
    return points;
}

// Works on its own copy, so the caller's local numbers stay usable: {2, 3} with base 40 returns
// {42, 43}.
QVector<int> WithBase(QVector<int> indexes, int base)
{
    for (int& index : indexes)
        index += base;
    return indexes;
}

/// The face's vertices as the carton mesh holds them: flat, facing +z, texture coordinates zero.
void AppendFlatVertices(Mesh& mesh, const QVector<QVector2D>& vertices)
{
    // The first face sets up channel 0, which the textureCoords[0] access below needs.
    if (mesh.textureCoords.isEmpty())
        mesh.textureCoords.append(QVector<QVector3D>());
    if (mesh.numUVComponents.isEmpty())
        mesh.numUVComponents = {2, 0};
    for (const QVector2D& v : vertices) {
        mesh.vertices.append(QVector3D(v, 0.0f));
        mesh.normals.append(QVector3D(0, 0, 1));
        mesh.tangents.append(QVector3D(1, 0, 0));
        mesh.bitangents.append(QVector3D(0, 1, 0));
        mesh.textureCoords[0].append(QVector3D());
    }
}

/// What matching an edge against the face's vertices gives: the local fold list always, and a
/// record when every point of the edge was found once.
struct MatchedFold
{
    QVector<int> local;
    bool whole = false;
};

MatchedFold MatchEdge(const DielineEdge& edge, const QVector<QVector2D>& outline, const EdgeStartList& starts,
                      bool wrap, const QVector<QVector2D>& vertices)
{
    MatchedFold match;
    match.local = MatchPointsToVertices(GatherEdgePoints(edge, outline, starts, wrap), vertices);
    match.whole = match.local.size() == edge.points.size();
    return match;
}

} // namespace

bool BuildFaceFoldData(const DielineFace& face, Mesh& mesh, QVector<PFoldData>& folds, QVector<PFaceData>& faces,
                       QVector<PBridgeData>& bridges)
{
    PFaceData record;
    // Three or more points make a curve fold, fewer a flat one. Folds inside holes count too, so
    // one curved fold in a hole is enough to send the whole face through SplitCurvedFoldFace and
    // to skip the inner folds further down.
    const auto countFolds = [&record](const QVector<DielineEdge>& edges) {
        for (const DielineEdge& edge : edges) {
            if (edge.type != DielineEdge::Fold)
                continue;
            if (edge.points.size() >= 3)
                ++record.numCurveFolds;
            else
                ++record.numFlatFolds;
        }
    };
    countFolds(face.edges);
    for (const DielineFace& inner : face.children)
        countFolds(inner.edges);

    QVector<QVector2D> outline;
    EdgeStartList starts;
    if (!BuildFaceOutline(face, OutlineCounterClockwise, outline, &starts))
        return false;
    // Repeating the first point lets the last edge be read without wrapping: on a square whose
    // last edge starts at 3, its two points sit at 3 and 4, and 4 is this copy.
    outline.append(outline.first());
    PolygonList polygons{outline};

    bool singleCurvedFold = false;
    int faceFoldType = 0;
    if (record.numCurveFolds > 0)
        SplitCurvedFoldFace(face, polygons, starts, singleCurvedFold, faceFoldType);

    PolygonList holes, cutOuts;
    for (const DielineFace& inner : face.children) {
        QVector<QVector2D> hole;
        if (!BuildFaceOutline(inner, OutlineClockwise, hole))
            return false;
        cutOuts.append(ReversedOutline(hole));
        holes.append(hole);
    }

    // Read before anything is appended; the face's vertices must go in first below, so that local
    // number v becomes base + v.
    const int base = mesh.vertices.size();
    QVector<QVector2D> vertices;
    QVector<uint> triangles;
    PolygonList rawPieces;
    TriangulateFacePolygons(polygons, holes, vertices, triangles, rawPieces);
    CleanFaceTriangles(vertices, triangles);
    // Without a triangle every fold and bridge would name a vertex of another face.
    if (triangles.isEmpty())
        return false;

    const auto rotationSet = [&vertices](const QVector<int>& matched) {
        QVector<int> others;
        for (int v = 0; v < vertices.size(); ++v) {
            if (!matched.contains(v))
                others.append(v);
        }
        return others;
    };
    QVector<PFoldData> newFolds;
    QVector<QVector<int>> localFoldLists;
    // A partly matched edge still goes into localFoldLists and faceFoldIndexes, but gets no
    // PFoldData.
    const auto addFold = [&](const DielineEdge& edge, const MatchedFold& match) {
        localFoldLists.append(match.local);
        record.faceFoldIndexes.insert(int(edge.edgeID), WithBase(match.local, base));
        if (!match.whole || match.local.isEmpty())
            return;
        const QVector2D p0 = vertices.at(match.local.first()), p1 = vertices.at(match.local.last());
        // The last two arguments are the middle of the fold and its unit direction: ends (0, 0)
        // and (10, 0) give (5, 0, 0) and (1, 0, 0).
        PFoldData fold(WithBase(match.local, base), WithBase(rotationSet(match.local), base), qint32(edge.edgeID),
                       qint32(face.faceID), QVector3D(p0 + (p1 - p0) * 0.5f, 0.0f),
                       QVector3D(p1 - p0, 0.0f).normalized());
        fold.isSingleCurveFoldFace = singleCurvedFold;
        fold.isCurveFold = match.local.size() > 2;
        fold.foldType = edge.foldType;
        // The place this fold will have in folds once newFolds is added at the end: with 7 there
        // and 2 waiting it is 9. It has to be taken before the append below.
        record.connectedFolds.append(folds.size() + newFolds.size());
        newFolds.append(fold);
    };

    QVector<PBridgeData> newBridges;
    for (const DielineEdge& edge : face.edges) {
        if (edge.type == DielineEdge::Fold) {
            addFold(edge, MatchEdge(edge, outline, starts, false, vertices));
        } else if (edge.type == DielineEdge::Cut && edge.isBridge) {
            const MatchedFold match = MatchEdge(edge, outline, starts, false, vertices);
            if (!match.whole)
                continue;
            PBridgeData bridge;
            bridge.edgeIndexes0 = WithBase(match.local, base);
            bridge.edgeID = edge.edgeID;
            bridge.faceID0 = face.faceID;
            newBridges.append(bridge);
        }
    }
    if (record.numCurveFolds == 0) {
        for (const DielineFace& inner : face.children) {
            QVector<QVector2D> innerOutline;
            EdgeStartList innerStarts;
            if (!BuildFaceOutline(inner, OutlineCounterClockwise, innerOutline, &innerStarts))
                continue;
            for (const DielineEdge& edge : inner.edges) {
                // The hole's outline is not closed with a repeated point, hence wrap is on. The
                // fold is recorded under the outer face's identifier.
                if (edge.type == DielineEdge::Fold && edge.points.size() < 3)
                    addFold(edge, MatchEdge(edge, innerOutline, innerStarts, true, vertices));
            }
        }
    }
    record.edgeVertIndexes = ChainVertexIndexes(FreeEdgeChains(triangles, localFoldLists), base);

    AppendFlatVertices(mesh, vertices);
    for (int t = 0; t + 2 < triangles.size(); t += 3)
        mesh.faces.AddTriangle(uint(base) + triangles.at(t), uint(base) + triangles.at(t + 1),
                               uint(base) + triangles.at(t + 2));
    if (!cutOuts.isEmpty()) {
        QVector<QVector2D> fillVertices, welded;
        QVector<uint> fillIndices, weldedIndices;
        TessellateOutlines(cutOuts, {}, fillVertices, fillIndices);
        WeldAppend(fillVertices, fillIndices, welded, weldedIndices);
        // Taken after the face's own vertices are in, so the fill's numbers start behind them.
        const uint base2 = uint(mesh.vertices.size());
        AppendFlatVertices(mesh, welded);
        // The fill shows the board's back through the hole: wound the other way.
        for (int t = 0; t + 2 < weldedIndices.size(); t += 3)
            mesh.faces.AddTriangle(base2 + weldedIndices.at(t + 2), base2 + weldedIndices.at(t + 1),
                                   base2 + weldedIndices.at(t));
    }

    record.faceID = face.faceID;
    record.faceFoldType = faceFoldType;
    record.triIndices = triangles;
    record.baseFaceFoldIndexes = record.faceFoldIndexes;
    // Covers the fill as well: base 40 with 6 face and 4 fill vertices gives 40 to 49, while
    // triIndices holds the face's triangles alone, in local numbers.
    for (int v = base; v < mesh.vertices.size(); ++v)
        record.faceIndexes.append(v);
    folds += newFolds;
    bridges += newBridges;
    faces.append(record);
    return true;
}

} // namespace ka
