#pragma once

#include <QByteArray>

struct aiScene;

namespace ka {

/// \brief The assimp scene of a 3D file read as ka::Model's file constructor reads it: the
/// program's post-processing steps and properties (reduced steps when minimal) and its own file
/// access. Null when the library cannot read the file; release it with aiReleaseImport.
const aiScene* ImportAssimpScene(const QByteArray& path, bool minimal);

} // namespace ka
