#pragma once

#include "templates/BagFormTemplate.h"

namespace ka {

/// \brief The pillow bag dialog: a flat tube sealed across the top and the bottom with a fin or
/// lap seal down the back, in four fill types (the last, "Square", with a depth of its own).
///
/// Built on the stack by its caller and run with exec().
class PillowTemplate : public BagFormTemplate
{
    Q_OBJECT

public:
    /// rearSeam is not used by the pillow. bagData is a stored bag record (or empty); it is applied
    /// when bagDataIndex is not negative. Reopened from the project, the pillow adds a new bag.
    PillowTemplate(const QSharedPointer<Document>& document, bool rearSeam, const QByteArray& bagData,
                   int bagDataIndex, QWidget* parent = nullptr);
    ~PillowTemplate() override;

    void Initialise() override;
    void CreateLayout() override;
    void RelayoutArtwork() override;

private Q_SLOTS:
    void on_rearSealSpinBox_editingFinished();
    void on_rearSealStyleCombo_currentIndexChanged(int index);

private:
    float WidthDepthScale(float sx) const override;
    void RestoreRearSeal(double mm) override;
};

} // namespace ka
