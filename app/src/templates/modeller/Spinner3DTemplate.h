#pragma once

#include "templates/ShapeLibraryOwner.h"
#include "templates/Shape.h"
#include "templates/TemplateBase.h"
#include "templates/turned/DrawPoint.h"
#include "templates/turned/Spinner3DHost.h"

#include <QCursor>
#include <QDialog>
#include <QLineF>
#include <QMap>
#include <QPainterPath>
#include <QRectF>
#include <QVector>

#include <functional>
#include <memory>

class QGraphicsView;
class QUndoCommand;
class Ui_spinner3DTemplateClass;

namespace ka {

class ImagePositioner;
class Model;
class Progress;
class Spinner3DObject;
class Spinner3DStoreCommand;
class Spinner3DScene;
class SpinnerPreview;
class TemplateCmdStack;

/// \brief The "Shape Modeller Template" dialog: free-form containers stacked from cross-section
/// shapes, edited in a scene seen from the front, the side or the top, lofted into a live preview.
///
/// The dialog owns the shapes; the scene shows them as bar points (front and side) or as their
/// outlines (top). Between two shapes the modeller lays derived sections: interim ones where two
/// outlines differ under a straight join (one per 2 mm of height), arc ones along an arc join (one
/// per arc division level). The preview lofts each shape followed by its derived sections.
class Spinner3DTemplate : public QDialog, public TemplateBase, public ShapeLibraryOwner, public Spinner3DHost
{
    Q_OBJECT

public:
    /// One mesh of the built model and the artwork label it gets.
    struct MeshLabelInfo
    {
        int index = 0;
        QString name;
        float width = 0.0f;
        float height = 0.0f;
        QVector<QLineF> lines;
        QVector<float> guides;
    };

    /// The undo kinds of the modeller's own edits (the store commands' ids). Kinds 5 to 10 merge
    /// when repeated; the others are a step each.
    enum UndoKind {
        KindStructure = 1,
        KindMovePoint = 5,
        KindRadius = 6,
        KindXPosition = 7,
        KindWidth = 8,
        KindDepth = 9,
        KindLength = 10,
        KindHeight = 11,
        KindTilt = 12,
        KindSplit = 13,
    };

    explicit Spinner3DTemplate(const QSharedPointer<Document>& document, QWidget* parent = nullptr);
    ~Spinner3DTemplate() override;

    void Initialise() override;
    void CreateLayout() override;
    void ReCreateLayout() override {}
    void Reset() override;
    void RelayoutArtwork() override {}

    bool FindLibraryShape(const QString& name, Shape& shape) const override;

    // The store commands' view of the modeller.
    QVector<Spinner3DObject*> ShapeList() const override { return m_shapes; }
    /// Replaces the stack by one shape per record and rebuilds the scene, the derived sections and
    /// the preview; the view and the selection stay. An empty list leaves no shapes.
    void ApplyShapeData(const QVector<SpinnerShapeInfo>& records) override;
    void StoreSettings(SpinnerShapeWriter& writer) const override;
    /// Only the arc divisions are part of an undo step; the other settings stay as the user set
    /// them.
    void ApplySettings(const SpinnerShapeWriter& writer) override;

    // The dialog's own history: everything between the outermost begin and its end is one step.
    void BeginUndoRecord(const QString& text, int kind);
    /// Runs a change of the stack or its settings. When it throws ka::Exception (a stack past
    /// the loft's limits above all), the stack, the settings and the history are put back as they
    /// were, the open undo record is dropped and the message is shown under title; false then.
    /// Nested calls leave the answer to the outermost.
    bool Guarded(const QString& title, const std::function<void()>& change);
    void EndUndoRecord();
    int OpenUndoRecords() const { return m_undoOpen; }

    // The data files.
    /// Writes the stack with its settings; a failure is shown and writes nothing.
    bool SaveData(const QString& path);
    /// Reads a file and puts its stack and settings in place; a failure is shown and changes
    /// nothing.
    bool LoadData(const QString& path);
    void ApplySmoothingAngle(double degrees);
    QString DataName() const { return m_dataName; }

    // The model.
    /// The loft parts of each mesh, for the shapes (indices into the stack) that end a mesh.
    QVector<QVector<int>> MeshGroups(const QVector<int>& splitShapes) const;
    /// The model with one mesh per group and its label records; null when the build fails or is
    /// cancelled. progress defaults to the dialog's progress bar.
    std::unique_ptr<Model> CreateModel(QVector<MeshLabelInfo>& labels, Progress* progress = nullptr);
    /// The layout lines centred on their bounds, y flipped: the label's carton guides.
    static void OutlineGuides(const QVector<QLineF>& lines, QVector<float>& guides);
    /// Gives every label a name no label of the document (nor an earlier one of the list) has,
    /// compared without case, by appending 1 to 999.
    void MakeLabelNamesUnique(QVector<MeshLabelInfo>& labels) const;
    /// Builds the model and adds it with its labels as one step of the program's history; false
    /// (with a message, nothing added) when the build fails.
    bool AddModelToDocument(Progress* progress = nullptr);

