#include "templates/BagTemplateInfo.h"

#include "common/SharedDataFolder.h"
#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

#include <QDir>

namespace ka {

QString BagTemplateInfo::ReRootTemplateFile(const QString& stored)
{
    const QString native = QDir::toNativeSeparators(stored);
    const int p = std::max(native.lastIndexOf(QLatin1Char('\\')), native.lastIndexOf(QLatin1Char('/')));
    return SharedDataFolder() + QStringLiteral("/Templates/Flexibles/") + native.mid(p + 1);
}

void BagTemplateInfo::Read(DocumentReader& reader)
{
#define ZUNO_BAG_READ(kind, field, value) reader.ReadValue(QStringLiteral(#field), field);
    ZUNO_BAG_FIELDS(ZUNO_BAG_READ)
#undef ZUNO_BAG_READ
    m_templateFile = ReRootTemplateFile(m_templateFile);
}

void BagTemplateInfo::Write(DocumentWriter& writer) const
{
#define ZUNO_BAG_WRITE(kind, field, value) writer.WriteValue(QStringLiteral(#field), field);
    ZUNO_BAG_FIELDS(ZUNO_BAG_WRITE)
#undef ZUNO_BAG_WRITE
}

void BagTemplateWriter::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("data"), data);
}

void BagTemplateWriter::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("data"), data);
}

} // namespace ka
