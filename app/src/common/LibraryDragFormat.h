#pragma once

namespace ka {

/// The drag format of library materials and models. Their payload ("Material::" or "Model000::"
/// and the item's path) travels under this type only, so a plain-text drag from another program
/// can never name a file for the program to load.
constexpr const char* kLibraryItemMimeType = "application/x-zuno-library-item";

} // namespace ka
