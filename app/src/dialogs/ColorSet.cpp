#include "dialogs/ColorSet.h"

#include "model/DocumentReader.h"
#include "model/DocumentWriter.h"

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
