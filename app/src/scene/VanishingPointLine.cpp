/*
 * Compares, loads and stores one typed calibration line through the document reader and writer,
 * under the keys "lineData" and "vpType".
 */
#include "scene/VanishingPointLine.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

#include <cmath>

namespace ka {

VanishingPointLine::VanishingPointLine() = default;

VanishingPointLine::VanishingPointLine(const QLineF& line, int vpType) : vpType(vpType), m_line(line) {}

bool VanishingPointLine::operator==(const VanishingPointLine& other) const
{
    const QLineF& a = m_line;
    const QLineF& b = other.m_line;
    // Ends are compared in order, so the same segment with its ends swapped counts as different.
    constexpr double tolerance = 1e-12;
    return vpType == other.vpType && std::abs(a.x1() - b.x1()) <= tolerance && std::abs(a.y1() - b.y1()) <= tolerance
           && std::abs(a.x2() - b.x2()) <= tolerance && std::abs(a.y2() - b.y2()) <= tolerance;
}

void VanishingPointLine::Read(DocumentReader& reader)
{
    // A fresh local is read instead of m_line, so an earlier line cannot survive when the value is
    // absent.
    QLineF stored;
    reader.ReadValue(QStringLiteral("lineData"), stored);
    reader.ReadValue(QStringLiteral("vpType"), vpType);
    m_line = stored;
}

void VanishingPointLine::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("lineData"), m_line);
    writer.WriteValue(QStringLiteral("vpType"), vpType);
}

} // namespace ka
