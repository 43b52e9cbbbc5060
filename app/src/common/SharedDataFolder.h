#pragma once

#include <QString>

namespace ka {

/// Environment variable that moves the shared data folder elsewhere (tests, portable installs).
constexpr const char* kSharedDataFolderEnv = "ZUNO_SHARED_DATA";

/// The folder under which all libraries and user data of the program live (materials, templates,
/// maps, presets, the language file...), without a trailing separator. Created when missing.
/// It is the user's data location + "/" + company name + "/" + short application name, unless
/// ZUNO_SHARED_DATA names another folder.
QString SharedDataFolder();

} // namespace ka
