#pragma once

#include "templates/TemplateBase.h"
#include "templates/turned/SweepMesh.h"

#include <QDialog>
#include <QVector>

#include <memory>

class QGraphicsRectItem;
class QGraphicsScene;
class Ui_tubeTemplateClass;

namespace ka {

class Spinner3DObject;

/// \brief The "Tube Template" dialog: a squeeze tube lofted through seven cross-sections (stations)
/// from the nozzle tip to the crimped seal band, with its flat artwork layout and a 3-D preview;
/// "Add Model to Scene" hands the tube and its "Base Artwork" label to the project as one undo step.
///
/// The stations are the tube's base outline scaled to each station's width and depth; wherever two
/// neighbours differ, interim sections are laid between them, one for every 2 mm of axis length.
/// The loft is built for its geometry only (no GPU), and two groups of its parts become the
/// model's meshes: the nozzle up to the cone base, and the body with its seal. The artwork goes on
/// the body. Parameter sets are kept in tube data files (".ttd", the template base's bag data file).
class TubeTemplate : public QDialog, public TemplateBase
{
    Q_OBJECT

public:
    /// The stations in list order.
    enum Station
    {
        NozzleEnd = 0,
        NozzleBase,
        ConeBase,
        BottomOfTopSeal,
        TopSealCentre,
        TopOfTopSeal,
        BaseShape,
        StationCount
    };
    static constexpr int kOutlineSteps = 100;
    static constexpr float kSmoothingAngle = 45.0f;

    /// The name is not used.
    TubeTemplate(const QSharedPointer<Document>& document, const QString& name, QWidget* parent = nullptr);
    ~TubeTemplate() override;

    void Initialise() override;
    void CreateLayout() override;
    void ReCreateLayout() override;
    /// The tube's defaults; the template materials are released (Initialise makes new ones).
    void Reset() override;
    /// The tube reshapes nothing after a size change: every change rebuilds it.
    void RelayoutArtwork() override {}

    /// Rebuilds stations, interim sections, the loft and the template model from the parameters,
    /// then the layout and the preview. A tube that cannot be built leaves all of them as they were.
    void RebuildStations();
    void AddInterimSections();
    void InterpolateStations(int index, int count);
    void UpdateSweep();
    /// The model of the last loft, or null when a section's triangle list is malformed.
    std::unique_ptr<Model> CreateTubeModel();

    /// The stations as the loft takes them: each followed by its interim sections.
    QVector<Spinner3DObject*> ExpandedStations() const;
    const QVector<Spinner3DObject*>& Stations() const { return m_stations; }
    const SweepMesh& Sweep() const { return m_sweep; }
    /// The loft's part numbers of the nozzle (0) and the body (1) meshes of the last model.
    const QVector<QVector<int>>& SectionParts() const { return m_sectionParts; }
    Ui_tubeTemplateClass& Form() { return *m_ui; }
    const Model* TemplateModel() const { return m_model; }
    QGraphicsScene* LayoutScene() const { return m_scene; }
    MatPreview* Preview() const { return m_preview; }
    /// The top seal a body of height can take: the crimp (2 mm either side of the seal line) stays
    /// inside the body.
    static float MaxTopSeal(float height);

protected:
    void showEvent(QShowEvent* event) override;

public Q_SLOTS:
    void accept() override;

private Q_SLOTS:
    void on_topSealSpinBox_editingFinished();
    void on_widthSpinBox_editingFinished();
    void on_diameterSpinBox_editingFinished();
    void on_heightSpinBox_editingFinished();
    void on_nozzleBaseWidthtSpinBox_editingFinished();
    void on_nozzleBaseHeightSpinBox_editingFinished();
    void on_nozzleTubeWidthSpinBox_editingFinished();
    void on_nozzleTubeHeightSpinBox_editingFinished();
    void on_topSealStyleCombo_currentIndexChanged(int index);
    void on_layoutCombo_currentIndexChanged();
    void on_resetButton_clicked();
    void on_loadButton_clicked();
    void on_saveButton_clicked();

private:
    double Circumference() const;
    /// The layout artwork for the body, C truncated to whole millimetres by H.
    void RedrawLayoutArtwork();
    void ShowParameters();
    /// Keeps the top seal inside the body, the top seal box showing what is kept.
    void ClampTopSeal();
    /// Whether every length lies in the range the spin boxes allow (a loaded file may hold any).
    bool ParametersInRange() const;
    void DeleteStations();
    /// What the tube fixes for itself whatever a data file says: its model file, the base mesh and
    /// material of its artwork and the template base's original sizes.
    void KeepTubeSettings();
    /// Ends a length slot: the tube is rebuilt when value differs from field.
    void TakeLengthAndRebuild(float& field, double value);

    std::unique_ptr<Ui_tubeTemplateClass> m_ui;
    QGraphicsScene* m_scene = nullptr;
    QGraphicsRectItem* m_layoutRect = nullptr;
    QVector<Spinner3DObject*> m_stations;
    SweepMesh m_sweep;
    QVector<QVector<int>> m_sectionParts;
};

} // namespace ka
