#pragma once

#include <QSharedPointer>
#include <QString>
#include <QVariant>

class QGraphicsView;
class QPushButton;
class QWidget;

namespace ka {

class Document;
class MatPreview;
class Material;
class Model;

/// \brief What the Fresnel lens and pattern editors share: their lit preview, the fit of their
/// editor view and the hand-over of their material to the material editor.
namespace fresnel {

/// The value of a settings key (fallback without a settings store or when the key is absent).
QVariant Setting(const char* key, const QVariant& fallback);
/// A folder kept under key, or fallback when none is.
QString SettingsFolder(const char* key, const QString& fallback);
void StoreSetting(const char* key, const QVariant& value);

/// A preview of model (not owned) as both editors show it: grey background, half the diffuse
/// light, wheel zoom and right-button panning on, with the usage tool tip.
MatPreview* NewEffectPreview(const QSharedPointer<Document>& document, Model* model, QWidget* parent);

/// Shows everything in the view's scene with 10 millimetres around it, keeping the aspect ratio.
void FitViewToItems(QGraphicsView* view);

/// Switches the export button off, saying why, when the program installed no material editor (a
/// tool or a test without the docks).
void DisableExportWithoutEditor(QPushButton* button);

/// The notice that the material editor opens next.
void ShowExportNotice(QWidget* parent);

/// Opens the material editor on material (the library folder as the place to save it into) and,
/// once it closes, has the document refresh its material library.
void HandToMaterialEditor(QWidget* parent, const QSharedPointer<Document>& document, Material material,
                          const QString& materialsFolder);

} // namespace fresnel
} // namespace ka
