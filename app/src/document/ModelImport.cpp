/*
 * Reads a 3D file by loading it into a throwaway document and copying out the first model, with a
 * thrown Exception turned into the result's error.
 */
#include "document/ModelImport.h"

#include "document/Document.h"

#include <QCoreApplication>

namespace ka {

LoadModelResult ImportModelFile(const QString& path, bool smoothStl)
{
    LoadModelResult result;
    try {
        Document scratch(false);
        scratch.smoothStl = smoothStl;
        scratch.Load3DFile(path);
        if (scratch.models.isEmpty())
            throw Exception(QCoreApplication::translate("ka::MainWin", "Unable to import 3D file %1").arg(path), 0);
        // Copied because scratch, which owns the model, is destroyed when the try block ends.
        result.model = QSharedPointer<Model>::create(scratch.models.first());
    } catch (const Exception& e) {
        result.model.reset();
        result.error = QSharedPointer<Exception>::create(e);
    }
    return result;
}

} // namespace ka
