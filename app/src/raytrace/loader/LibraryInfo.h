#pragma once

namespace lu {

/// What lu::EnumerateLibraries tells about one loaded library. The name stays valid for the
/// whole run.
struct LibraryInfo
{
    int identifier = 0;
    const char* name = nullptr;
    int flags = 0;
};

} // namespace lu
