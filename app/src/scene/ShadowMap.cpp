#include "scene/ShadowMap.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

#include <QCoreApplication>

namespace ka {

ShadowMap::ShadowMap() : name(QCoreApplication::translate("QApplication", "Default Map"))
{
    lights.append(ShadowLight());
}

ShadowMap::ShadowMap(const QString& name, const QVector<ShadowLight>& lights) : lights(lights), name(name)
{
    if (this->lights.isEmpty())
        this->lights.append(ShadowLight());
}

ShadowMap::ShadowMap(const ShadowMap& other)
    : Serialise(other), lights(other.lights), name(other.name), valid(other.valid)
{
    if (lights.isEmpty())
        lights.append(ShadowLight());
}

void ShadowMap::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("name"), name);
    reader.ReadValue(QStringLiteral("lights"), lights);
    reader.ReadValue(QStringLiteral("valid"), valid);
}

void ShadowMap::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("name"), name);
    writer.WriteValue(QStringLiteral("lights"), lights);
    writer.WriteValue(QStringLiteral("valid"), valid);
}

} // namespace ka
