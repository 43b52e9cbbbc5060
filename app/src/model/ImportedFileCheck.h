#pragma once

#include <QString>

namespace ka {

/// \brief What the 3D import hands the import library: only the kinds of file the program offers
/// for import, and STL files only when they are whole.
///
/// The library reads every format it knows by the file's suffix, including some whose readers
/// allocate what a header claims (a PLY file of 10^9 vertices) or unpack whole archives in memory
/// (zipped Collada), and its STL reader runs past its buffers on damaged text files.
namespace ImportedFileCheck {

/// Whether files of the suffix of path are imported through the library (Collada, Modo, 3DS, ASE,
/// Wavefront OBJ, LightWave, Milkshape and STL; zipped Collada only after it was unpacked).
bool KindImported(const QString& path);

/// Whether the STL file at path is whole: a binary file exactly as long as its face count says,
/// or a text file of facets of three vertices each, every number finite.
bool StlWhole(const QString& path);

} // namespace ImportedFileCheck

} // namespace ka
