#include "common/SharedDataFolder.h"

#include "common/AppGlobals.h"
#include "common/Oem.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ka {

QString SharedDataFolder()
{
    QString path = qEnvironmentVariable(kSharedDataFolderEnv);
    if (path.isEmpty()) {
        const Oem* oem = AppGlobals::Branding();
        const QString company = oem ? oem->String(Oem::CompanyName) : Oem::NotFound();
        const QString application = oem ? oem->String(Oem::ApplicationNameShort) : Oem::NotFound();
        path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') + company
               + QLatin1Char('/') + application;
    }
    if (!QFileInfo::exists(path))
        QDir().mkpath(path); // a failure shows when callers read or write inside it
    return QDir(path).absolutePath();
}

} // namespace ka
