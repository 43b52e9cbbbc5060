#pragma once

// Labels stored as a model stores them, for the label tests and the seeds of the material and label
// fuzz target.

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/Label.h"
#include "model/Mesh.h"
#include "model/Node.h"
#include "model/core/SerialiseIdTable.h"
#include "model/UniqueId.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QString>
#include <QVector>

namespace ka::testing {

/// Three nodes and two meshes, then the labels, with the id table holding the model meanwhile, so
/// label origins and valid nodes are stored as positions as in a model file.
struct LabelModel : public Serialise
{
    int modelId = NewUniqueId();
    QVector<Node> nodes = QVector<Node>(3);
    QVector<Mesh> meshes = QVector<Mesh>(2);
    QVector<Label> labels;

    void Write(DocumentWriter& writer) const override
    {
        SerialiseIdTable& table = SerialiseIdTable::Instance();
        table.Clear();
        table.BeginModel(modelId);
        writer.WriteValue(QStringLiteral("nodes"), nodes);
        writer.WriteValue(QStringLiteral("meshes"), meshes);
        writer.WriteValue(QStringLiteral("labels"), labels);
    }
    void Read(DocumentReader& reader) override
    {
        SerialiseIdTable& table = SerialiseIdTable::Instance();
        table.Clear();
        table.BeginModel(modelId);
        reader.ReadValue(QStringLiteral("nodes"), nodes);
        reader.ReadValue(QStringLiteral("meshes"), meshes);
        reader.ReadValue(QStringLiteral("labels"), labels);
    }
};


} // namespace ka::testing
