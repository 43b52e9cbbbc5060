/*
 * Reads a font file into one byte array; construction loads it, and Load can replace the contents
 * later.
 */
#include "gl/BitmapFont.h"

#include "model/core/Exception.h"

#include <QCoreApplication>
#include <QFile>

namespace ka {

BitmapFont::BitmapFont(const QString& fileName)
{
    Load(fileName);
}

QSharedPointer<BitmapFont> BitmapFont::Make(const QString& fileName)
{
    return QSharedPointer<BitmapFont>::create(fileName);
}

void BitmapFont::Load(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        KA_THROW(QCoreApplication::translate("ka::BitmapFont", "Unable to load font file %1").arg(fileName), 0);
    QByteArray data = file.readAll();
    if (data.size() != file.size())
        KA_THROW(QCoreApplication::translate("ka::BitmapFont", "Unable to load font file %1").arg(fileName), 0);
    // The member changes only after a complete read, so a failed Load throws with the earlier
    // bytes still in place.
    m_data = std::move(data);
}

void BitmapFont::Clear()
{
    m_data.clear();
    m_data.squeeze();
}

} // namespace ka
