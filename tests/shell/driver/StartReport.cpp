/*
 * Reduces a material or a model to a byte string that tests can compare: a hash of the saved bytes
 * for a material, readable names and counts for a model. A style file's models are first gathered
 * into one model, which then takes the same path.
 */
#include "shell/driver/StartReport.h"

#include "document/Document.h"
#include "model/Material.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"

#include <QCryptographicHash>

namespace ka::testing {

QByteArray MaterialFingerprint(const Material& material)
{
    QByteArray bytes;
    SaveSingleObjectToBytes(bytes, material);
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray ModelFingerprint(const Model& model)
{
    // A mesh Door of 24 vertices and a material Glass give "Door 24;Glass"; the order within both
    // lists matters.
    QByteArrayList parts;
    for (const Mesh& mesh : model.meshes)
        parts << mesh.name.toUtf8() + ' ' + QByteArray::number(mesh.vertices.size());
    // By name only: the dialog colours its preview's unit (the boards' colour of the dialog).
    for (const Material& material : model.materials)
        parts << material.Name().toUtf8();
    return parts.join(';');
}

QByteArray ShelfStyleFingerprint(const QString& path)
{
    Document project(false);
    project.Load(path, true);
    return ModelFingerprint(Model(project.models, QStringLiteral("Shelf Set"), QIcon(), nullptr));
}

} // namespace ka::testing
