#pragma once

#include <QString>

namespace ka {

/// Whether a name the user typed for a library item (a shadow map, a background, a preset...) can
/// become a file name inside its library folder and nowhere else: not blank, no path separator,
/// not starting with a dot (which also rules out "." and ".."), no control characters.
bool IsSafeLibraryItemName(const QString& name);

} // namespace ka
