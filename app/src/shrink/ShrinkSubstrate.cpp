#include "shrink/ShrinkSubstrate.h"

#include "common/SharedDataFolder.h"
#include "formats/io/FileNameEscapes.h"
#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/SingleObjectFile.h"

#include <QDir>

namespace ka {

ShrinkSubstrate::ShrinkSubstrate(float horizShrink_, float vertShrink_, float horizTension_, float vertTension_)
    : horizShrink(horizShrink_), vertShrink(vertShrink_), horizTension(horizTension_), vertTension(vertTension_)
{
}

void ShrinkSubstrate::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("horizShrink"), horizShrink);
    reader.ReadValue(QStringLiteral("vertShrink"), vertShrink);
    reader.ReadValue(QStringLiteral("horizTension"), horizTension);
    reader.ReadValue(QStringLiteral("vertTension"), vertTension);
}

void ShrinkSubstrate::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("horizShrink"), horizShrink);
    writer.WriteValue(QStringLiteral("vertShrink"), vertShrink);
    writer.WriteValue(QStringLiteral("horizTension"), horizTension);
    writer.WriteValue(QStringLiteral("vertTension"), vertTension);
}

QString ShrinkSubstrate::Folder()
{
    return SharedDataFolder() + QStringLiteral("/Substrates");
}

QString ShrinkSubstrate::FilePath(const QString& name)
{
    // Names stay plain in memory and are escaped only here, so saving twice never escapes twice.
    return Folder() + QLatin1Char('/') + EncodeFileNameCharacters(name) + QStringLiteral(".sss");
}

QStringList ShrinkSubstrate::Names()
{
    return CollectNamesBySuffix(Folder(), {QStringLiteral("sss")});
}

void ShrinkSubstrate::Save(const QString& name) const
{
    QDir().mkpath(Folder());
    SaveSingleObject(FilePath(name), *this, {}, 4);
}

ShrinkSubstrate ShrinkSubstrate::Load(const QString& name)
{
    ShrinkSubstrate substrate;
    LoadSingleObject(FilePath(name), substrate);
    return substrate;
}

} // namespace ka
