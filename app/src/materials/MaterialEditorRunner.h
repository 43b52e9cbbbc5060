#pragma once

#include <QSharedPointer>
#include <QString>

#include <functional>

class QWidget;

namespace ka {

class Document;
class Material;

/// \brief How code below the docks library (the special-effect designers) opens the material
/// editor, which lives above it: the program installs a runner at start-up.
///
/// The runner edits a library material modally (Save locked, only Save As writes into the library
/// folder) and returns the dialog's result.
using MaterialEditorRunner =
    std::function<int(const QSharedPointer<Document>& document, Material* material, const QString& libraryFolder,
                      QWidget* parent)>;

/// Installs the runner (an empty one removes it); returns the one it replaces.
MaterialEditorRunner SetMaterialEditorRunner(MaterialEditorRunner runner);
bool HasMaterialEditor();
/// The runner's result; QDialog::Rejected (0) when none is installed.
int RunMaterialEditor(const QSharedPointer<Document>& document, Material* material, const QString& libraryFolder,
                      QWidget* parent);

} // namespace ka
