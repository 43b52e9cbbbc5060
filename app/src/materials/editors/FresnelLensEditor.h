#pragma once

#include "lighting/image/FloatImage.h"
#include "materials/FresnelLens.h"

#include <QCursor>
#include <QDialog>
#include <QImage>
#include <QLineF>
#include <QSharedPointer>
#include <QStringList>
#include <QVector>

#include <memory>

class Ui_fresnelEditorClass;

namespace ka {

class CartonEdgeItem;
class Document;
class FresnelScene;
class MatPreview;
class Material;
class Model;

/// \brief The modal dialog in which a designer turns a die-line drawing into a printed Fresnel lens
/// effect: import the outline from DXF, set the arc size and the centre offset, see the normal map
/// over the outline and the effect on a lit sample, save and load lens files, and hand the
/// material on to the material editor.
///
/// Nothing is written back to the document; lens files and the material editor are its outputs.
class FresnelLensEditor : public QDialog
{
    Q_OBJECT

public:
    /// Lenses wider or taller than this are refused.
    static constexpr float kMaxLensSize = FresnelLens::kMaxSize;

    FresnelLensEditor(const QSharedPointer<Document>& document, QWidget* parent);
    ~FresnelLensEditor() override;

    /// The names of every folder below folder at any depth, each once, in listing order. Links
    /// are not followed, so a link that loops back cannot make it run forever.
    static QStringList CollectMaterialFolders(const QString& folder);

    // What the editor shows, for the special-effects dock's tests and the pattern editor's import.
    const QImage& DisplayImage() const { return m_displayImage; }
    const QImage& MaskImage() const { return m_maskImage; }
    const FloatImage& MaterialImage() const { return m_materialImage; }
    /// The edges' segments, in edge order.
    QVector<QVector<QLineF>> LineData() const;
    FresnelScene* Scene() const { return m_scene; }
    MatPreview* Preview() const { return m_preview; }
    const Model& PreviewModel() const { return *m_previewModel; }
    /// The lens material of the last rebuild; null after a reset or before the first rebuild.
    const Material* LensMaterial() const;
    /// How many times the lens was rebuilt since construction.
    int RebuildCount() const { return m_rebuilds; }
    const QString& LensName() const { return m_lensName; }

public Q_SLOTS:
    void sceneZoomArea(const QRectF& rect);
    void accept() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private Q_SLOTS:
    void on_importButton_clicked();
    void on_degreeSpinBox_valueChanged(int value);
    void on_xPosSpinBox_valueChanged(double value);
    void on_yPosSpinBox_valueChanged(double value);
    void on_saveDataButton_clicked();
    void on_loadDataButton_clicked();
    void on_resetButton_clicked();
    void on_saveMaterialButton_clicked();

private:
    void ImportDxf(const QString& path);
    // Takes the outline (already centred) and the three values, and rebuilds everything from them.
    void ShowLens(const QVector<QVector<QLineF>>& lines, int degrees, double xOffset, double yOffset);
    void RebuildLens();
    void Reset();
    void FitView();
    void ControlChanged();
    // A message for an outline that cannot be made into a lens; empty when it can.
    static QString OutlineProblem(const QVector<QVector<QLineF>>& lines);

    std::unique_ptr<Ui_fresnelEditorClass> ui;
    QSharedPointer<Document> m_document;
    // Owned; the preview shows it by pointer, so it is emptied in place, never replaced.
    std::unique_ptr<Model> m_previewModel;
    MatPreview* m_preview = nullptr;
    QString m_effectsFolder;
    QString m_materialsFolder;
    FresnelScene* m_scene = nullptr;
    QVector<CartonEdgeItem*> m_edges;
    QCursor m_selectCursor;
    QImage m_displayImage;
    QImage m_maskImage;
    FloatImage m_materialImage;
    bool m_resetting = false;
    QString m_lensName;
    int m_rebuilds = 0;
};

} // namespace ka
