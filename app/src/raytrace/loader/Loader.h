#pragma once

#include "raytrace/loader/Handle.h"
#include "raytrace/loader/LibraryInfo.h"

#include <string>
#include <vector>

// The ray-tracer plug-in loader: finds the liblumo* libraries beside the program and in the search
// folders, keeps one build variant per base name, and addresses the kept libraries by the
// identifier each reports. Loading runs on first use and again on every use while nothing is
// loaded; once a library is kept, the list stays as it is until the program ends.
namespace lu {

/// Replaces the search folders with the ';'-separated pieces of paths (empty pieces skipped).
/// Only a search still to come uses them.
void SetLibraryPath(const char* paths);

/// The pieces SetLibraryPath keeps of a search text, in order.
std::vector<std::string> SplitLibraryPath(const char* paths);

/// The search folders set last.
std::vector<std::string> LibraryPath();

/// Loads the libraries if none is loaded; with a non-null array fills one record per library in
/// load order. Returns the number of loaded libraries.
int EnumerateLibraries(LibraryInfo* libraries);

/// Loads the libraries if none is loaded; the flags of the library with that identifier, 0 when
/// there is none.
int GetLibraryFlags(int identifier);

// The operations below find no library before the first enumeration: they never load.
void SetLibraryParameter(int identifier, const char* name, const char* value);
int GetLibraryParameter(int identifier, const char* query, char* buffer, int bufferSize);
void ClearLibraryParameters(int identifier);
/// A new device of the library with that identifier; empty when there is none.
Device CreateDevice(int identifier, int flags, int resourcePercent);

} // namespace lu
