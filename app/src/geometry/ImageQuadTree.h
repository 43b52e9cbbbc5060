#pragma once

#include <QRect>
#include <QVector>
#include <QVector2D>

#include <memory>

class QImage;

namespace ka {

class FloatImage;
class ImageSource;

/// \brief Answers quickly whether a rectangle of a mask image holds a marked pixel.
///
/// The mesh displacer builds one over its blurred height field and asks it, for every triangle,
/// whether the triangle's UV box covers relief. The image is split into quadrants only where
/// marked pixels are, down to cells of at most 36 pixels, so a large unmarked area costs one node.
/// A handle: copies share the built nodes (atomically counted); nothing changes them afterwards,
/// so queries may run from several threads. A null tree answers every query with false.
class ImageQuadTree
{
public:
    struct Node
    {
        /// Quadrants, -1 when absent: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
        int children[4] = {-1, -1, -1, -1};
        /// The pixels covered, inclusive corners.
        QRect rect;
        bool empty = true;
        bool leaf = true;
    };

    /// A null tree.
    ImageQuadTree() = default;
    /// A pixel is marked when its first channel is greater than 0.
    explicit ImageQuadTree(const FloatImage& image);
    /// A pixel is marked when its red byte is not 0; other formats are converted to 32 bits first.
    explicit ImageQuadTree(const QImage& image);

    bool IsNull() const { return !d; }

    /// Whether the UV box of the triangle (clamped to [0, 1], v upwards) covers a marked pixel. A
    /// box that collapses to a line after clamping gives false; one thinner than a pixel still
    /// tests one pixel column or row.
    bool TriangleTouchesRegion(const QVector2D& uv0, const QVector2D& uv1, const QVector2D& uv2) const;
    /// Whether rect meets a marked pixel, searched from node down.
    bool IntersectsMarked(const QRect& rect, int node) const;

    /// Every node; node 0 is the root. Empty for a null tree.
    const QVector<Node>& Nodes() const;
    float Width() const;
    float Height() const;

private:
    struct Data
    {
        QVector<Node> nodes;
        float width = 0.0f;
        float height = 0.0f;
    };

    void Build(const ImageSource& source);
    static int BuildNode(const ImageSource& source, const QRect& rect, QVector<Node>& nodes);

    std::shared_ptr<const Data> d;
};

} // namespace ka
