#pragma once

#include "model/Model.h"
#include "model/core/Exception.h"

#include <QSharedPointer>
#include <QString>

namespace ka {

/// What an import of a 3D file hands back: a model, or the error that ended the import; neither
/// when nothing was read.
struct LoadModelResult
{
    QSharedPointer<Model> model;
    QSharedPointer<Exception> error;
};

/// Reads a 3D file into a new model with the document's own 3D reading (the STL reader, a zipped
/// Collada unpacked into a private folder that is removed again, the import library for the
/// rest). Safe on any thread: it touches no document and shows nothing.
LoadModelResult ImportModelFile(const QString& path, bool smoothStl);

} // namespace ka
