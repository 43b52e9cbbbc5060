/*
 * Saves, loads and compares a gradient stop; Read and Write must keep using the same two keys.
 */
#include "scene/ColorSlot.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

namespace ka {

ColorSlot::ColorSlot(const QColor& color, float position) : color(color), position(position)
{
}

void ColorSlot::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("color"), color);
    reader.ReadValue(QStringLiteral("position"), position);
}

void ColorSlot::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("color"), color);
    writer.WriteValue(QStringLiteral("position"), position);
}

bool ColorSlot::operator==(const ColorSlot& other) const
{
    // Positions must match exactly, and QColor equality includes the colour model, so equal shades
    // held as RGB and HSV differ.
    return color == other.color && position == other.position;
}

} // namespace ka
