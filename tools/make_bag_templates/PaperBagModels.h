#pragma once

#include <QString>

namespace paperbag {

/// Writes the six paper bag models ("/Paper Bag.tpm", "/Paper Bag 01.var" ... "05.var") into
/// folder; throws ka::Exception when a file cannot be written.
void WritePaperBagModels(const QString& folder);

} // namespace paperbag
