#include "editors/points/PointEditorSelectionSet.h"

namespace ka {
namespace {

int Renumbered(const QVector<int>& table, int vertex)
{
    return vertex >= 0 && vertex < table.size() ? table[vertex] : -1;
}

} // namespace

void PointEditorSelectionSet::Remap(const QVector<int>& vertexTable)
{
    const bool weighted = weights.size() == points.size();
    QVector<int> keptPoints;
    QVector<float> keptWeights;
    for (int i = 0; i < points.size(); ++i) {
        const int v = Renumbered(vertexTable, points[i]);
        if (v < 0)
            continue;
        keptPoints.append(v);
        if (weighted)
            keptWeights.append(weights[i]);
    }
    QVector<int> keptFaces;
    for (int k = 0; k + 2 < faces.size(); k += 3) {
        const int a = Renumbered(vertexTable, faces[k]);
        const int b = Renumbered(vertexTable, faces[k + 1]);
        const int c = Renumbered(vertexTable, faces[k + 2]);
        if (a >= 0 && b >= 0 && c >= 0)
            keptFaces << a << b << c;
    }
    QVector<int> keptSeeds;
    for (int s : qAsConst(seeds)) {
        const int v = Renumbered(vertexTable, s);
        if (v >= 0)
            keptSeeds.append(v);
    }
    points = keptPoints;
    faces = keptFaces;
    seeds = keptSeeds;
    if (weighted)
        weights = keptWeights;
}

void PointEditorSelectionSet::Resolve(const QVector<QVector3D>& vertices, QVector<int>& seedList,
                                      QVector<QVector3D>& seedPositions, QVector<int>& faceList) const
{
    const int vertexCount = vertices.size();
    QVector<int> shown;
    QVector<QVector3D> positions;
    faceList.clear();
    if (faces.size() < 3) {
        for (int p : points)
            if (p >= 0 && p < vertexCount) {
                shown.append(p);
                positions.append(vertices[p]);
            }
    } else {
        for (int k = 0; k + 2 < faces.size(); k += 3) {
            bool inside = true;
            for (int c = 0; c < 3; ++c)
                inside = inside && faces[k + c] >= 0 && faces[k + c] < vertexCount;
            if (!inside)
                continue;
            for (int c = 0; c < 3; ++c) {
                shown.append(faces[k + c]);
                positions.append(vertices[faces[k + c]]);
                faceList.append(faces[k + c]);
            }
        }
    }
    seedList = shown;
    seedPositions = positions;
    if (seeds.size() < points.size()) {
        seedList.clear();
        seedPositions.clear();
        for (int p : seeds)
            if (p >= 0 && p < vertexCount) {
                seedList.append(p);
                seedPositions.append(vertices[p]);
            }
    }
}

} // namespace ka
