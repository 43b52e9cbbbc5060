#include "gl/OffscreenRendererSource.h"

#include <QSurfaceFormat>

namespace ka {

OffscreenRendererSource::OffscreenRendererSource(const QSurfaceFormat& format, QWidget* parent)
    : QOpenGLWidget(parent, Qt::WindowFlags())
{
    setFormat(format);
}

} // namespace ka
