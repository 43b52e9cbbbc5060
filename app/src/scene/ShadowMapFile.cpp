#include "scene/ShadowMapFile.h"

#include "common/LibraryItemName.h"
#include "common/SharedDataFolder.h"
#include "model/core/Exception.h"
#include "model/SingleObjectFile.h"

#include <QCoreApplication>
#include <QDir>

namespace ka {

namespace {
constexpr int kShadowMapFileVersion = 4;
}

QString ShadowMapFolder()
{
    const QString folder = SharedDataFolder() + QStringLiteral("/ShadowMaps");
    QDir().mkpath(folder); // a failure shows when the file is written
    return folder;
}

QString ShadowMapFilePath(const QString& name)
{
    if (!IsSafeLibraryItemName(name))
        KA_THROW(QCoreApplication::translate("ShadowMap", "\"%1\" cannot be used as the name of a shadow map file.")
                     .arg(name),
                 0);
    return ShadowMapFolder() + QLatin1Char('/') + name + QStringLiteral(".ism");
}

QString SaveShadowMapFile(const ShadowMap& map)
{
    const QString path = ShadowMapFilePath(map.name);
    SaveSingleObject(path, map, {}, kShadowMapFileVersion);
    return path;
}

ShadowMap LoadShadowMapFile(const QString& path)
{
    ShadowMap map;
    LoadSingleObject(path, map);
    return map;
}

} // namespace ka