    // The views.
    void SetView(int view);
    int CurrentView() const { return m_currentView; }
    QRectF SceneExtent() const;
    void FitView();
    void SetFineSteps(bool fine);
    void RefreshLibraryList(bool reload);

    // The derived sections.
    QVector<float> DivisionSteps() const;
    void RefreshShapeDivisions(int index, bool all);
    /// Rebuilds the interim sections of every straight join. The sections the whole stack would
    /// take are counted first: past the loft's limits it throws ka::Exception and makes none.
    void RebuildInterimShapes();
    void BuildInterimShapes(int index, int count);
    /// The interim sections each join would get (0 for arc joins and with interim shapes off).
    QVector<int> InterimCounts() const;
    /// Throws ka::Exception when the stack with these interim counts and its arc sections would
    /// pass the loft's limits (SweepMesh::kMaxSections cross-sections).
    void CheckStackSize(const QVector<int>& interimCounts) const;
    void BuildArcShapes(int index);
    void RebuildAllArcShapes();
    void RefreshArcGuides();
    void RefreshPreview();
    /// Every shape followed by its arc sections (arc joins) or its interim sections: the order the
    /// loft takes them in.
    QVector<Spinner3DObject*> StackedSections() const;

    /// The left and right edges of the join from segment a (turned by angle degrees about its middle)
    /// to segment b, bowed by the join's radius, cut into n + 1 level lines from a to b.
    static QVector<QLineF> ArcLines(const QLineF& a, const QLineF& b, float angleA, float angleB, float radius, int n);
    /// Level lines along one edge that keep the section's width changing evenly from a to b.
    static QVector<QLineF> ParallelArcLines(const QLineF& a, const QLineF& b, float angleA, float angleB, float radius,
                                            int n);
    /// The arc of radius |r| from p1 to p2 (the sign chooses the side), at least a near half circle.
    static QPainterPath ArcPath(float r, const QPointF& p1, const QPointF& p2);
    /// n + 1 points at equal arc-length steps along path.
    static QVector<QPointF> SamplePath(const QPainterPath& path, int n);

    const QVector<Spinner3DObject*>& Shapes() const { return m_shapes; }
    Spinner3DScene* Scene() const { return m_scene; }
    SpinnerPreview* Preview() const { return m_preview; }
    Ui_spinner3DTemplateClass& Form() { return *ui; }
    QGraphicsView* CurrentViewWidget() const { return m_viewWidget; }
    TemplateCmdStack* Commands() const { return m_commands; }
    bool ZoomOut() const { return m_zoomOut; }

    // The library.
    /// The list items' role holding the file an entry was read from.
    static constexpr int kLibraryPathRole = Qt::UserRole + 1;
    const QMap<QString, Shape>& Library() const { return m_library; }
    const QString& ShapesFolderPath() const { return m_shapesFolder; }
    /// Whether path (existing or to be written) lies inside the shapes folder, links resolved.
    bool InsideShapesFolder(const QString& path) const;
    /// Every path of the first page of a PDF or Illustrator file (of the layers the user picks)
    /// as a library shape; returns how many were written.
    int ImportPdfShapes(const QString& file);
    /// The sections of a data file the user picks as library shapes; returns how many were written.
    int ExtractShapes();
    /// A dropped library shape (text "Shape000::" and its file inside the library) inserted after
    /// section index at fraction along the join, or replacing the section at the nearer end, as
    /// one undo step. Foreign text does nothing; a missing or unusable file is reported.
    bool AddShapeToModel(const QPointF& position, int index, const QString& text, bool replace, float fraction);

