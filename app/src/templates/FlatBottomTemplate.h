#pragma once

#include "templates/TemplateBase.h"

#include "ui_pillowTemplateClass.h"

#include <QDialog>
#include <QLineF>
#include <QSizeF>
#include <QVector>

class QGraphicsRectItem;
class QGraphicsScene;

namespace ka {

/// \brief The flat-bottom bag dialog: front and back panels with a flat base between them and two
/// side gussets, a top seal on each panel, two artwork layouts, the panel spacings of the flat web
/// and a live preview; accepting adds the bag with its "Base Artwork" label and its record.
///
/// The 3-D view opens it for a new bag or to reopen a flat-bottom model. The model's height
/// follows the flat height through the fill type.
class FlatBottomTemplate : public QDialog, public TemplateBase, public Ui_pillowTemplateClass
{
    Q_OBJECT

public:
    /// rearSeam is not used. bagData is a stored bag record, applied when bagDataIndex is not
    /// negative.
    FlatBottomTemplate(const QSharedPointer<Document>& document, bool rearSeam, const QByteArray& bagData,
                       int bagDataIndex, QWidget* parent = nullptr);
    ~FlatBottomTemplate() override;

    void Initialise() override;
    void CreateLayout() override;
    void ReCreateLayout() override;
    void Reset() override;
    void RelayoutArtwork() override;

    QGraphicsScene* LayoutScene() const { return m_layoutScene; }
    /// The web the layout artwork is drawn for: its length truncated to whole millimetres, and
    /// its depth across.
    QSizeF ArtworkSize() const;
    const QVector<QLineF>& CrossLines() const { return m_crossLines; }
    const QVector<QLineF>& AlongLines() const { return m_alongLines; }

public Q_SLOTS:
    void accept() override;

private Q_SLOTS:
    void on_topSealSpinBox_editingFinished();
    void on_widthSpinBox_editingFinished();
    void on_heightSpinBox_editingFinished();
    void on_depthSpinBox_editingFinished();
    void on_resetButton_clicked();
    void on_option1Combo_currentIndexChanged(int index);
    void on_tearNotchPosSpinBox_valueChanged(double value);
    void on_tearNotchWidthSpinBox_valueChanged(double value);
    void on_tearNotchHeightSpinBox_valueChanged(double value);
    void on_tearNotchShapeCombo_currentIndexChanged(int index);
    void on_m_notchBGroup_buttonClicked(int id);
    void on_tearGroup_toggled(bool on);
    void on_pegGroup_toggled(bool on);
    void on_pegStyleCombo_currentIndexChanged(int index);
    void on_pegPosSpinBox_valueChanged(double value);
    void on_pegWidth_valueChanged(double value);
    void on_pegHeight_valueChanged(double value);
    void on_lockGroup_toggled(bool on);
    void on_lockPosSpinBox_valueChanged(double value);
    void on_lockHeightSpinBox_valueChanged(double value);
    void on_lockStyleComboBox_currentIndexChanged(int index);
    void on_layoutCombo_currentIndexChanged(int index);
    void on_gussetSpinBox_valueChanged(double value);
    void on_additionalOptionSpinBox_valueChanged(double value);
    void on_loadButton_clicked();
    void on_saveButton_clicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    /// The web length along x (two panels, the base and two main spacings) and depth across.
    float WebLength() const;
    float WebDepth() const;
    void UpdateUnfoldedHeight();
    /// Re-maps u of the base mesh onto the current panels.
    void UpdatePanels();
    /// Re-maps v of the base mesh onto the current side panels and spacings.
    void AdjustModelVertices();
    void ChangeFillType();
    void LoadFromData(const QByteArray& bagData);
    /// Applies a record (load may throw) and initialises from it; a refused record leaves the
    /// defaults.
    void ApplyRecord(const std::function<bool()>& load);
    void RefreshArtwork();
    void UpdatePreview();
    void RefreshAfterResize();
    void FitLayoutView();
    void FeatureChanged();
    template <typename T> void StoreFeature(T& field, T value);
    QString FillTypeFile(int fillType) const;

    int m_bagDataIndex = -1;
    QGraphicsScene* m_layoutScene = nullptr;
    QGraphicsRectItem* m_webItem = nullptr;
    QVector<QLineF> m_crossLines;
    QVector<QLineF> m_alongLines;
    QButtonGroup* m_notchBGroup = nullptr;
};

} // namespace ka
