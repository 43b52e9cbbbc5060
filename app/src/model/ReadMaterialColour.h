#pragma once

#include <QColor>

struct aiMaterial;

namespace ka {

/// \brief Reads a colour property of an imported 3D file's material.
///
/// Asks for count floats but never takes more than four, whatever the file's property claims.
/// Values up to 1.1 are fractions (clamped to [0, 1] and scaled to 255), a larger red, green or
/// blue means 0-255 values; an alpha above 1.1 is dropped. Four values give RGBA, three an opaque
/// colour, one an opaque grey; two, none or a failed read give white.
QColor ReadMaterialColour(const aiMaterial* material, const char* key, unsigned int semantic, unsigned int index,
                          unsigned int count);

} // namespace ka
