#pragma once

#include "model/Model.h"

#include <QColor>
#include <QVector3D>

namespace ka::testing {

/// A box of 12 triangles with face normals, one mesh on the root node, with a plain material
/// (shininess 0.3).
ka::Model BoxModel(const QVector3D& size, const QVector3D& centre, const QColor& diffuse, const QColor& specular);

} // namespace ka::testing
