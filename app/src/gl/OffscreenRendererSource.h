#pragma once

#include <QOpenGLWidget>

class QSurfaceFormat;

namespace ka {

class TimeLineFrame;
class Viewport;

/// \brief An OpenGL view that can draw one frame on request, so the same routine serves its own
/// paint (one tile covering the view) and the tiles of an off-screen picture.
class OffscreenRendererSource : public QOpenGLWidget
{
    Q_OBJECT

public:
    OffscreenRendererSource(const QSurfaceFormat& format, QWidget* parent);

    /// Draws the frame into the bound frame buffer for the viewport's tile, offset and flags, only
    /// through the current context's state.
    virtual void DrawFrame(const Viewport& viewport, const TimeLineFrame& frame) = 0;
};

} // namespace ka
