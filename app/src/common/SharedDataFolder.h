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

/// The folders of shipped data copied into the shared data folder: the template models, the
/// material, model and shape libraries and the environment maps.
constexpr const char* kShippedLibraries[] = {"Templates", "Materials", "Models", "Shapes", "Maps"};

/// The data the program ships (the folders kShippedLibraries names): beside an installed
/// program in "../share/zuno", in a build tree in "../generated"; empty when neither exists.
QString ShippedDataFolder();

/// The compiled-in list of the files earlier releases shipped in the kShippedLibraries folders, as
/// "<SHA-256>  <relative path>" lines (tools/list_shipped_files.py makes it).
constexpr const char* kEarlierShippedFilesList = ":/resource/shipped-files.txt";

/// The file of the shared data folder, beside the libraries, that records the shipped files the
/// program copied into them: the same form, one line a path.
constexpr const char* kShippedFilesRecord = "Shipped Files.txt";

/// Brings the kShippedLibraries folders of the shared data folder up to the data in from, file by
/// file, each written through a temporary file: a file missing there is copied (so a shipped file
/// the user deleted comes back at the next start), and a file holding exactly the bytes an earlier
/// release shipped at its path (kEarlierShippedFilesList, or what kShippedFilesRecord says was
/// copied there) is replaced by this release's. A file equal to this release's is not written, and
/// any other is the user's (changed, saved over, their own with a shipped name, a download) and
/// stays. Returns the number of files written.
int InstallSharedData(const QString& from);

} // namespace ka
