#pragma once

#include "model/core/Serialise.h"

#include <QColor>

namespace ka {

/// \brief The two colours of a background gradient (top and bottom), stored as ".bcs" files.
class ColorSet : public Serialise
{
public:
    ColorSet() = default;
    ColorSet(const ColorSet&) = default;
    ColorSet& operator=(const ColorSet&) = default;

    /// A key that is absent leaves its colour as it is.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    QColor topColor = QColor(128, 128, 128, 255);
    QColor bottomColor = QColor(128, 128, 128, 255);
};

} // namespace ka
