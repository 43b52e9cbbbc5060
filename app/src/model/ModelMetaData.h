#pragma once

#include "model/core/Serialise.h"

#include <QByteArray>
#include <QIcon>
#include <QString>
#include <QVector3D>

namespace ka {

/// \brief The library description of a model: its file, name, category, icon, kind, shelf
/// placement and editable template data.
///
/// A model writes it as its first field ("meta"), so the model lists can read just this record
/// from a library file without loading the model. Keep it small: the icon is its only large member.
class ModelMetaData : public Serialise
{
public:
    enum ModelType : qint32 {
        Standard = 0,
        /// Shown blended toward its alternative meshes by interpolation.
        Flexible = 1,
        /// A legacy value of shelf models, read as Standard by the model.
        LegacyShelf = 2,
        FoldedCarton = 3,
        CurvedCarton = 4,
        /// A curved carton without physics data.
        CurvedCartonNoPhysics = 5,
    };

    ModelMetaData() = default;
    explicit ModelMetaData(const QString& filename);
    ModelMetaData(const ModelMetaData& other) = default;
    ModelMetaData& operator=(const ModelMetaData& other) = default;

    /// Reads the record; the older single offset "shelfOffset" overrides the z of "shelfOffsets".
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    /// The library file the model belongs to; empty, not null, by default.
    QString filename = QStringLiteral("");
    QString name;
    QString category;
    QIcon icon;
    ModelType modelType = Standard;
    /// Blend of a flexible model: base + (alternative - base) * interpolation.
    float interpolation = 0.0f;
    QVector3D shelfOffsets;
    /// The node the shelf placement uses; -1 none.
    qint32 shelfNodeIndex = -1;
    /// The kind of editableData; -1 none.
    qint32 editableDataType = -1;
    /// Template data, opaque here.
    QByteArray editableData;
};

} // namespace ka
