#pragma once

#include <QByteArray>
#include <QString>

#include <string>

namespace ka {

/// \brief Checks the text of a DXF file and passes on only what the die-line import reads.
///
/// The DXF reader library trusts the counts and values it is given (a vertex count allocates,
/// a bulge before the first vertex writes before its buffer, an over-long line stalls it), so the
/// file is checked here first, group by group, and rewritten into the part the importer uses: the
/// $INSUNITS header variable, the names, flags and colours of the layer table, and the block
/// definitions and drawing entities of the kinds it reads.
/// Their list counts are recomputed from the groups actually present, values are trimmed to the
/// reader's line length, and the numbers of those entities must be numbers. Throws ka::Exception
/// (naming fileName) for data that is not DXF text, a file that ends before its EOF group, and a
/// group whose code or number cannot be read, and, as soon as the splitting reaches them, more
/// entities than DxfImporter::kMaxEntities or more polyline and spline points than the importer's
/// limits (one entity's, one spline's and the drawing's).
std::string FilterDxfText(const QByteArray& data, const QString& fileName);

} // namespace ka
