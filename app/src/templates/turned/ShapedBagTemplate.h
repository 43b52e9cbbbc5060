#pragma once

#include "templates/TemplateBase.h"
#include "templates/turned/ShapedBagGeometry.h"

#include <QDialog>

#include <memory>

class QGraphicsScene;
class QLabel;
class Ui_shapedBagTemplateClass;

namespace ka {

/// \brief The "Shaped Bag Template" dialog: a flexible bag swept through a top, a mid and a base
/// outline from the shape library, with seals, flaps, tear notches, peg hole and cranulations, its
/// flat artwork layout and a 3-D preview. "Add Model to Scene" hands the bag and its artwork labels
/// to the project as one undo step.
///
/// The geometry (rings, loft, model, layout numbers and label values) is ShapedBagGeometry's; this
/// dialog keeps the parameters in the template's fields, checks them against each other, picks the
/// outlines and keeps designs in shaped bag data files (".sbd", the template base's bag data file).
class ShapedBagTemplate : public QDialog, public TemplateBase
{
    Q_OBJECT

public:
    /// The outline every shape path starts at, and the one a design falls back to when its own
    /// outline file is gone and no stored copy is there.
    static const char* const kDefaultShape;
    /// The mesh the lock placement looks for: the bag's body.
    static const char* const kBodyMeshName;

    /// The name is not used.
    ShapedBagTemplate(const QSharedPointer<Document>& document, const QString& name, QWidget* parent = nullptr);
    ~ShapedBagTemplate() override;

    void Initialise() override;
    void CreateLayout() override;
    void ReCreateLayout() override;
    /// Restores the dimensions, seal styles, scale factors and their dependants; the outline paths,
    /// the outlines, the flap settings and the features stay.
    void Reset() override;
    /// Every change rebuilds the bag: nothing to reshape.
    void RelayoutArtwork() override {}

    /// Rebuilds rings, loft and model from the parameters, then the artwork mapping, the layout and
    /// the preview (withArtwork: the layout artwork too). Returns false, with all of them as they
    /// were, when the outlines make no bag.
    bool RebuildShapes(bool withArtwork = true);
    /// Picks an outline from the shape library for the top (0), mid (1) or base (2).
    void AddShape(int which);
    /// The rear seal offset fraction and the rear seal style combo by the seal position combo.
    void UpdateRearSealPosition();
    /// The cut-out mask of the enabled features into the layout material's opacity channel.
    void UpdateCutoutMask();

    Ui_shapedBagTemplateClass& Form() { return *m_ui; }
    const ShapedBagGeometry& Geometry() const { return m_geometry; }
    const Model* TemplateModel() const { return m_model; }
    QGraphicsScene* LayoutScene() const { return m_scene; }
    MatPreview* Preview() const { return m_preview; }
    const ShapedBagLayout& Layout() const { return m_layout; }
    /// The parameters as the template holds them.
    ShapedBagParameters Parameters() const { return ShapedBagSettings(); }
    float ArtworkLength() const;
    QString ShapePath(int which) const;
    const Shape& LoadedShape(int which) const;
    bool UseSameShapesForAll() const { return m_useSameShapesForAll; }
    float RearSealOffsetFraction() const { return m_rearSealOffsetFraction; }
    const TemplateBase& Base() const { return *this; }

protected:
    void showEvent(QShowEvent* event) override;

public Q_SLOTS:
    void accept() override;

private Q_SLOTS:
    void on_topSealSpinBox_editingFinished();
    void on_rearSealSpinBox_editingFinished();
    void on_bottomSealSpinBox_editingFinished();
    void on_widthSpinBox_editingFinished();
    void on_heightSpinBox_editingFinished();
    void on_artHeightSpinBox_editingFinished();
    void on_contentsHeightSpinBox_editingFinished();
    void on_depthSpinBox_editingFinished();
    void on_resetButton_clicked();
    void on_topSealStyleCombo_currentIndexChanged(int index);
    void on_topFlapStyleCombo_currentIndexChanged(int index);
    void on_bottomSealStyleCombo_currentIndexChanged(int index);
    void on_rearSealStyleCombo_currentIndexChanged(int index);
    void on_tearNotchPosSpinBox_valueChanged(double value);
    void on_tearNotchWidthSpinBox_valueChanged(double value);
    void on_tearNotchHeightSpinBox_valueChanged(double value);
    void on_tearNotchShapeCombo_currentIndexChanged(int index);
    void on_tearGroup_toggled(bool on);
    void on_pegGroup_toggled(bool on);
    void on_pegStyleCombo_currentIndexChanged(int index);
    void on_pegPosSpinBox_valueChanged(double value);
    void on_pegWidth_valueChanged(double value);
    void on_pegHeight_valueChanged(double value);
    void on_cranulationsGroup_toggled(bool on);
    void on_cranulationWidthSpinBox_valueChanged(double value);
    void on_cranulationHeightSpinBox_valueChanged(double value);
    void on_addTopShapeButton_clicked();
    void on_addMidShapeButton_clicked();
    void on_addBaseShapeButton_clicked();
    void on_topFlapAngleSpinBox_valueChanged(int value);
    void on_bottomFlapAngleSpinBox_valueChanged(int value);
    void on_loadButton_clicked();
    void on_saveButton_clicked();
    void on_topShapeXSpinBox_valueChanged(double percent);
    void on_topShapeYSpinBox_valueChanged(double percent);
    void on_midShapeXSpinBox_valueChanged(double percent);
    void on_midShapeYSpinBox_valueChanged(double percent);
    void on_baseShapeXSpinBox_valueChanged(double percent);
    void on_baseShapeYSpinBox_valueChanged(double percent);
    void on_midShapePosSpinBox_valueChanged(double percent);
    void on_useSameForAllCheckBox_toggled(bool on);
    void on_contentsOffsetSpinBox_valueChanged(double value);
    void on_sealPosCombo_currentIndexChanged(int index);
    void on_resetScalingButton_clicked();

private:
    /// The outline files of the design: reads each into its loaded outline (with keepStored only
    /// those the design holds no outline for). A file that is gone keeps the outline stored with
    /// the design, or the default outline, reported, when there is none; a file that cannot be read
    /// is reported and keeps it too.
    void ReadShapeFiles(bool keepStored);
    /// Working outlines from the loaded ones, each starting on the ray at 90 degrees.
    void StartOutlines();
    void ShowShapeIcons();
    void ShowParameters();
    void ShowLength(DoubleSpinBox& box, float mm);
    /// The layout artwork on the model: width 0 takes the outline length of the base ring.
    void RefreshArtwork(float width = 0.0f);
    void UpdateArtworkMapping();
    /// Sets a scale factor from its percent box and rebuilds.
    void TakeScale(float& factor, double percent);
    void ApplyFlapStyle(int style);
    /// The parameters of this dialog's kind that a bag record never changes.
    void KeepShapedBagSettings();
    QLabel* ShapeLabel(int which) const;

    std::unique_ptr<Ui_shapedBagTemplateClass> m_ui;
    QGraphicsScene* m_scene = nullptr;
    ShapedBagGeometry m_geometry;
    ShapedBagLayout m_layout;
    QString m_shapeFolder;
    float m_rearSealOffsetFraction = 0.0f;
    bool m_loaded = false;
};

} // namespace ka
