#pragma once

#include <QColor>
#include <QLineF>
#include <QRectF>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <initializer_list>

class QDialog;
class QGraphicsRectItem;
class QGraphicsScene;
class QGraphicsView;
class QDoubleSpinBox;
class QWidget;

namespace ka {

class Document;
class MatPreview;
class Material;
class Model;

/// \brief What the rigid pack dialogs (tray, magazine, media case, pallet, shelves, shippers,
/// wrapper) share: their window, their die-line drawing and their hand-over to the project.
namespace rigidpack {

/// The "Base Artwork" label a pack is added with (millimetres).
struct BaseLabel
{
    float width = 0.0f, height = 0.0f;
    float templateWidth = 0.0f, templateHeight = 0.0f, templateDepth = 0.0f;
    QVector<float> horizGuides, vertGuides;
};

/// Clears the scene to the die-line's grey ground and draws the outline (z 0, disabled).
QGraphicsRectItem* StartDieline(QGraphicsScene* scene, const QRectF& outline);
/// A die-line line (disabled, at z).
void AddDielineLine(QGraphicsScene* scene, const QLineF& line, qreal z, const QColor& colour = Qt::black);
/// The scene's rectangle becomes its items' bounds and the view shows it whole.
void FitDieline(QGraphicsView* view, QGraphicsScene* scene);

/// Names node 1 nodeName and gives it a new child "ShelfBaseZ14G" at z = half the model's depth
/// under the document's current frame minus inset. The model must have a node 1.
void AddShelfBase(Model& model, Document& document, float inset, const QString& nodeName = QStringLiteral("ShelfBase"));

/// On the application undo stack, as the one macro `macro`: the model, then (when label is given)
/// its "Base Artwork" label on the nodes of labelNodes. With select, the new model is selected.
void AddToProject(const QSharedPointer<Document>& document, const Model& model, const QString& macro,
                  const BaseLabel* label, const QVector<int>& labelNodes, bool select);

/// The preview's resting view: three quarters from the front right, from above.
void TurnPreview(MatPreview* preview);
/// Refreshes the preview (keeping its view when keepView) and frames the model anew.
void Reframe(MatPreview* preview, bool keepView = false);
/// Hides the form's widgets a kind does not use.
void HideAll(std::initializer_list<QWidget*> widgets);
/// Shows lengths with 3 decimals when the user works in inches.
void ApplyUnitDecimals(const QVector<QDoubleSpinBox*>& boxes);

/// The edited model material takes the layout's channel 2 and becomes material 0 of model.
void HandOverMaterial(Model& model, Material* modelMaterial, const Material* layoutMaterial);

/// The whole part of a length, as the label sizes are given.
inline float Whole(float value)
{
    return float(int(value));
}

} // namespace rigidpack
} // namespace ka
