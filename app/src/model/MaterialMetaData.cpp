#include "model/MaterialMetaData.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

namespace ka {

MaterialMetaData::MaterialMetaData()
    : name(QStringLiteral("New Material")), category(QStringLiteral("General"))
{
}

MaterialMetaData::MaterialMetaData(const QString& filename)
    : filename(filename), name(QStringLiteral("")), category(QStringLiteral(""))
{
}

QIcon MaterialMetaData::DefaultIcon()
{
    return QIcon(QStringLiteral(":/resource/iconlrge.png"));
}

void MaterialMetaData::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("filename"), filename);
    reader.ReadValue(QStringLiteral("name"), name);
    reader.ReadValue(QStringLiteral("category"), category);
    reader.ReadValue(QStringLiteral("icon"), icon);
    reader.ReadValue(QStringLiteral("type"), type);
    m_defaultIconKey = 0;
    if (icon.isNull()) {
        icon = DefaultIcon();
        m_defaultIconKey = icon.cacheKey();
    }
}

void MaterialMetaData::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("filename"), filename);
    writer.WriteValue(QStringLiteral("name"), name);
    writer.WriteValue(QStringLiteral("category"), category);
    // The stand-in picture would be stored as a pixmap of its own, in a form that changes again
    // with every save; the file keeps what it had: no icon.
    const bool standIn = m_defaultIconKey != 0 && icon.cacheKey() == m_defaultIconKey;
    writer.WriteValue(QStringLiteral("icon"), standIn ? QIcon() : icon);
    writer.WriteValue(QStringLiteral("type"), type);
}

bool MaterialMetaData::operator==(const MaterialMetaData& other) const
{
    return name == other.name && category == other.category && type == other.type;
}

} // namespace ka
