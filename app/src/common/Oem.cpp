#include "common/Oem.h"

#include <QFile>
#include <QFileInfo>
#include <QResource>
#include <QXmlStreamReader>
#include <QtDebug>

namespace ka {

namespace {

const char* const kOemAttributes[] = {
    "Applicationname",     "Companyname", "Companydomain", "Projectextension", "Applicationnamelite",
    "Applicationnameshort", "HybridSupport",
};
constexpr int kOemAttributeCount = int(sizeof(kOemAttributes) / sizeof(kOemAttributes[0]));

struct OemImageEntry
{
    int id;
    const char* file;
};

const OemImageEntry kOemImages[] = {
    {0, "splash.png"},
    {1, "winIcon.png"},
    {2, "logo.png"},
    {3, "splashlite.png"},
};

// Bytes of a resource, inflated when rcc stored it compressed. Plain files are read as they are.
QByteArray OemResourceBytes(const QString& path, bool* found)
{
    QResource resource(path);
    if (resource.isValid() && resource.data()) {
        *found = true;
        const QByteArray raw(reinterpret_cast<const char*>(resource.data()), int(resource.size()));
        if (resource.compressionAlgorithm() == QResource::ZlibCompression)
            return qUncompress(raw);
        if (resource.compressionAlgorithm() == QResource::NoCompression)
            return raw;
        // Other algorithms: let QFile do the decoding.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    if (!path.startsWith(QLatin1Char(':'))) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            *found = true;
            return file.readAll();
        }
    }
    *found = false;
    return QByteArray();
}

} // namespace

Oem::Oem()
{
    ReadStrings(QStringLiteral(":/oem/strings.xml"));
}

Oem::Oem(const QString& stringsPath)
{
    ReadStrings(stringsPath);
}

const QString& Oem::NotFound()
{
    static const QString s = QStringLiteral("notfound");
    return s;
}

void Oem::ReadStrings(const QString& path)
{
    bool found = false;
    const QByteArray bytes = OemResourceBytes(path, &found);
    if (!found) {
        qWarning() << "app/src/Oem" << __LINE__ << "Can't find strings.xml in oem resource";
        return;
    }
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name().compare(QLatin1String("Data"), Qt::CaseInsensitive) == 0) {
            const QXmlStreamAttributes attributes = xml.attributes();
            for (int index = 0; index < kOemAttributeCount; ++index) {
                const QLatin1String name(kOemAttributes[index]);
                if (!attributes.hasAttribute(name)) {
                    qWarning() << "app/src/Oem" << __LINE__ << "Unable to find oem xml attribute " << name;
                    continue;
                }
                while (m_strings.size() <= index)
                    m_strings.append(NotFound());
                m_strings[index] = attributes.value(name).toString();
            }
        } else {
            qWarning() << "app/src/Oem" << __LINE__ << "Unrecognised element" << xml.name() << "in oem xml";
        }
    }
    if (xml.hasError())
        qWarning() << "app/src/Oem" << __LINE__ << "Error reading oem xml";
}

const QString& Oem::String(int index) const
{
    if (index < 0 || index >= m_strings.size())
        return NotFound();
    return m_strings.at(index);
}

bool Oem::IsSet(int index) const
{
    return String(index) == QLatin1String("1");
}

QPixmap Oem::Image(int id) const
{
    const OemImageEntry* entry = nullptr;
    for (const OemImageEntry& e : kOemImages) {
        if (e.id == id)
            entry = &e;
    }
    if (!entry) {
        qWarning() << "app/src/Oem" << __LINE__ << "Unable to find image resource, missing name for" << id;
        return QPixmap();
    }
    const QString file = QString::fromLatin1(entry->file);
    bool found = false;
    const QByteArray bytes = OemResourceBytes(QStringLiteral(":/oem/") + file, &found);
    if (!found) {
        qWarning() << "app/src/Oem" << __LINE__ << "Unable to find image resource" << file << "in oem";
        return QPixmap();
    }
    const QString suffix = QFileInfo(file).suffix().toUpper();
    QPixmap pixmap;
    if (suffix.isEmpty())
        pixmap.loadFromData(bytes);
    else
        pixmap.loadFromData(bytes, suffix.toLatin1().constData());
    return pixmap;
}

} // namespace ka
