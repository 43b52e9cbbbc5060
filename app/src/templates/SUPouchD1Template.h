#pragma once

#include "templates/TemplateBase.h"
#include "ui_pillowTemplateClass.h"

#include <QDialog>
#include <QSharedPointer>
#include <QVector>

class QGraphicsRectItem;
class QGraphicsScene;
class QShowEvent;

namespace ka {

/// \brief The stand-up pouch with a tap: two ready-made pouches ("Staight Sided", "Curve
/// Sided"), each of fixed proportions with its tap a mesh of its own, of which the user sets the
/// width, the height and the fill.
///
/// It is no bag kind of the template engine: it loads, re-maps and adds its model itself, keeps no
/// bag record and no window geometry, and always adds a new model.
class SUPouchD1Template : public QDialog, public TemplateBase, public Ui_pillowTemplateClass
{
    Q_OBJECT
public:
    SUPouchD1Template(const QSharedPointer<Document>& document, bool rearSeam, QWidget* parent);
    ~SUPouchD1Template() override;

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

    /// The bands of the flat layout: between the front and the back panel (straight-sided) or
    /// before the front panel (curve-sided), and the curve-sided pouch's band between the panels.
    float m_gussetBand = 0.0f;
    float m_sideBand = 0.0f;
    /// The lines of the last drawn layout, handed to the artwork label too.
    QVector<float> m_acrossLines, m_alongLines;

private Q_SLOTS:
    void on_topSealSpinBox_editingFinished();
    void on_rearSealSpinBox_editingFinished();
    void on_bottomSealSpinBox_editingFinished();
    void on_fillSlider_valueChanged(int value);
    void on_widthSpinBox_editingFinished();
    void on_heightSpinBox_editingFinished();
    void on_resetButton_clicked();
    void on_topSealStyleCombo_currentIndexChanged(int index);
    void on_bottomSealStyleCombo_currentIndexChanged(int index);
    void on_leftSealSpinBox_editingFinished();
    void on_rightSealSpinBox_editingFinished();
    void on_option1Combo_currentIndexChanged(int index);

private:
    bool Straight() const;
    void ApplyPouchStyle();
    void RefreshArtwork();
    /// The body's own extent along an axis (the tap does not count).
    float BodyExtent(int axis) const;
    void SizeChanged();

    QGraphicsScene* m_layoutScene = nullptr;
    QGraphicsRectItem* m_webItem = nullptr;
    bool m_styleSwitching = false;
    bool m_refreshSuppressed = false;
    /// The nodes the "Base Artwork" label goes on, checked against the model when it is loaded.
    QVector<int> m_labelNodes;
};

} // namespace ka
