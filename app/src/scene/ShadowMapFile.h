#pragma once

#include "scene/ShadowMap.h"

#include <QString>

namespace ka {

/// The library folder of the shadow maps: the shared data folder + "/ShadowMaps", created when
/// missing.
QString ShadowMapFolder();

/// The ".ism" file of the map called name in the library folder. Throws ka::Exception for a name
/// that is not a plain file name (see IsSafeLibraryItemName), so a typed name never reaches
/// outside the folder.
QString ShadowMapFilePath(const QString& name);

/// Saves map as a single-object file under its own name in the library folder, through a temporary
/// file that replaces an existing file of that name only once complete. Returns the path; throws
/// ka::Exception when the name is unusable or the file cannot be written.
QString SaveShadowMapFile(const ShadowMap& map);

/// Reads a ".ism" file: the stored name, valid flag and lights (which may be none). Throws
/// ka::Exception for a missing, unreadable or malformed file.
ShadowMap LoadShadowMapFile(const QString& path);

} // namespace ka
