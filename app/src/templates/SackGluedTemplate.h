#pragma once

#include "templates/TemplateBase.h"

#include "ui_pillowTemplateClass.h"

#include <QDialog>
#include <QVector>

class QGraphicsRectItem;
class QGraphicsScene;

namespace ka {

/// \brief The glued multi-wall sack dialog: a tube with a glued long lap seam, gusseted sides and
/// a top and a bottom flap, in three bag styles with the long lap on the left or the right.
///
/// The sack loads one of six ready-made models and scales it directly to the sizes, re-maps its
/// texture so that the artwork panels follow them and, for the "PVSE" styles, stretches the flaps
/// lying on its ends. Accepting adds the sack with its "Base Artwork" label in one undo step; the
/// sack stores no bag record with the model.
class SackGluedTemplate : public QDialog, public TemplateBase, public Ui_pillowTemplateClass
{
    Q_OBJECT

public:
    /// The int and the bag data are not used: the sack always starts from its defaults.
    SackGluedTemplate(const QSharedPointer<Document>& document, int unused, const QByteArray& bagData,
                      QWidget* parent = nullptr);
    ~SackGluedTemplate() override;

    void Initialise() override;
    void CreateLayout() override;
    void ReCreateLayout() override;
    void Reset() override;
    /// Re-maps u of the base mesh onto the panels across the sheet.
    void RelayoutArtwork() override;

    QGraphicsScene* LayoutScene() const { return m_layoutScene; }

public Q_SLOTS:
    void accept() override;

private Q_SLOTS:
    void on_widthSpinBox_editingFinished();
    void on_heightSpinBox_editingFinished();
    void on_depthSpinBox_editingFinished();
    void on_resetButton_clicked();
    void on_fillSlider_valueChanged(int value);
    void on_gussetSpinBox_valueChanged(double value);
    void on_option1Combo_currentIndexChanged(int index);
    void on_layoutCombo_currentIndexChanged(int index);
    void on_additionalOptionSpinBox_valueChanged(double value);
    void on_loadButton_clicked();
    void on_saveButton_clicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    /// A flap lying on an end of the sack: the vertices that stretch with the flap size, each as
    /// its share of the flap's length in the model as loaded, and the vertices of the end face it
    /// is measured on. fromTop: the flap hangs from the end face's largest z, else its smallest.
    struct EndFlap {
        QVector<int> flap;
        QVector<float> shares;
        QVector<int> face;
        bool fromTop = true;
    };

    /// The bag style (0 to 2) and the long-lap side (0 left, 1 right) the combos show.
    int Style() const;
    int LapSide() const;
    QString VariantFile(int style, int lapSide) const;
    /// Shows the style and side of the parameters in the combos, handlers quiet.
    void ShowVariant();
    /// Re-maps both texture directions and reshapes the flaps after a size or flap change.
    void RefreshPanels();
    void ShapeEnds();
    void ChangeBagStyle();
    void CaptureEndFlaps();
    void ShapeEnd(const EndFlap& end, float ratio);
    /// The sack's depth in the model: that of its end faces, which the flaps never pass.
    float ModelDepth() const;
    /// Scales the model along one axis to length, as the size handlers do.
    void ScaleAxisTo(int axis, float length);
    void RefreshAfterChange();
    /// The layout artwork of the sheet (2(w + d) + extra) x (h + a).
    void RefreshArtwork(float extra, bool whole);
    void ApplyRecord(const std::function<bool()>& load);

    QGraphicsScene* m_layoutScene = nullptr;
    QGraphicsRectItem* m_webItem = nullptr;
    bool m_refreshSuppressed = false;
    EndFlap m_redFlap, m_blueFlap;
};

} // namespace ka
