#pragma once

// The materials the library ships, built in one place for every shipped file that carries one:
// the library's own material files and models, and the templates that hold a copy of one.

#include "model/Material.h"

#include <QVector>

namespace library {

/// Every material the library ships, in the library's order (its category is its folder).
QVector<ka::Material> ShippedMaterials();

/// The shipped material of that name; throws ka::Exception when the library has none.
ka::Material ShippedMaterial(const char* name);

} // namespace library
