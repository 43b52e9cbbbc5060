#pragma once

#include "model/core/Serialise.h"

#include <QColor>

namespace ka {

/// \brief One stop of a colour gradient: a colour at a place along the gradient.
///
/// Gradients are vectors of stops in any order (painters add each stop at its own position);
/// the shadow lights and the lighting projects store theirs as lists of these records under
/// "color" and "position". A key missing from a file leaves its field as it was.
class ColorSlot : public Serialise
{
public:
    ColorSlot() = default;
    ColorSlot(const QColor& color, float position);
    ColorSlot(const ColorSlot& other) = default;
    ColorSlot& operator=(const ColorSlot& other) = default;

    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    bool operator==(const ColorSlot& other) const;
    bool operator!=(const ColorSlot& other) const { return !(*this == other); }

    QColor color{0, 0, 0, 255};
    /// 0 at the start of the gradient, 1 at its end.
    float position = 0.0f;
};

} // namespace ka
