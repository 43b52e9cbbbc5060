#pragma once

#include "lighting/image/FloatImage.h"
#include "materials/editors/PatternScene.h"
#include "ui_patternEditorClass.h"

#include <QDialog>
#include <QRectF>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <memory>

namespace ka {

class Document;
class FresnelPattern;
class ImagePositioner;
class MatPreview;
class Material;
class Model;

/// \brief The modal dialog in which a designer lays Fresnel lenses out on a print page: import
/// lenses from lens files, place, nudge, copy, repeat in grids, restack and delete them over an
/// optional tracing picture, set the page size, see the page's relief on a lit quad, save and load
/// the layout as a pattern file and hand the page material on to the material editor.
///
/// The layout starts empty at every opening; the page size and the tracing picture come back from
/// the settings store. Nothing is written to the document.
class PatternEditor : public QDialog, public Ui_patternEditorClass
{
    Q_OBJECT

public:
    PatternEditor(const QSharedPointer<Document>& document, QWidget* parent);
    ~PatternEditor() override;

    /// Rebuilds the preview quad for a page of that size (the map it shows stays as it is).
    void BuildPreviewModel(float pageWidth, float pageHeight);
    /// Composes the page map from the layout and shows it on the preview. A page too large for a
    /// map is refused with a message; false then, and the previous map stays.
    bool UpdatePreview();
    void FitView();
    void CopySelection();
    void PasteLenses();
    /// The layout as a pattern file holds it: the lenses in stacking order with their positions.
    FresnelPattern CurrentPattern() const;

    PatternScene* Scene() const { return m_scene; }
    MatPreview* Preview() const { return m_preview; }
    const Model& PreviewModel() const { return *m_previewModel; }
    const FloatImage& NormalMap() const { return m_normalMap; }
    float PageWidth() const { return m_pageWidth; }
    float PageHeight() const { return m_pageHeight; }
    const QString& PatternName() const { return m_patternName; }
    const QString& BackgroundImageName() const { return m_backgroundImageName; }
    const QRectF& BackgroundImageRect() const { return m_backgroundImageRect; }
    int BackgroundImageOpacity() const { return m_backgroundImageOpacity; }
    int ClipboardSize() const { return m_clipboard.size(); }

public Q_SLOTS:
    void accept() override;
    void scenePositionChanged(const QRectF& rect);
    void sceneSelectionChanged();
    void updateStepRepPreview(int horizontalCount, int verticalCount, float horizontalStep, float verticalStep,
                              float horizontalRowOffset, float verticalRowOffset, bool stepHorizontally,
                              bool stepVertically, bool offsetRows, bool alternateOffset, bool update3D);
    void cancelStepRepPreview();
    void backgroundBitmapChanged(const QString& path);
    void backgroundBitmapPosChanged(const QRectF& rect);
    void backgroundBitmapRemoved();
    void backgroundBitmapOpacityChanged(int percent);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private Q_SLOTS:
    void on_importButton_clicked();
    void on_loadDataButton_clicked();
    void on_saveDataButton_clicked();
    void on_updateButton_clicked();
    void on_saveMaterialButton_clicked();
    void on_stepAndRepeatButton_clicked();
    void on_pageSettingsButton_clicked();
    void on_xPosSpinBox_valueChanged(double value);
    void on_yPosSpinBox_valueChanged(double value);
    void on_bitmapButton_clicked();
    void on_fitToViewButton_clicked();
    void on_arrangeCombo_currentIndexChanged(int index);
    void on_delButton_clicked();
    void on_resetButton_clicked();

private:
    void Initialise();
    // Removes every lens above the step-and-repeat base, from the last one down.
    void RemoveStepRepeatCopies();
    // Whether a key event sent to object is one the editor nudges its selection for.
    bool IsEditorKeyTarget(QObject* object) const;
    void ShowSelectionPosition(const QRectF& rect);
    void StoreBackgroundSettings() const;
    // The background picture, decoded with the program's image reader; null when it cannot be read.
    static QImage LoadBackground(const QString& path, QString* reason = nullptr);

    QSharedPointer<Document> m_document;
    // Owned; the preview shows it by pointer, so it is emptied in place, never replaced.
    std::unique_ptr<Model> m_previewModel;
    MatPreview* m_preview = nullptr;
    QString m_effectsFolder;
    QString m_materialsFolder;
    PatternScene* m_scene = nullptr;
    FloatImage m_normalMap;
    float m_pageWidth = 200.0f;
    float m_pageHeight = 200.0f;
    bool m_positionGuard = false;
    int m_stepRepeatBase = 0;
    bool m_arrowKeyHeld = false;
    QString m_backgroundImageName;
    QRectF m_backgroundImageRect{0.0, 0.0, 0.0, 0.0};
    int m_backgroundImageOpacity = 100;
    ImagePositioner* m_imagePositioner = nullptr;
    QVector<PatternScene::PlacedLens> m_clipboard;
    QString m_patternName;
};

} // namespace ka
