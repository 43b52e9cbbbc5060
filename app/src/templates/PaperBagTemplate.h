#pragma once

#include "templates/TemplateBase.h"

#include "ui_pillowTemplateClass.h"

#include <QByteArray>
#include <QDialog>
#include <QSharedPointer>

class QGraphicsLineItem;
class QGraphicsRectItem;
class QGraphicsScene;
class QShowEvent;

namespace ka {

/// \brief The paper bag dialog: a tube of two panels and two side gussets on a folded base, in one
/// of six styles of flap and base fold, of which the user sets the width, the height, the depth
/// and the fill; accepting adds the bag with its "Base Artwork" label as one undo step.
///
/// It is no bag kind of the template engine: it loads the style's ready-made model, scales it to
/// the sizes, stands its base fold at the depth and lays the artwork panels over the sizes itself.
/// The bag data of its file buttons (".prd") are not stored with the model it adds.
class PaperBagTemplate : public QDialog, public TemplateBase, public Ui_pillowTemplateClass
{
    Q_OBJECT

public:
    /// Neither rearSeam nor bagData is used: the dialog always starts a new bag.
    PaperBagTemplate(const QSharedPointer<Document>& document, bool rearSeam, const QByteArray& bagData,
                     QWidget* parent = nullptr);
    ~PaperBagTemplate() override;

    /// The layout scene of the flat web (millimetres, y down from the web's top edge).
    QGraphicsScene* LayoutScene() const { return m_layoutScene; }

public Q_SLOTS:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

    void Initialise() override;
    void CreateLayout() override;
    void ReCreateLayout() override;
    /// The defaults of the sizes (the flap that of the current style); the materials are released.
    void Reset() override;
    /// Re-maps texture u of the bag over the gussets and panels of the current sizes.
    void RelayoutArtwork() override;

    /// The base flap of the loaded model at its stored depth: 80 for "V Shape Flap", else 100.
    float m_baseFlapHeight = 100.0f;
    /// While set, Initialise keeps the panel fractions across the web.
    bool m_keepPanelFractions = false;

private Q_SLOTS:
    void on_widthSpinBox_editingFinished();
    void on_heightSpinBox_editingFinished();
    void on_depthSpinBox_editingFinished();
    void on_resetButton_clicked();
    void on_fillSlider_valueChanged(int value);
    void on_option1Combo_currentIndexChanged(int index);
    void on_loadButton_clicked();
    void on_saveButton_clicked();

private:
    /// Both panel directions: u over the gussets and panels, v over the base flap and the body.
    void UpdateAllPanels();
    /// Stands the red-marked base fold of mesh 0 exactly d above the green base line.
    void FitBaseToDepth();
    /// Loads the model of the style m_fillType names, keeping the sizes shown.
    void ChangeStyle();
    /// The layout artwork for the web 2(w + d), or 2(w + d + r) with the rear seam, by h + a.
    void RefreshArtwork(bool withRearSeam);
    /// After a size handler: the preview, the artwork and the layout, unless refreshes are off.
    void RefreshAfterResize();
    QString StyleFile(int style) const;

    QGraphicsScene* m_layoutScene = nullptr;
    QGraphicsRectItem* m_webItem = nullptr;
    QGraphicsLineItem* m_baseLine = nullptr;
    bool m_refreshSuppressed = false;
};

} // namespace ka
