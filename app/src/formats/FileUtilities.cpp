#include "formats/FileUtilities.h"

#include <QDir>
#include <QFileInfo>

namespace ka {

QString FileUtilities::UniqueName(const QString& folder, const QString& base, const QString& suffix)
{
    const QDir dir(folder);
    for (qint64 n = 0;; ++n) {
        const QString name = base + QString::number(n) + suffix;
        // exists() of a dangling link is false, yet the name is taken.
        const QFileInfo entry(dir, name);
        if (!entry.exists() && !entry.isSymLink())
            return folder + QLatin1Char('/') + name;
    }
}

} // namespace ka
