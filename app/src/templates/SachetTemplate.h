#pragma once

#include "templates/BagFormTemplate.h"

namespace ka {

/// \brief The sachet dialog: a small flat pack sealed on all four sides, front and back side by
/// side on the web and folded at its centre, with tear notches on either side or both.
///
/// Built on the stack by its caller and run with exec().
class SachetTemplate : public BagFormTemplate
{
    Q_OBJECT

public:
    /// rearSeam is kept as the bag's rear seam flag; bagData and bagDataIndex as for the pillow.
    SachetTemplate(const QSharedPointer<Document>& document, bool rearSeam, const QByteArray& bagData,
                   int bagDataIndex, QWidget* parent = nullptr);
    ~SachetTemplate() override;

    void Initialise() override;
    void CreateLayout() override;
    void RelayoutArtwork() override;

private Q_SLOTS:
    void on_leftSealSpinBox_editingFinished();
    void on_rightSealSpinBox_editingFinished();
    void on_m_notchBGroup_idClicked(int id);

private:
    float WidthDepthScale(float sx) const override;
    void FitKindSideSeals() override;
    void SideSealsChanged();
};

} // namespace ka
