#include "gl/Viewport.h"

#include <algorithm>
#include <cmath>

namespace ka {

Viewport::Viewport(const QRect& full, const QRect& tile, const QPoint& offset, int flags)
    : m_full(full), m_tile(tile), m_offset(offset), m_flags(flags)
{
}

void Viewport::SetRect(const QRect& r)
{
    m_full = r;
    m_tile = r;
}

QMatrix4x4 PerspectiveMatrix(float fovY, float nearPlane, float farPlane, const Viewport& vp)
{
    const double w = vp.FullRect().width();
    const double h = vp.FullRect().height();
    QMatrix4x4 m;
    if (w <= 0.0 || h <= 0.0)
        return m;
    const double top = std::tan(double(fovY) * 3.14159265 / 360.0) * double(nearPlane);
    const double right = (w / h) * top;
    const double tileLeft = vp.TileOffset().x() * 2.0 * right / w - right;
    const double tileRight = vp.TileRect().width() * 2.0 * right / w + tileLeft;
    const double tileBottom = vp.TileOffset().y() * 2.0 * top / h - top;
    const double tileTop = vp.TileRect().height() * 2.0 * top / h + tileBottom;
    m.frustum(float(tileLeft), float(tileRight), float(tileBottom), float(tileTop), nearPlane, farPlane);
    return m;
}

QMatrix4x4 TileOrthoMatrix(const Viewport& vp)
{
    const int w = vp.FullRect().width();
    const int h = vp.FullRect().height();
    const int left = std::min(vp.TileOffset().x(), w);
    const int right = std::min(left + vp.TileRect().width(), w);
    const int top = std::min(vp.TileOffset().y(), h);
    const int bottom = std::min(top + vp.TileRect().height(), h);
    QMatrix4x4 m;
    m.ortho(float(left), float(right), float(bottom), float(top), -1.0f, 1.0f);
    return m;
}

QMatrix4x4 OrthoMatrix(float left, float right, float bottom, float top, float nearPlane, float farPlane)
{
    QMatrix4x4 m;
    m.ortho(left, right, bottom, top, nearPlane, farPlane);
    return m;
}

} // namespace ka
