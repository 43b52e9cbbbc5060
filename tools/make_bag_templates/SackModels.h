#pragma once

#include <QString>

namespace sack {

/// Writes the six glued multi-wall sack models (three bag styles, the long lap on the left or on
/// the right) into folder; throws ka::Exception when a file cannot be written.
void WriteSackModels(const QString& folder);

} // namespace sack
