#pragma once

#include "editors/uv/UVPointRecord.h"
#include "model/Mesh.h"
#include "ui_uvEditor.h"

#include <QCursor>
#include <QDockWidget>
#include <QImage>
#include <QMatrix4x4>
#include <QPointF>
#include <QSharedPointer>
#include <QVector>
#include <QVector3D>

class QUndoCommand;

namespace ka {

class Document;
class TemplateCmdStack;
class UVPreview;

/// \brief The dock in which the user edits the texture coordinates (channel 0) of one mesh.
///
/// It keeps a working copy of the mesh, shows its UV layout over the label artwork in a UVPreview,
/// turns the view's gestures and its own controls into moved points, and records every change on an
/// undo stack of its own. Point edits reach the document on Update (or at once with "Update
/// Automatically"), whole-mesh edits at once; Cancel puts back the mesh as it was at opening.
///
/// The edited model is held by its identifier, not its place in the model list: a model deleted
/// or undone before it must never turn a write towards another model's mesh, and when the model
/// itself is gone the editor closes writing nothing.
class UVEditor : public QDockWidget, public Ui_uvEditorClass
{
    Q_OBJECT

public:
    UVEditor(const QSharedPointer<Document>& document, int modelIndex, int meshIndex, int labelIndex,
             int materialIndex, const QString& title, QWidget* parent, Qt::WindowFlags flags = Qt::WindowFlags());
    ~UVEditor() override;

    /// False when opening failed (the error box has been shown): the caller must not show or keep it.
    bool IsValid() const { return valid; }

    /// Puts back the mesh as it was at opening, without asking, and closes.
    void RevertAndClose();
    /// Undo and redo target of the whole-mesh command.
    void ApplyMesh(const Mesh& mesh);
    /// Undo and redo target of the partial command, and the live path of every drag and tool.
    void ApplyPositions(const QVector<UVPointRecord>& records, const QVector<int>& selection,
                        const QVector<int>& faces, const QVector<float>& weights, bool final);

    /// The point editor's new selection (mode 2: faces), taken only while the dock accepts it.
    void SetPointEditorSelection(const QVector<int>& indices, int mode);
    /// Re-reads the mesh after the point editor changed it. When the change reached the vertices
    /// or faces, the UV undo stack is cleared: its steps hold the mesh from before the point edit,
    /// and undoing one would write that mesh back over the edit.
    void ReloadMesh();

    /// The index of the edited model in the document now; −1 when it is gone.
    int CurrentModelIndex() const;
    int MeshIndex() const { return meshIndex; }
    const Mesh& WorkingMesh() const { return workingMesh; }
    const QImage& BackgroundImage() const { return backgroundImage; }
    UVPreview* Preview() const { return preview; }
    TemplateCmdStack* CommandStack() const { return commandStack; }
    double ImageWidth() const { return imageWidth; }
    double ImageHeight() const { return imageHeight; }

    /// The transform box matrix that maps the view's frame onto the frame moved by a handle.
    QMatrix4x4 BorderTransform(int handle, const QPointF& offset, bool uniform) const;
    /// Maps the bounding box of the points onto part of an annulus; value −100 to 100.
    static void BendPoints(int value, QVector<QVector3D>& points);
    /// A step back or forward through the editor's own edits (its keys, the window's Undo and Redo
    /// while it has the focus).
    void Undo();
    void Redo();

Q_SIGNALS:
    void uvSelectionChanged(QVector<int> indices, int selectMode);
    void uvEditorChangedMesh(int modelIndex, int meshIndex);

public Q_SLOTS:
    void on_updateButton_clicked();
    void on_cancelButton_clicked();
    void on_undoButton_clicked();
    void on_redoButton_clicked();
    void on_undoredoAction(const QUndoCommand* command);
    void sceneSelectionChanged();
    void sceneSelectionSetChanged();
    void sceneStoreUndoData();
    void on_selectButton_toggled(bool checked);
    void on_selectTriButton_toggled(bool checked);

