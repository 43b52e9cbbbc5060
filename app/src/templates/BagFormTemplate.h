#pragma once

#include "templates/TemplateBase.h"

#include "ui_pillowTemplateClass.h"

#include <QDialog>
#include <QStringList>

class QGraphicsLineItem;
class QGraphicsRectItem;
class QGraphicsScene;

namespace ka {

/// What tells one bag kind on the shared bag form from another.
struct BagFormKind
{
    int templateType = 0;
    /// Settings key of the window geometry.
    QString geometryKey;
    /// The template model files by fill type (names in the template folder).
    QStringList files;
    QString loadTitle, saveTitle, filter;
    /// Where a hole punch moves a hole that sits higher than the new hole is tall.
    float lowPegPosition = 5.0f;
    /// The depth is the bag's own (gussets): kept and applied again across a fill-type switch.
    bool keepsDepth = false;
    /// A tear notch stays on the bag: its position at most the width less the notch.
    bool clampsNotch = true;
};

/// \brief The bag dialogs on the shared bag form (pillow, gusseted...): size, seals, fill type,
/// features and fill, the bag data files, the flat layout and the live preview, and adding the
/// bag to the project with its "Base Artwork" label and its record.
///
/// A kind's dialog derives from this, says in its constructor which controls it shows, draws its
/// flat web (CreateLayout) and calls Open. The controls reach the slots by their object names.
class BagFormTemplate : public QDialog, public TemplateBase, public Ui_pillowTemplateClass
{
    Q_OBJECT

public:
    ~BagFormTemplate() override;

    void ReCreateLayout() override;
    void Reset() override;

    /// The layout scene of the flat web (millimetres, y down from the web's top edge).
    QGraphicsScene* LayoutScene() const { return m_layoutScene; }

public Q_SLOTS:
    void accept() override;

protected Q_SLOTS:
    void on_topSealSpinBox_editingFinished();
    void on_bottomSealSpinBox_editingFinished();
    void on_fillSlider_valueChanged(int value);
    void on_widthSpinBox_editingFinished();
    void on_heightSpinBox_editingFinished();
    void on_depthSpinBox_editingFinished();
    void on_resetButton_clicked();
    void on_topSealStyleCombo_currentIndexChanged(int index);
    void on_bottomSealStyleCombo_currentIndexChanged(int index);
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
    BagFormTemplate(const QSharedPointer<Document>& document, const BagFormKind& kind, int bagDataIndex,
                    QWidget* parent);
    void showEvent(QShowEvent* event) override;

    /// Builds the form on the dialog and binds the slots: the first step of a kind's constructor.
    void SetUpForm();
    /// The form as every bag kind shows it: units, name, no side seals, no notch location.
    void FinishForm(const QString& templateName);
    /// Shapes the first bag: from bagData when there is an index, else from the defaults.
    void Open(const QByteArray& bagData);
    /// Shapes the bag from the parameters and shows it: false (after telling the user) when the
    /// template model is missing.
    bool ShapeForDialog();
    /// The controls every kind shows, filled from the parameters (the caller holds the guard).
    void LoadSharedControls();
    void ClearLayoutItems();
    /// A line of the flat layout (disabled, at z).
    static QGraphicsLineItem* AddLayoutLine(QGraphicsScene* scene, const QLineF& line, const QColor& colour, qreal z);
    /// Lengths that only the fields' own ranges bound.
    static constexpr double kNoLimit = 1e30;
    QString KindFile(int fillType) const;
    /// The depth factor that goes with a width factor; the depth stays by default.
    virtual float WidthDepthScale(float sx) const;
    /// After a fill-type switch: the rear seal shown before it applied again (kinds with one).
    virtual void RestoreRearSeal(double mm);
    /// After a width change: side seals fitted again (kinds with them).
    virtual void FitKindSideSeals();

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

    BagFormKind m_kind;
    int m_bagDataIndex = -1;
    QGraphicsScene* m_layoutScene = nullptr;
    QGraphicsRectItem* m_webItem = nullptr;
    QGraphicsLineItem* m_topSealLine = nullptr;
    QGraphicsLineItem* m_bottomSealLine = nullptr;

private:
    void LoadFromData(const QByteArray& bagData);
    void ChangeFillType();
    /// Initialise with the parameters of a record just applied, then the layout and artwork.
    void InitialiseFromRecord();
    bool ApplyKindRecord(const std::function<bool()>& load);
};

} // namespace ka
