/*
 * Holds a print page of lenses and exchanges it with a document as five named values. Read and
 * Write use the same five keys and types, so what one stores the other finds again. The two lists
 * are passed on as they are, with no check that their lengths agree.
 */
#include "materials/FresnelPattern.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

#include <QCoreApplication>

namespace ka {

FresnelPattern::FresnelPattern()
    : name(QCoreApplication::translate("FresnelPattern", "New Fresnel Pattern"))
{
}

FresnelPattern::FresnelPattern(const QString& name_, const QVector<FresnelLens>& lenses_,
                               const QVector<QPointF>& lensPositions_, float pageWidth_, float pageHeight_)
    : name(name_)
    , lenses(lenses_)
    , lensPositions(lensPositions_)
    , pageWidth(pageWidth_)
    , pageHeight(pageHeight_)
{
}

void FresnelPattern::Read(DocumentReader& reader)
{
    // These key names are the stored format: renaming one here and in Write would leave older
    // documents' values unread.
    reader.ReadValue(QStringLiteral("name"), name);
    reader.ReadValue(QStringLiteral("lenses"), lenses);
    reader.ReadValue(QStringLiteral("lensPositions"), lensPositions);
    reader.ReadValue(QStringLiteral("pageWidth"), pageWidth);
    reader.ReadValue(QStringLiteral("pageHeight"), pageHeight);
}

void FresnelPattern::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("name"), name);
    writer.WriteValue(QStringLiteral("lenses"), lenses);
    writer.WriteValue(QStringLiteral("lensPositions"), lensPositions);
    writer.WriteValue(QStringLiteral("pageWidth"), pageWidth);
    writer.WriteValue(QStringLiteral("pageHeight"), pageHeight);
}

} // namespace ka
