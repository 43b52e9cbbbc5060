#pragma once

#include "geometry/primitives/AABoundingBox.h"

#include <QDialog>

#include <memory>

class Ui_ModelUnits;

namespace ka {

class Model;

/// \brief Asks in which unit an imported model's or drawing's bare numbers are meant, showing the
/// size each choice would give. The caller scales by ModelUnitFactor(BaseUnits()).
class ModelUnits : public QDialog
{
    Q_OBJECT
public:
    /// kind 1 a DXF or CF2 drawing (no depth row), anything else a 3D model.
    ModelUnits(const AABoundingBox& box, int kind, QWidget* parent);
    ~ModelUnits() override;

    /// Unit code: 0 mm, 1 cm, 2 m, 3 in, 4 ft, 5 yd. Only Continue sets it; a dialog closed
    /// otherwise leaves 0, so the geometry stays as read.
    int BaseUnits() const { return m_baseUnits; }

    /// Millimetres per unit of that code; 1 for an unknown code.
    static double ModelUnitFactor(int code);
    /// Scales the model's geometry from the unit of that code to millimetres (baked into its node
    /// transforms); millimetres and unknown codes leave it as read.
    static void ScaleModel(Model& model, int code);

private Q_SLOTS:
    void on_unitComboBox_currentIndexChanged(int index);
    void accept() override;

private:
    std::unique_ptr<Ui_ModelUnits> ui;
    AABoundingBox m_box;
    int m_baseUnits = 0;
};

} // namespace ka
