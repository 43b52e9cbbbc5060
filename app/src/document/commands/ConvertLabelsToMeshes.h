#pragma once

#include "document/commands/DocCmd.h"
#include "model/Model.h"

namespace ka {

/// Turns a model's labels into meshes; undo puts back the model as the redo found it. Later
/// redos put back what the first one made, identifiers included.
class ConvertLabelsToMeshes : public DocCmd
{
public:
    ConvertLabelsToMeshes(const QSharedPointer<Document>& document, int modelIndex);
    void redo() override;
    void undo() override;

private:
    int m_modelIndex;
    Model m_saved;
    Model m_converted;
    bool m_made = false;
};

} // namespace ka
