#pragma once

#include <QString>

namespace ka {

/// Whether a typed name can stand as an item's name at all: not blank, no control characters
/// (NUL, line breaks, tabs...). Callers that turn it into a file name escape it themselves.
bool IsPrintableItemName(const QString& name);

/// Whether a name the user typed for a library item (a shadow map, a background, a preset...) can
/// become a file name inside its library folder and nowhere else: printable (above), no path
/// separator, not starting with a dot (which also rules out "." and "..").
bool IsSafeLibraryItemName(const QString& name);

} // namespace ka
