#include "model/core/ArchiveFormat.h"

#include <QCoreApplication>
#include <QDataStream>

namespace ka::archive {

QString RootKey()
{
    return QStringLiteral("labelEdge");
}

QString SingleKey()
{
    return QStringLiteral("single");
}

QString MetaKey()
{
    return QStringLiteral("meta");
}

void ConfigureStream(QDataStream& stream)
{
    static_assert(QDataStream::Qt_5_6 == 17, "the archive's value layouts are those of stream version 17");
    stream.setVersion(QDataStream::Qt_5_6);
    stream.setByteOrder(QDataStream::BigEndian);
    stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

QString Tr(const char* text)
{
    return QCoreApplication::translate("ka::App", text);
}

Exception CorruptData(const QString& detail)
{
    if (detail.isEmpty())
        return Exception(Tr("Read corrupt data"), 1);
    return Exception(Tr("Read corrupt data: %1").arg(detail), 1);
}

} // namespace ka::archive
