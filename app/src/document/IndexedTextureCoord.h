#pragma once

#include <QVector3D>
#include <QtGlobal>

namespace ka {

/// One texture coordinate of one vertex, as the UV editor hands over moved points.
struct IndexedTextureCoord
{
    qint32 vertex = 0;
    QVector3D coordinate;
};

} // namespace ka
