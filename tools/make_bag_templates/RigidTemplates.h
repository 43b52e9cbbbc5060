#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

#include "model/Material.h"
#include "model/Model.h"

namespace rigid {

/// The library entry of a kind whose dialog builds its pack from the user's input alone (the
/// carton from its die-line, the sealed shrink from the selected packs): metadata only, no
/// meshes, so the template dock lists the kind and opens it. Saved as folder/kind.tpm.
void SaveLibraryEntry(const QString& folder, const QString& kind, const QString& category, const QColor& colour);

/// Saves a template model file (SaveSingleObject), its all-triangle meshes marked as such.
void SaveTemplateModel(const QString& path, ka::Model model);

/// A pack material of the colour that the view shades like the program's own materials (every
/// template model's material is one).
ka::Material PackMaterial(const QString& name, const QColor& colour, bool twoSided = false);

/// The library icon of a template kind: a box in the kind's colour with its initials.
QIcon KindIcon(const QString& kind, const QColor& colour);

/// Writes the rigid pack templates into folder's "Groups", "Print" and "Carton", with the library entry
/// of "Carton Fold Up"; throws
/// ka::Exception when a file cannot be written.
bool WriteRigidTemplates(const QString& folder);

} // namespace rigid
