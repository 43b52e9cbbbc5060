#pragma once

#include "templates/BagFormTemplate.h"

namespace ka {

/// \brief The gusseted bag dialog: back panel, side gusset, front panel and side gusset in one
/// tube, sealed across the top and the bottom, with the artwork laid out in one of four panel
/// orders.
///
/// Built on the stack by its caller and run with exec().
class GussetTemplate : public BagFormTemplate
{
    Q_OBJECT

public:
    /// rearSeam is not used by the gusseted bag; bagData and bagDataIndex as for the pillow.
    GussetTemplate(const QSharedPointer<Document>& document, bool rearSeam, const QByteArray& bagData,
                   int bagDataIndex, QWidget* parent = nullptr);
    ~GussetTemplate() override;

    void Initialise() override;
    void CreateLayout() override;
    void RelayoutArtwork() override;

protected:
    /// A gusseted kind of its own (the quatro bag): its kind and name.
    GussetTemplate(const QSharedPointer<Document>& document, const BagFormKind& kind, const QString& templateName,
                   const QByteArray& bagData, int bagDataIndex, QWidget* parent);

private Q_SLOTS:
    void on_layoutCombo_currentIndexChanged(int index);
};

/// \brief The quatro gusseted bag dialog: a gusseted bag whose four vertical corners are sealed
/// too (the corner seals come with bag data only).
class QuatroTemplate : public GussetTemplate
{
    Q_OBJECT

public:
    /// rearSeam is kept as the bag's rear seam flag; bagData and bagDataIndex as for the pillow.
    QuatroTemplate(const QSharedPointer<Document>& document, bool rearSeam, const QByteArray& bagData,
                   int bagDataIndex, QWidget* parent = nullptr);
    ~QuatroTemplate() override;
};

} // namespace ka
