#pragma once

#include "templates/TemplateBase.h"
#include "templates/turned/DrawPoint.h"

#include <QCursor>
#include <QDialog>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>
#include <QVector3D>

#include <memory>

class QGraphicsLineItem;
class QUndoCommand;

namespace Ui {
class bottleTemplateClass;
}

namespace ka {

class BottleScene;
class BottleStoreCommand;
class ImagePositioner;
class Mesh;
class TemplateCmdStack;

/// \brief "2D Spinner Template": the user draws the left half of a turned container's outline,
/// previews the turned model and adds it, with a label per chosen section, to the project.
///
/// The profile is cut into sections at its split points; each section is swept once round the
/// vertical axis into a mesh of its own under a common root node. Profile edits are steps of the
/// dialog's own history (whole-outline snapshots); adding the model is one step of the program's
/// history ("Add Template"), so one undo takes the bottle and its labels away again.
class BottleTemplate : public QDialog, public TemplateBase
{
    Q_OBJECT

public:
    /// A label asked for in the section options, with what its flat development needs.
    struct LabelRequest
    {
        qint32 sectionIndex = 0;
        QString name;
        float endDiameter = 0.0f;
        float startDiameter = 0.0f;
        float circumference = 0.0f;
        /// The profile's length along the section (not the chord between its ends): a curved
        /// section's label is as high as the surface it covers.
        float slantLength = 0.0f;
        float height = 0.0f;
        bool compensate = false;
        bool isDisc = false;
        bool narrowsAtEnd = false;
        QVector<QPointF> points;
    };

    BottleTemplate(const QSharedPointer<Document>& document, QWidget* parent = nullptr);
    ~BottleTemplate() override;

    // The template framework.
    void Initialise() override;
    void CreateLayout() override;
    void ReCreateLayout() override {}
    /// Back to a scene with only the axis point and an empty history.
    void Reset() override;
    void RelayoutArtwork() override {}

    // Model generation.
    /// The most triangles the dialog's preview turns. The preview is drawn on every change and every
    /// frame of its view; an outline of thousands of points at the highest division count is millions
    /// of triangles (seconds to build and draw, hundreds of megabytes). Past this the preview thins the
    /// outline; the model added to the project is always turned from every point.
    static constexpr qint64 kPreviewTriangles = 50000;
    /// Builds the model from the scene's profile (wall included). Returns false after a warning
    /// when the profile cannot be turned, leaving the model as it was; the final build (preview
    /// false) also asks for labels per section and returns false when that question is cancelled.
    bool GenerateModel(bool preview);
    /// Fills mesh from one section swept round the axis in divisions steps; false after a warning
    /// (parent warnParent) when the section gives fewer than two rings.
    static bool BuildSectionMesh(Mesh& mesh, const QVector<QPointF>& section, int divisions, QWidget* warnParent);
    /// One ring per section point: empty on the axis, else divisions + 1 vertices, the last a copy
    /// of the first (the texture seam).
    static void SweepRings(const QVector<QPointF>& section, int divisions, QVector<QVector<QVector3D>>& rings);
    /// v per section point: the polyline length so far over the section's length.
    static QVector<float> ProfileFractions(const QVector<QPointF>& section);
    /// u per column: (n - k) / n for k = 0 ... n; empty for a negative count.
    static QVector<float> DivisionFractions(int divisions);
    /// The turned model of the sections' meshes (none empty): each under a node of its own below
    /// the root, all in the new bottle's material.
    static Model SectionsModel(const QVector<Mesh>& meshes);
    /// The profile moved up or down so that the middle of its height lies at y = 0.
    static QVector<QPointF> CentreProfile(const QVector<QPointF>& points);
    /// Sections cut at the split indices, neighbours sharing their split point.
    static QVector<QVector<QPointF>> SplitProfile(const QVector<QPointF>& points, const QVector<int>& splits);
    /// The lines as four floats each, centred on their bounding box, y flipped.
    static void CentredOutline(const QVector<QLineF>& lines, QVector<float>& out);

    // Profile import.
    /// The chain from its lower end to its higher, closed to the axis through the larger end x,
    /// moved so that its first point is the origin; empty for 2 points or fewer.
    static QVector<QPointF> OrientImportedProfile(QVector<QPointF> points);
    /// x negated when more than half the points lie right of the axis.
    static QVector<QPointF> MirrorImportedProfile(QVector<QPointF> points);
    /// The points a DXF or CF2 drawing holds, by the file's suffix; throws ka::Exception when
    /// the file cannot be read.
    /// warning (when given) receives what the user should know about line data that did not join
    /// into one profile line (empty when it did).
    static QVector<QPointF> ReadDrawingPoints(const QString& path, QString* warning = nullptr);