    bool event(QEvent* event) override;

public Q_SLOTS:
    void accept() override;
    void UpdateButtons();
    void ZoomScene(QPointF p);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private Q_SLOTS:
    void on_resetButton_clicked();
    void on_addModelButton_clicked();
    void on_saveDataButton_clicked();
    void on_loadDataButton_clicked();
    void on_lineButton_clicked();
    void on_arcButton_clicked();
    void on_arcByWidthButton_clicked();
    void on_arcByDepthButton_clicked();
    void on_arcParallelButton_clicked();
    void on_radiusSpinBox_valueChanged(double r);
    void on_splitMeshButton_clicked();
    void on_undoButton_clicked();
    void on_redoButton_clicked();
    void on_delButton_clicked();
    void on_xPosSpinBox_valueChanged(double);
    void on_yPosSpinBox_valueChanged(double);
    void on_widthSpinBox_valueChanged(double);
    void on_depthSpinBox_valueChanged(double);
    void on_lineLengthSpinBox_valueChanged(double);
    void on_linkButton_toggled(bool on);
    void on_smoothAngleSpinBox_valueChanged(double a);
    void on_smallerIncrementsButton_toggled(bool fine);
    void on_rotationSpinBox_valueChanged(double a);
    void sceneTypeUpdated(ka::DrawType) {}
    void on_selectButton_clicked();
    void on_addPointButton_clicked() {}
    void on_removeButton_clicked();
    void on_fitToViewButton_clicked();
    void on_zoomAreaButton_toggled(bool);
    void sceneZoomArea(QRectF r);
    void on_zoomButton_toggled(bool);
    void on_panButton_toggled(bool);
    void on_viewsTabWidget_currentChanged(int index);
    void localSplitterMoved(int, int);
    void on_bitmapButton_clicked();
    void backgroundBitmapChanged(const QString& path);
    void backgroundBitmapPosChanged(const QRectF& r);
    void backgroundBitmapRemoved();
    void backgroundBitmapOpacityChanged(int opacity);
    void on_searchLineEdit_textEdited(const QString&);
    void on_addShapeButton_clicked();
    void on_removeShapeButton_clicked();
    void on_extractShapeButton_clicked();
    void on_editShapeButton_clicked();
    void sceneRadiusUpdated(float radius, bool isArc);
    void scenePositionUpdated(QPointF position, QVector<int> indices, bool finished, bool yValid);
    void sceneGroupPositionUpdated(QPointF centre, QVector<int> indices);
    void UndoMousePress(const QString& text, int kind);
    void UndoMouseRelease();
    void on_undoredoAction(const QUndoCommand*);
    void on_divisionsSpinBox_valueChanged(int value);
    void on_arcDivisionsSpinBox_valueChanged(int value);
    void on_addIterimShapesCheckBox_stateChanged(int state);
    void on_smoothingComboBox_currentIndexChanged(int index);

private:
    /// Puts the five model settings of a data file or a snapshot in the form, the scene and the
    /// preview (the derived sections are not rebuilt).
    void PutSettings(const SpinnerShapeWriter& writer);
    QString Key(const char* name) const;
    /// The folder stored under "Spinner3DTemplate/<key>", or fallback.
    static QString FolderSetting(const char* key, const QString& fallback);
    /// Stores the folder of file under "Spinner3DTemplate/<key>".
    static void StoreFolderSetting(const char* key, const QString& file);
    /// The data files' folder stored under key, by default the shared "Templates/Data".
    static QString DataFolder(const char* key);
    /// The line-style buttons' common work.
    void ApplyLineStyle(int style, const QString& undoText);
    /// Deletes the selected shapes, refusing to leave fewer than two.
    void DeleteSelectedShapes();
    void SizeSelection(bool width);
    void RefreshLengthBox();
    /// Puts point index of the front or side view where shape index is.
    void SyncPoint(int index);
    /// Where the item of shape index sits in the current view (the bar's start, or the outline's
    /// corner in the top view).
    QPointF ItemPosition(int index) const;
    QPointF SelectionAnchor(const QVector<int>& selection) const;
    QVector<int> Selection() const;
    void RunHistory(bool undo);
    /// The preview's loft built again from the same stack (after a smoothing change).
    void RebuildPreviewMesh();
    /// The guide lines of point index in the current view, for its join to the next shape; the
    /// front and side lines are given back for the sections.
    void JoinLines(int index, QVector<QLineF>& frontLines, QVector<QLineF>& sideLines) const;
    /// The arc sections of shape index, without refreshing the preview.
    void BuildArcSections(int index);
    /// Hands the stack to the preview under the dialog's progress bar.
    void ShowStackInPreview();
    void DeleteShapes();
    QImage LoadPicture(const QString& name, QString* reason = nullptr) const;
    QRectF DefaultPictureRect(const QImage& picture) const;
    void StorePictureSettings();
    void StoreSplitterSizes();
    void ApplyCursor(const QCursor& cursor);

    std::unique_ptr<Ui_spinner3DTemplateClass> ui;
    Spinner3DScene* m_scene = nullptr;
    QVector<Spinner3DObject*> m_shapes;
    SpinnerPreview* m_preview = nullptr;
    QGraphicsView* m_viewWidget = nullptr;
    QCursor m_selectCursor;
    QCursor m_addPointCursor;
    QCursor m_removePointCursor;
    QCursor m_zoomInCursor;
    QCursor m_zoomOutCursor;
    bool m_suppress = false;
    bool m_zoomOut = false;
    QString m_shapesFolder;
    QMap<QString, Shape> m_library;
    QString m_newShapeName;
    int m_currentView = 0;
    TemplateCmdStack* m_commands = nullptr;
    bool m_interimShapes = false;
    QString m_pictureName;
    QRectF m_pictureRect;
    int m_pictureOpacity = 100;
    ImagePositioner* m_pictureEditor = nullptr;
    QString m_dataName;
    Spinner3DStoreCommand* m_pendingRecord = nullptr;
    int m_undoOpen = 0;
    /// Open Guarded calls.
    int m_guardDepth = 0;
    /// The arc divisions the sections are built with (the box shows the new value before its
    /// step is opened).
    int m_arcDivisions = 5;
    bool m_undoInProgress = false;
};

} // namespace ka
