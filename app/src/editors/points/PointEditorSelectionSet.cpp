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

} // namespace ka
