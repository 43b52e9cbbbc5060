#pragma once

#include "templates/ShapeLibraryOwner.h"
#include "templates/Shape.h"
#include "templates/TemplateBase.h"
#include "templates/turned/DrawPoint.h"

#include <QCursor>
#include <QDialog>
#include <QLineF>
#include <QMap>
#include <QPainterPath>
#include <QRectF>
#include <QVector>

#include <memory>

class QGraphicsView;
class QUndoCommand;
class Ui_spinner3DTemplateClass;

namespace ka {

class ImagePositioner;
class Spinner3DObject;
class Spinner3DScene;
class SpinnerPreview;
class TemplateCmdStack;
class ZUNOShapeDropEvent;

/// \brief The "Shape Modeller Template" dialog: free-form containers stacked from cross-section
/// shapes, edited in a scene seen from the front, the side or the top, lofted into a live preview.
///
/// The dialog owns the shapes; the scene shows them as bar points (front and side) or as their
/// outlines (top). Between two shapes the modeller lays derived sections: interim ones where two
/// outlines differ under a straight join (one per 2 mm of height), arc ones along an arc join (one
/// per arc division level). The preview lofts each shape followed by its derived sections.
class Spinner3DTemplate : public QDialog, public TemplateBase, public ShapeLibraryOwner
{
    Q_OBJECT

public:
    explicit Spinner3DTemplate(const QSharedPointer<Document>& document, QWidget* parent = nullptr);
    ~Spinner3DTemplate() override;

    void Initialise() override;
    void CreateLayout() override;
    void ReCreateLayout() override {}
    void Reset() override;
    void RelayoutArtwork() override {}

    bool FindLibraryShape(const QString& name, Shape& shape) const override;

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
    void RebuildInterimShapes();
    void BuildInterimShapes(int index, int count);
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
    /// Library drops handed over by the scene that named a usable library shape; they are counted,
    /// not inserted yet.
    int ShapeDropsReceived() const { return m_dropsReceived; }
    /// Checks a dropped library shape: whether it is a usable shape file of the library. Foreign
    /// text is ignored; a shape without a usable outline is refused with a message.
    bool TakeShapeDrop(const ZUNOShapeDropEvent& drop);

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
    QString Key(const char* name) const;
    /// The guide lines of point index in the current view, for its join to the next shape; the
    /// front and side lines are given back for the sections.
    void JoinLines(int index, QVector<QLineF>& frontLines, QVector<QLineF>& sideLines) const;
    /// The arc sections of shape index, without refreshing the preview.
    void BuildArcSections(int index);
    /// Hands the stack to the preview under the dialog's progress bar.
    void ShowStackInPreview();
    void DeleteShapes();
    QImage LoadPicture(const QString& name) const;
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
    int m_dropsReceived = 0;
};

} // namespace ka