    void scenePositionChanged(QPointF offset, float angle, int handle, bool accumulate, bool final);
    void on_transformButton_toggled(bool checked);
    void on_transformBordersButton_toggled(bool checked);
    void on_rotateButton_toggled(bool checked);
    void on_scaleButton_toggled(bool checked);
    void on_conicalWarpButton_toggled(bool checked);
    void on_warpSpinBox_valueChanged();
    void on_xuvSpinBox_valueChanged(double value);
    void on_yuvSpinBox_valueChanged(double value);
    void on_rotationSpinBox_valueChanged(double value);
    void on_rotateLeft90Button_clicked();
    void on_rotateRight90Button_clicked();
    void on_alignVerticalButton_clicked();
    void on_alignHorizontalButton_clicked();
    void on_fitToViewButton_clicked();
    void on_zoomAreaButton_toggled(bool checked);
    void on_zoomButton_toggled(bool checked);
    void on_panButton_toggled(bool checked);
    void zoomStateChanged(bool zoomOut);

    void on_weldButton_clicked();
    void on_breakButton_clicked();
    void on_mirrorButton_clicked();
    void on_selectObjectButton_clicked();
    void on_resetGridSelectionButton_clicked();
    void on_planarButton_clicked();
    void on_addSetButton_clicked();
    void on_delSetButton_clicked();
    void on_selectSetButton_clicked();
    void on_showPointsCheckBox_toggled(bool checked);
    void on_showSelectionCheckBox_toggled(bool checked);
    void on_transSlider_valueChanged(int value);
    void on_softSelectionSlider_valueChanged(int value);
    void on_pointEditorSelectionCheckBox_toggled(bool checked);
    void on_showSeamsCheckBox_toggled(bool checked);
    void on_setHorizSelButton_clicked();
    void on_setVertSelButton_clicked();
    void on_alignGridButton_clicked();
    void on_cylindricalButton_clicked();
    void on_boxButton_clicked();
    void on_exportButton_clicked();
    void on_importButton_clicked();
    void on_saveButton_clicked();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    bool Open();
    /// False, with nothing built, when the source has no usable size.
    bool BuildBackgroundImage(const Mesh& mesh);
    void RefreshStatus();
    void UpdateTransformControls(float angle, bool accumulate);
    void SetForcedPan(bool on);
    void ApplyLockEnabled(bool on);
    /// Runs scenePositionChanged as one finished edit with the view in a transform mode for the call.
    void RunAsFinishedEdit(int mode, const QPointF& offset, float angle, bool accumulate);
    void PushPartial(const QString& text, const QVector<UVPointRecord>& records);
    /// Refuses a write when the edited model is gone: the editor closes instead.
    int WritableModel();
    void Close();
    /// Disables the editing controls while a tool works through the selection.
    void SetBusy(bool busy);
    /// Pushes a whole-mesh change and starts the next edit from an empty selection.
    void PushMeshChange(const QString& text, const Mesh& before);
    /// Asks, then replaces channel 0 by a mapping on the mesh as its node places it.
    void RefreshSelectionSets(const QString& current);
    void SetGridList(QVector<int>& list, QLabel* tick);
    void Remap(const QString& name, void (*mapping)(Mesh&, const QMatrix4x4&));

    QSharedPointer<Document> document;
    UVPreview* preview = nullptr;
    int modelIndex = -1;
    int meshIndex = -1;
    int labelIndex = -1;
    int materialIndex = -1;
    double imageWidth = -1;
    double imageHeight = -1;
    double pixelsPerUnitX = -1;
    double pixelsPerUnitY = -1;
    Mesh workingMesh;
    Mesh initialMesh;
    QVector<QVector3D> openedUVs;
    TemplateCmdStack* commandStack = nullptr;
    QVector<UVPointRecord> undoSnapshot;
    QVector<UVPointRecord> bendBase;
    bool bendActive = false;
    bool updatingControls = false;
    QCursor selectCursor;
    QCursor zoomInCursor;
    QCursor zoomOutCursor;
    QImage backgroundImage;
    Mesh previewMesh;
    QVector<int> verticalGridSelection;
    /// A stored selection: its point indices in selection order and its triangles.
    struct SelectionSet
    {
        QString name;
        QVector<int> points;
        QVector<int> faces;
    };
    QVector<SelectionSet> selectionSets;
    QVector<int> horizontalGridSelection;
    int savedInteractionMode = 0;
    int savedSelectMode = 0;
    bool shiftHeld = false;
    bool ctrlHeld = false;
    bool altHeld = false;
    float rotationTotal = 0.0f;

    /// Identifier of the edited model.
    int modelId = -1;
    bool valid = false;
    bool closing = false;
};

} // namespace ka