    // Read by the undo steps and the tests.
    BottleScene* Scene() const { return m_scene; }
    Model* GeneratedModel() const { return m_model; }
    const QVector<LabelRequest>& LabelRequests() const { return m_labelRequests; }
    TemplateCmdStack* CommandStack() const { return m_commands; }
    /// Fits the view to the profile without its wall.
    void FitProfile();
    /// Fits the view to the profile and previews the bottle it turns into.
    void ShowProfile();
    /// The profile step under way opened with the edit's text, closed by CloseStep.
    void OpenStep(const QString& text);
    void CloseStep();
    /// Loads a bottle data file as Load does once its name is chosen; false (after telling the
    /// user) when it cannot be read or holds no points.
    bool LoadData(const QString& path);
    /// Saves the profile as Save does once its name is chosen; false after telling the user.
    bool SaveData(const QString& path);
    /// Imports a DXF or CF2 drawing as Import Data does once its name is chosen.
    bool ImportProfile(const QString& path);
    /// Whether the scene holds no outline of the user's: only the axis point, or the default
    /// outline a new or reset dialog starts from, unchanged.
    bool HoldsNoUserOutline() const;

public Q_SLOTS:
    void accept() override;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private Q_SLOTS:
    void on_selectButton_clicked();
    void on_addPointButton_clicked();
    void on_removeButton_clicked();
    void on_zoomAreaButton_toggled(bool);
    void on_zoomButton_toggled(bool);
    void on_panButton_toggled(bool);
    void on_fitToViewButton_clicked();
    void on_resetZoomButton_clicked();
    void on_undoButton_clicked();
    void on_redoButton_clicked();
    void on_undoredoAction(const QUndoCommand*);
    void on_radiusSpinBox_valueChanged(double);
    void on_lineButton_clicked();
    void on_arcButton_clicked();
    void on_xPosSpinBox_valueChanged(double);
    void on_yPosSpinBox_valueChanged(double);
    void on_thicknessSpinBox_valueChanged(double);
    void on_divisionsSpinBox_valueChanged(int value);
    void on_updatePreviewButton_clicked();
    void on_addModelButton_clicked();
    void on_resetButton_clicked();
    void on_splitMeshButton_clicked();
    void on_bitmapButton_clicked();
    void on_saveDataButton_clicked();
    void on_loadDataButton_clicked();
    void on_importButton_clicked();

    void sceneRadiusUpdated(float radius, bool isArc);
    void scenePositionUpdated(QPointF position);
    void sceneTypeUpdated(ka::DrawType type);
    void sceneZoomArea(QRectF rect);
    void ZoomScene(QPointF position);
    void UpdateButtons();
    void UndoMousePress(QString text);
    void UndoMouseRelease();

    void backgroundBitmapChanged(const QString& file);
    void backgroundBitmapPosChanged(const QRectF& rect);
    void backgroundBitmapRemoved();
    void backgroundBitmapOpacityChanged(int opacity);

private:
    void SetLineType(DrawType type);
    void MovePositionFields(const QString& text);
    void StorePictureSettings();
    /// Adds the generated model and its requested labels as one step of the program's history.
    bool AddToProject();
    /// The divisions chosen in the form.
    int Divisions() const;

    std::unique_ptr<Ui::bottleTemplateClass> ui;
    BottleScene* m_scene = nullptr;
    QCursor m_selectCursor, m_addPointCursor, m_removePointCursor, m_zoomInCursor, m_zoomOutCursor;
    QGraphicsLineItem* m_axisLine = nullptr;
    bool m_updating = false;
    bool m_zoomOut = false;
    QVector<LabelRequest> m_labelRequests;
    /// For each section of the last build, the position of its node (-1 for a dropped section).
    QVector<int> m_sectionNodes;
    TemplateCmdStack* m_commands = nullptr;
    BottleStoreCommand* m_pending = nullptr;
    QString m_pictureName;
    QRectF m_pictureRect;
    int m_pictureOpacity = 100;
    ImagePositioner* m_pictureEditor = nullptr;
};

} // namespace ka
