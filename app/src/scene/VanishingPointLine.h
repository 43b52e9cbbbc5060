#pragma once

#include "model/core/Serialise.h"

#include <QLineF>

namespace ka {

/// \brief One camera-calibration line that the user lays along an edge of a photograph: several
/// lines per scene direction meet in that direction's vanishing point.
///
/// Dynamic backgrounds keep their calibration lines as values of this type so the calibration can
/// be edited again; the background editor draws and drags them as items (VanishingPointLineItem).
class VanishingPointLine : public Serialise
{
public:
    /// The direction a line belongs to.
    enum Direction { X = 0, Y = 1, Z = 2 };

    VanishingPointLine();
    VanishingPointLine(const QLineF& line, int vpType);

    /// Same type and every coordinate within 1e-12.
    bool operator==(const VanishingPointLine& other) const;
    bool operator!=(const VanishingPointLine& other) const { return !(*this == other); }

    const QLineF& line() const { return m_line; }
    void setLine(const QLineF& line) { m_line = line; }

    /// A missing "lineData" gives the null line; a missing "vpType" keeps the type.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    qint32 vpType = X;

private:
    QLineF m_line;
};

} // namespace ka
