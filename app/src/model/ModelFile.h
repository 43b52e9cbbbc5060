#pragma once

#include <QString>

namespace ka {

class Model;

/// \brief Reads the library model file at path into model; returns true. Failures of the file
/// arrive as thrown ka::Exception values, and the partly filled model is then the caller's to drop.
///
/// Empties the process-wide identifier table first, so the positions recorded while reading refer
/// to this file only: model loads and saves run one at a time.
bool LoadModel(const QString& path, Model& model);

/// \brief Writes model as a library model file at path (archive version 4, through a temporary
/// file that replaces the target). Throws ka::Exception on failure.
void SaveModel(const QString& path, const Model& model);

} // namespace ka
