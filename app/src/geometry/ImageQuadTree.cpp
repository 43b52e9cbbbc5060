#include "geometry/ImageQuadTree.h"

#include "lighting/image/FloatImage.h"
#include "lighting/image/ImageSource.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace ka {

ImageQuadTree::ImageQuadTree(const FloatImage& image)
{
    Build(ImageSource_Image(image));
}

ImageQuadTree::ImageQuadTree(const QImage& image)
{
    const bool wide = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32 ||
                      image.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage converted = wide || image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32);
    Build(ImageSource_QImage(converted));
}

void ImageQuadTree::Build(const ImageSource& source)
{
    auto data = std::make_shared<Data>();
    data->width = float(source.Width());
    data->height = float(source.Height());
    BuildNode(source, QRect(QPoint(0, 0), QPoint(source.Width() - 1, source.Height() - 1)), data->nodes);
    d = std::move(data);
}

int ImageQuadTree::BuildNode(const ImageSource& source, const QRect& rect, QVector<Node>& nodes)
{
    const int index = nodes.size();
    nodes.append(Node());
    nodes[index].rect = rect;
    if (!source.AnySet(rect))
        return index;
    nodes[index].empty = false;
    const int x1 = rect.left(), y1 = rect.top();
    const int w = rect.right() + 1 - x1;
    const int h = rect.bottom() + 1 - y1;
    if (qint64(w) * h >= 37) {
        const int fw = w / 2, cw = w - fw;
        const int fh = h / 2, ch = h - fh;
        const QRect quadrants[4] = {
            QRect(QPoint(x1, y1), QPoint(x1 + fw - 1, y1 + fh - 1)),
            QRect(QPoint(x1 + fw, y1), QPoint(x1 + fw + cw - 1, y1 + fh - 1)),
            QRect(QPoint(x1, y1 + fh), QPoint(x1 + fw - 1, y1 + fh + ch - 1)),
            QRect(QPoint(x1 + fw, y1 + fh), QPoint(x1 + fw + cw - 1, y1 + fh + ch - 1)),
        };
        for (int q = 0; q < 4; ++q) {
            const int child = BuildNode(source, quadrants[q], nodes);
            nodes[index].children[q] = child;
        }
    }
    const Node& n = nodes[index];
    nodes[index].leaf = n.children[0] == -1 && n.children[1] == -1 && n.children[2] == -1 && n.children[3] == -1;
    return index;
}

bool ImageQuadTree::IntersectsMarked(const QRect& rect, int node) const
{
    if (!d)
        return false;
    while (node >= 0 && node < d->nodes.size()) {
        const Node& n = d->nodes[node];
        if (!n.rect.intersects(rect))
            return false;
        if (n.leaf)
            return !n.empty;
        for (int q = 0; q < 3; ++q)
            if (IntersectsMarked(rect, n.children[q]))
                return true;
        node = n.children[3];
    }
    return false;
}

bool ImageQuadTree::TriangleTouchesRegion(const QVector2D& uv0, const QVector2D& uv1, const QVector2D& uv2) const
{
    if (!d)
        return false;
    const auto range = [](float a, float b, float c, float& lo, float& hi) {
        lo = std::min({99999.0f, a, b, c});
        hi = std::max({-99999.0f, a, b, c});
        lo = std::clamp(lo, 0.0f, 1.0f);
        hi = std::clamp(hi, 0.0f, 1.0f);
        return lo != hi;
    };
    float umin, umax, vmin, vmax;
    if (!range(uv0.x(), uv1.x(), uv2.x(), umin, umax) || !range(uv0.y(), uv1.y(), uv2.y(), vmin, vmax))
        return false;
    const float width = d->width, height = d->height;
    const int x = int(umin * width);
    const int y = int(height - vmax * height);
    const int w = std::max(1, int((umax - umin) * width));
    const int h = std::max(1, int((vmax - vmin) * height));
    return IntersectsMarked(QRect(QPoint(x, y), QPoint(x + w - 1, y + h - 1)), 0);
}

const QVector<ImageQuadTree::Node>& ImageQuadTree::Nodes() const
{
    static const QVector<Node> none;
    return d ? d->nodes : none;
}

float ImageQuadTree::Width() const
{
    return d ? d->width : 0.0f;
}

float ImageQuadTree::Height() const
{
    return d ? d->height : 0.0f;
}

} // namespace ka
