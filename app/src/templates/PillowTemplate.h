#pragma once

#include "templates/TemplateBase.h"

#include "ui_pillowTemplateClass.h"

#include <QDialog>

class QGraphicsLineItem;
class QGraphicsRectItem;
class QGraphicsScene;

namespace ka {

/// \brief The pillow bag dialog: a flat tube sealed across the top and the bottom with a fin or
/// lap seal down the back, its size, seals, fill type, features and fill, the flat web and a live
/// preview; accepting adds the bag to the project with its "Base Artwork" label and its record.
///
/// Built on the stack by its caller and run with exec(). The controls reach the slots by their
/// object names.
class PillowTemplate : public QDialog, public TemplateBase, public Ui_pillowTemplateClass
{
    Q_OBJECT

public:
    /// rearSeam is not used by the pillow. bagData is a stored bag record (or empty); it is applied
    /// when bagDataIndex is not negative. Reopened from the project, the pillow adds a new bag.
    PillowTemplate(const QSharedPointer<Document>& document, bool rearSeam, const QByteArray& bagData,
                   int bagDataIndex, QWidget* parent = nullptr);
    ~PillowTemplate() override;

    void Initialise() override;
    void CreateLayout() override;
    void ReCreateLayout() override;
    void Reset() override;
    void RelayoutArtwork() override;

    /// The layout scene of the flat web (millimetres, y down from the web's top edge).
    QGraphicsScene* LayoutScene() const { return m_layoutScene; }

public Q_SLOTS:
    void accept() override;

private Q_SLOTS:
    void on_topSealSpinBox_editingFinished();
    void on_rearSealSpinBox_editingFinished();
    void on_bottomSealSpinBox_editingFinished();
    void on_fillSlider_valueChanged(int value);
    void on_widthSpinBox_editingFinished();
    void on_heightSpinBox_editingFinished();
    void on_depthSpinBox_editingFinished();
    void on_resetButton_clicked();
    void on_topSealStyleCombo_currentIndexChanged(int index);
    void on_bottomSealStyleCombo_currentIndexChanged(int index);
    void on_rearSealStyleCombo_currentIndexChanged(int index);
    void on_option1Combo_currentIndexChanged(int index);
    void on_option2Combo_currentIndexChanged(int index);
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
    void on_lockGroup_toggled(bool on);
    void on_lockPosSpinBox_valueChanged(double value);
    void on_lockHeightSpinBox_valueChanged(double value);
    void on_lockStyleComboBox_currentIndexChanged(int index);
    void on_loadButton_clicked();
    void on_saveButton_clicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LoadFromData(const QByteArray& bagData);
    void ChangeFillType();
    /// Initialise with the parameters of a record just applied, then the layout and artwork.
    void InitialiseFromRecord();
    bool ApplyPillowRecord(const std::function<bool()>& load);
    /// The layout artwork for the current web size.
    void RefreshArtwork();
    void UpdatePreview();
    /// After a size change: the preview drawn anew and framed, artwork (unless the change drew
    /// it already), layout, trees, zipper.
    void RefreshAfterResize(bool artworkDrawn);
    void FitLayoutView();
    /// The seal heights or the base flap changed: the model fitted, then preview and layout.
    void SealsChanged();
    /// A feature value changed: the artwork shows it.
    void FeatureChanged();
    /// The whole handler of a feature value that needs nothing but storing and drawing.
    template <typename T> void StoreFeature(T& field, T value);
    QString FillTypeFile(int fillType) const;

    int m_bagDataIndex = -1;
    QGraphicsScene* m_layoutScene = nullptr;
    QGraphicsRectItem* m_webItem = nullptr;
    QGraphicsLineItem* m_topSealLine = nullptr;
    QGraphicsLineItem* m_bottomSealLine = nullptr;
};

} // namespace ka
