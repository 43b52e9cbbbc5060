#pragma once

#include "templates/TemplateBase.h"

#include <QDialog>

#include <memory>

class QGraphicsRectItem;
class QGraphicsScene;
class Ui_boxTemplateClass;

namespace ka {

/// \brief A corrugated shipping box of the user's width, height and depth, with its glue flap
/// and end flaps, laid out as the flat die-line: the common dialog of the vertical shipper (body
/// panels stacked down the die-line) and the horizontal one (body panels across it).
///
/// Flap position and folding pick one of four stored models; each size change rescales it,
/// refits the end flaps by their code colours and lays the texture across the panels again.
class ShipperTemplate : public QDialog, public TemplateBase
{
    Q_OBJECT

public:
    ~ShipperTemplate() override;

    void Initialise() override;
    void CreateLayout() override;
    void ReCreateLayout() override;
    void Reset() override;
    void RelayoutArtwork() override;

    void UpdateVerticalMapping();
    void UpdateFlapClearance();
    void LoadVariant();
    /// Horizontal shipper: the flap tip markers where the end flaps meet.
    void PlaceEndFlapMarkers();

    // Read by tests.
    Ui_boxTemplateClass& Form() { return *m_ui; }
    const Model* TemplateModel() const { return m_model; }
    QGraphicsScene* LayoutScene() const { return m_scene; }
    bool Vertical() const { return m_vertical; }
    float GlueFlap() const { return m_vertical ? m_topSealHeight : m_rearSealWidth; }
    float EndFlap() const { return m_vertical ? m_flapWidth : m_flapHeight; }
    bool FlapClearance() const { return m_flapClearance; }
    float Width() const { return m_width; }
    float Height() const { return m_height; }
    float Depth() const { return m_sideDepth; }

public Q_SLOTS:
    void accept() override;
    void on_widthSpinBox_valueChanged();
    void on_heightSpinBox_valueChanged();
    void on_depthSpinBox_valueChanged();
    void on_resetButton_clicked();
    void on_flapPositionCombo_currentIndexChanged(int);
    void on_flapFoldingCombo_currentIndexChanged(int);

protected:
    ShipperTemplate(const QSharedPointer<Document>& document, QWidget* parent, bool vertical);
    void showEvent(QShowEvent* event) override;

private:
    float& GlueFlapRef() { return m_vertical ? m_topSealHeight : m_rearSealWidth; }
    float& EndFlapRef() { return m_vertical ? m_flapWidth : m_flapHeight; }
    bool SecondPosition() const;
    void FillBreaks();
    void SetTextureBreaksAcross();
    void SetTextureBreaksDown();
    /// After a size change: refit, redraw and re-frame.
    void FinishSizeChange();

    std::unique_ptr<Ui_boxTemplateClass> m_ui;
    QGraphicsScene* m_scene = nullptr;
    QGraphicsRectItem* m_outline = nullptr;
    float m_origGlueFlap = 0.0f;
    bool m_flapClearance = false;
    const bool m_vertical;
};

} // namespace ka
