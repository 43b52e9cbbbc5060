#pragma once

#include "templates/TemplateBase.h"
#include "ui_pouchTemplateClass.h"

#include <QByteArray>
#include <QDialog>
#include <QSharedPointer>

#include <functional>

class QGraphicsRectItem;
class QGraphicsScene;
class QShowEvent;

namespace ka {

class DoubleSpinBox;

/// \brief The stand-up pouch dialog: a pouch standing on a folded bottom gusset (front panel,
/// gusset, back panel), sealed at the top, the bottom and both sides, with its gusset and corner
/// styles, artwork direction, tear notches, peg hole, lock, "D" seals and gusset crush seals.
///
/// Opened for a new pouch (empty bag data, index -1) or to edit the pouch at the bag-data index
/// again; accepting adds the pouch, or replaces the edited one, in one "Add Template" step.
class SUPouchTemplate : public QDialog, public TemplateBase, public Ui_pouchTemplateClass
{
    Q_OBJECT
public:
    SUPouchTemplate(const QSharedPointer<Document>& document, bool rearSeam, const QByteArray& bagData,
                    int bagDataIndex, QWidget* parent);
    ~SUPouchTemplate() override;

public Q_SLOTS:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

    void Initialise() override;
    void CreateLayout() override;
    void ReCreateLayout() override;
    void Reset() override;
    void RelayoutArtwork() override;
    void FitVerticalUVs() override;

private Q_SLOTS:
    void on_topSealSpinBox_editingFinished();
    void on_bottomSealSpinBox_editingFinished();
    void on_fillSlider_valueChanged(int value);
    void on_widthSpinBox_editingFinished();
    void on_heightSpinBox_editingFinished();
    void on_resetButton_clicked();
    void on_topSealStyleCombo_currentIndexChanged(int index);
    void on_bottomSealStyleCombo_currentIndexChanged(int index);
    void on_leftSealSpinBox_editingFinished();
    void on_rightSealSpinBox_editingFinished();
    void on_bottomStyleCombo_currentIndexChanged(int index);
    void on_layoutCombo_currentIndexChanged(int index);
    void on_gussetSpinBox_valueChanged(double value);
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
    void on_dSealGroup_toggled(bool on);
    void on_dSealPosSpinBox_valueChanged(double value);
    void on_dSealWidthSpinBox_valueChanged(double value);
    void on_dSealHeightSpinBox_valueChanged(double value);
    void on_crushGroup_toggled(bool on);
    void on_crushShapeCombo_currentIndexChanged(int index);
    void on_crushWidthSpinBox_valueChanged(double value);
    void on_crushHeightSpinBox_valueChanged(double value);
    void on_cornerCombo_currentIndexChanged(int index);
    void on_loadButton_clicked();
    void on_saveButton_clicked();

private:
    void LoadFromData(const QByteArray& data);
    /// Applies a record through load when it is a stand-up pouch's (else warns and resets).
    bool ApplyPouchRecord(const std::function<bool()>& load);
    /// Initialise on an applied record, then what follows it.
    void InitialiseFromRecord();
    /// The gusset-style and corner-style switch: the variant's model with the sizes, seals,
    /// gusset, fill, top seal style and features kept.
    void ApplyPouchStyle();
    /// What follows the Initialise of applied bag data.
    void FinishLoad();
    /// The artwork at the flat pouch's size (w by h + u).
    void RefreshArtwork();
    /// Runs a reshaping step of the engine without its own artwork redraws (the handler draws
    /// the artwork at the pouch's size afterwards).
    void Reshape(const std::function<void()>& step);
    void UpdatePreview();
    void ReframePreview();
    /// Shows the refused entry's warning and puts the stored value back into its box.
    void Refuse(DoubleSpinBox* box, float stored, const QString& title, const QString& text);
    /// A seal entry: refused above limit; true when it stored a new value.
    bool SealEntry(DoubleSpinBox* box, float& seal, float limit, const QString& text);
    /// A width or height entry: refused when widestSeal would take more than a quarter of it;
    /// true when it stored a new value.
    bool SizeEntry(DoubleSpinBox* box, float& size, float widestSeal, const QString& text);
    /// After a seal or size change: the preview, the artwork, the layout and the zipper, unless
    /// refreshes are suppressed.
    void Reshaped(bool sizeChanged);
    /// The steps a feature handler ends with: its value is drawn into the artwork.
    void FeatureChanged();
    /// A feature handler: the value into its parameter, then FeatureChanged.
    template <typename T> void SetFeature(T& field, T value);

    QGraphicsScene* m_layoutScene = nullptr;
    QGraphicsRectItem* m_webItem = nullptr;
    bool m_refreshSuppressed = false;
};

} // namespace ka
