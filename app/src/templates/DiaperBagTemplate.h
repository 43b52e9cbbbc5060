#pragma once

#include "templates/TemplateBase.h"

#include "ui_pillowTemplateClass.h"

#include <QByteArray>
#include <QDialog>
#include <QVector>

class QGraphicsRectItem;
class QGraphicsScene;
class QShowEvent;

namespace ka {

class DoubleSpinBox;

/// \brief The diaper bag dialog: one ready-made film pack of which the user sets the width, the
/// height and the gusset depth, with its live preview and the flat film sheet; accepting adds the
/// pack with its "Base Artwork" label as one undoable step.
///
/// The template list opens it for a new pack. It does not use the engine's bag shaping: it scales
/// its model directly, keeps its texture panels on the sheet's fold lines and builds its own
/// "Add Template" step. The pack's parameters go to and come from diaper bag data files (.dbd).
class DiaperBagTemplate : public QDialog, public TemplateBase, public Ui_pillowTemplateClass
{
    Q_OBJECT

public:
    /// The int and bagData are not used: the dialog always starts from its defaults.
    DiaperBagTemplate(const QSharedPointer<Document>& document, int unused, const QByteArray& bagData,
                      QWidget* parent = nullptr);
    ~DiaperBagTemplate() override;

    void Initialise() override;
    void CreateLayout() override;
    void ReCreateLayout() override;
    /// The defaults: w 185, h 205, d 80 and the sheet's addition 2d + h.
    void Reset() override;
    /// Puts the texture panels of the model on the fold lines of the current sheet.
    void RelayoutArtwork() override;

    QGraphicsScene* LayoutScene() const { return m_layoutScene; }
    /// The sheet's vertical fold lines (their x) and horizontal ones (their y), as drawn and as
    /// handed to the artwork label.
    QVector<float> AcrossLines() const;
    QVector<float> AlongLines() const;

public Q_SLOTS:
    void accept() override;

private Q_SLOTS:
    void on_widthSpinBox_valueChanged(double value);
    void on_heightSpinBox_valueChanged(double value);
    void on_depthSpinBox_valueChanged(double value);
    void on_resetButton_clicked();
    void on_fillSlider_valueChanged(int value);
    void on_loadButton_clicked();
    void on_saveButton_clicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    /// Reads the template model; false (the user told, only Cancel left) when it is missing or
    /// damaged.
    bool LoadModel();
    /// Brings each axis of the freshly read model to the parameters and its texture panels onto
    /// the sheet.
    void FitModelToSizes();
    /// The size handlers' work: the field's length into value, that axis of the model brought to it.
    void SizeChanged(int axis, DoubleSpinBox& box, float& value);
    void FitLayout();

    QGraphicsScene* m_layoutScene = nullptr;
    QGraphicsRectItem* m_webItem = nullptr;
};

} // namespace ka
