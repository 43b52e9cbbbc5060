#pragma once

#include <QMatrix4x4>
#include <QPoint>
#include <QRect>

namespace ka {

/// \brief The area of one pass: the whole picture, the tile drawn now and where it lies, so the
/// same drawing code serves the screen (one tile) and tiled off-screen pictures.
class Viewport
{
public:
    /// Render flag bits read by the drawing code.
    enum Flags
    {
        CallerOption = 0x1,
        KeepAlpha = 0x2,
        NoPicture = 0x4,
        Wireframe = 0x8,
        DrawNormals = 0x10,
        NoSelectionHighlight = 0x20,
        HiddenMeshes = 0x40,
        DebugPictures = 0x80,
        HighResolutionReflection = 0x100,
        SortedTransparency = 0x200,
        FrameRateLine = 0x400,
        /// The floor grid, a view aid: set by the view for the screen only.
        FloorGrid = 0x800,
    };

    Viewport() = default;
    Viewport(const QRect& full, const QRect& tile, const QPoint& offset, int flags);

    const QRect& FullRect() const { return m_full; }
    QRect TileRect() const { return m_tile; }
    /// Where the tile's first pixel lies in the full area, from the left and from the bottom.
    const QPoint& TileOffset() const { return m_offset; }
    int GetFlags() const { return m_flags; }
    void SetFlags(int flags) { m_flags = flags; }
    /// The full area and the tile both become r; the offset is kept.
    void SetRect(const QRect& r);

private:
    QRect m_full{0, 0, 0, 0};
    QRect m_tile{0, 0, 0, 0};
    QPoint m_offset;
    int m_flags = 0;
};

/// The part of a symmetric perspective frustum (vertical field of view in degrees) that the tile covers.
QMatrix4x4 PerspectiveMatrix(float fovY, float nearPlane, float farPlane, const Viewport& vp);
/// A pixel-space orthographic projection of the tile, y down, clamped to the full area.
QMatrix4x4 TileOrthoMatrix(const Viewport& vp);
QMatrix4x4 OrthoMatrix(float left, float right, float bottom, float top, float nearPlane, float farPlane);

} // namespace ka
