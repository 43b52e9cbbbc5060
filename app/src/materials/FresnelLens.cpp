#include "materials/FresnelLens.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

#include <QCoreApplication>

namespace ka {

FresnelLens::FresnelLens()
    : name(QCoreApplication::translate("FresnelLens", "New Lens"))
{
}

FresnelLens::FresnelLens(const QString& name_, const QImage& displayImage_, const QImage& maskImage_,
                         const FloatImage& materialImage_, const QVector<QVector<QLineF>>& lineData_,
                         float lensDegrees_, float xCentreOffset_, float yCentreOffset_, float width_, float height_)
    : name(name_)
    , lineData(lineData_)
    , displayImage(displayImage_)
    , maskImage(maskImage_)
    , materialImage(materialImage_)
    , lensDegrees(lensDegrees_)
    , xCentreOffset(xCentreOffset_)
    , yCentreOffset(yCentreOffset_)
    , width(width_)
    , height(height_)
{
}

void FresnelLens::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("name"), name);
    reader.ReadValue(QStringLiteral("displayImage"), displayImage);
    reader.ReadValue(QStringLiteral("maskImage"), maskImage);
    reader.ReadValue(QStringLiteral("materialImage"), materialImage);
    reader.ReadValue(QStringLiteral("lineData"), lineData);
    reader.ReadValue(QStringLiteral("lensDegrees"), lensDegrees);
    reader.ReadValue(QStringLiteral("xCentreOffset"), xCentreOffset);
    reader.ReadValue(QStringLiteral("yCentreOffset"), yCentreOffset);
    reader.ReadValue(QStringLiteral("width"), width);
    reader.ReadValue(QStringLiteral("height"), height);
}

void FresnelLens::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("name"), name);
    writer.WriteValue(QStringLiteral("displayImage"), displayImage);
    writer.WriteValue(QStringLiteral("maskImage"), maskImage);
    writer.WriteValue(QStringLiteral("materialImage"), materialImage);
    writer.WriteValue(QStringLiteral("lineData"), lineData);
    writer.WriteValue(QStringLiteral("lensDegrees"), lensDegrees);
    writer.WriteValue(QStringLiteral("xCentreOffset"), xCentreOffset);
    writer.WriteValue(QStringLiteral("yCentreOffset"), yCentreOffset);
    writer.WriteValue(QStringLiteral("width"), width);
    writer.WriteValue(QStringLiteral("height"), height);
}

} // namespace ka
