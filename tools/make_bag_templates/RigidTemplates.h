#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

#include "model/Material.h"

namespace rigid {

/// A pack material of the colour that the view shades like the program's own materials.
ka::Material PackMaterial(const QString& name, const QColor& colour);

/// The library icon of a template kind: a box in the kind's colour with its initials.
QIcon KindIcon(const QString& kind, const QColor& colour);

/// Writes the rigid pack templates into folder's "Groups", "Print" and "Carton", and the library entries of
/// the kinds without a template model ("Carton Fold Up", "Sealed Shrink"); throws
/// ka::Exception when a file cannot be written.
bool WriteRigidTemplates(const QString& folder);

} // namespace rigid
