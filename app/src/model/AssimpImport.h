#pragma once

#include <QByteArray>

struct aiScene;

namespace ka {

/// \brief The assimp scene of a 3D file read as ka::Model's file constructor reads it: the
/// program's post-processing steps and properties (reduced steps when minimal) and its own file
/// access. Null when the library cannot read the file; release it with aiReleaseImport.
/// The file's faces are counted before any post-processing: a file of more faces or face
/// corners than below, or with one face of more corners, throws ka::Exception.
const aiScene* ImportAssimpScene(const QByteArray& path, bool minimal);

/// Bounds of a 3D file as it is read, before triangulation: the faces, the corners of all faces,
/// the corners of one face, and the work of cutting polygons into triangles (the squares of the
/// corner counts of faces of more than four corners, added up: about a second).
constexpr unsigned int kMaxImportFaces = 10000000;
constexpr unsigned long long kMaxImportCorners = 40000000;
constexpr unsigned int kMaxImportFaceCorners = 10000;
constexpr unsigned long long kMaxImportPolygonWork = 200000000;

} // namespace ka
