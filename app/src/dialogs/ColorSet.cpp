#include "dialogs/ColorSet.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

namespace ka {

void ColorSet::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("topColor"), topColor);
    reader.ReadValue(QStringLiteral("bottomColor"), bottomColor);
}

void ColorSet::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("topColor"), topColor);
    writer.WriteValue(QStringLiteral("bottomColor"), bottomColor);
}

} // namespace ka
