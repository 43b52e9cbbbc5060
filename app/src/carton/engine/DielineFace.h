#pragma once

#include <QSet>
#include <QVector>
#include <QVector2D>

namespace ka {

/// \brief One edge of a die-line face as every carton builder receives it.
///
/// A fold or bridge between two faces is one edge: the same identifier stands in the edge list of
/// each face. Points are die-line coordinates, y growing downwards as drawn.
struct DielineEdge
{
    /// Values of `type`.
    enum Type : int { Fold = 0, Cut = 1 };

    quint32 edgeID = 0;
    /// The polyline; its first and last points are the edge's ends.
    QVector<QVector2D> points;
    /// 0 fold line, 1 cut line.
    int type = Fold;
    /// The fold angle in degrees the die-line gives this fold.
    float foldAngle = 0.0f;
    /// The kind of fold, 0 a plain one; carried unchanged into the fold records.
    int foldType = 0;
    /// A cut line that bridges two faces.
    bool isBridge = false;

    bool operator==(const DielineEdge& other) const
    {
        return edgeID == other.edgeID && points == other.points && type == other.type &&
               foldAngle == other.foldAngle && foldType == other.foldType && isBridge == other.isBridge;
    }
    bool operator!=(const DielineEdge& other) const { return !(*this == other); }
};

/// \brief One face of the flat die-line: its bounding edges and its inner faces.
///
/// Inner faces are cut-outs and flaps that fold out of this face (those carry fold edges). Copies
/// share the lists until one side changes them.
struct DielineFace
{
    /// Unique among the top-level faces; all bits set never names a face.
    quint32 faceID = 0xFFFFFFFFu;
    /// The edges bounding the face, in any order and direction.
    QVector<DielineEdge> edges;
    QVector<DielineFace> children;

    bool operator==(const DielineFace& other) const
    {
        return faceID == other.faceID && edges == other.edges && children == other.children;
    }
    bool operator!=(const DielineFace& other) const { return !(*this == other); }
};

using DielineFaceList = QVector<DielineFace>;
/// Sets of edge identifiers that fold together; only the first set holding an edge counts.
using LinkedFoldGroups = QVector<QSet<int>>;

} // namespace ka
