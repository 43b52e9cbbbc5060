#pragma once

#include "templates/TemplateBase.h"

#include <QDialog>

#include <memory>

class QGraphicsRectItem;
class QGraphicsScene;
class Ui_pillowTemplateClass;

namespace ka {

/// \brief The common dialog of the open board boxes with a front lip (display tray, wrapper) on
/// the bag templates' form: width, height, depth and lip fit the template model, the texture is
/// laid across the die-line's panels again, and the pack is added as a shelf base with its
/// "Base Artwork" label. The parameters travel in bag data files.
class LippedBoxTemplate : public QDialog, public TemplateBase
{
    Q_OBJECT

public:
    /// What tells the two boxes apart besides their geometry: names, file, settings key, texts.
    struct Kind
    {
        const char* name;          // "Display Tray Template"
        const char* file;          // "/Display Tray.tpm"
        const char* geometryKey;   // "Templates/DisplayTrayGeom"
        const char* loadTitle;
        const char* saveTitle;
        const char* filter;
        const char* loadFailedTitle;
        const char* saveFailedTitle;
    };

    ~LippedBoxTemplate() override;

    void Initialise() override;
    void ReCreateLayout() override;
    void RelayoutArtwork() override {}

    // Read by tests.
    Ui_pillowTemplateClass& Form() { return *m_ui; }
    const Model* TemplateModel() const { return m_model; }
    QGraphicsScene* LayoutScene() const { return m_scene; }
    QGraphicsRectItem* Outline() const { return m_outline; }
    float Width() const { return m_width; }
    float Height() const { return m_height; }
    float Depth() const { return m_sideDepth; }
    float Lip() const { return m_topSealHeight; }
    float FlapBand() const { return m_unfoldedHeightAddition; }

public Q_SLOTS:
    void accept() override;
    void on_widthSpinBox_valueChanged();
    void on_heightSpinBox_valueChanged();
    void on_depthSpinBox_valueChanged();
    void on_topSealSpinBox_valueChanged();
    void on_resetButton_clicked();
    void on_loadButton_clicked();
    void on_saveButton_clicked();

protected:

    LippedBoxTemplate(const QSharedPointer<Document>& document, QWidget* parent, const Kind& kind);
    /// The tail of construction: names, decimals, Initialise (called by the kind's constructor
    /// once its own members are set).
    void Finish();

    void showEvent(QShowEvent* event) override;
    /// After the model was scaled along axis (0 x, 1 y, 2 z) by a size change.
    virtual void AfterScale(int axis, float factor) = 0;
    /// After the bounds of a size change were updated.
    virtual void AfterBounds(int axis) { Q_UNUSED(axis); }
    /// Lays the texture across the panels for the current sizes.
    virtual void Remap() = 0;
    /// The v span the lip's texture coordinates are measured against.
    virtual float LipSpan() const = 0;
    /// Label width and the guides of the added pack.
    virtual float LabelWidth() const = 0;
    virtual QVector<float> VerticalGuides() const = 0;
    virtual QVector<float> HorizontalGuides() const = 0;
    /// At the end of Initialise, the model loaded.
    virtual void AfterInitialise() {}
    /// After a data file was read and the model loaded again.
    virtual void AfterDataLoad() {}

    void SizeChanged(int axis, float value, float& member);
    /// The seal sizes, styles and flags of the bag record, none of which a box has.
    void ClearSeals();
    /// The die-line: outline width x (H + L), the body's first panel from x = o, the glue fold
    /// at glueFold, the side flaps' ends at flapLine below the top.
    void DrawLippedDieline(float o, float glueFold, float width, float flapLine);

    std::unique_ptr<Ui_pillowTemplateClass> m_ui;
    QGraphicsScene* m_scene = nullptr;
    QGraphicsRectItem* m_outline = nullptr;
    const Kind m_kind;
};

} // namespace ka
