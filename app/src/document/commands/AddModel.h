#pragma once

#include "document/commands/DocCmd.h"
#include "model/Model.h"

namespace ka {

/// Adds a copy of a model (library, import, template) at the end of the model list; undo removes
/// the model at the index its redo received.
class AddModel : public DocCmd
{
public:
    enum class Placement
    {
        /// Where the model's own nodes put it.
        AsBuilt,
        /// Standing on the floor (the lowest point of the scene, 0 in an empty one), to the right of
        /// the models already in the scene and centred on them in depth; worked out when the
        /// command is made, so every redo puts it at the same place. A new pack of a template: its
        /// name is made one no other model has (Document::UniqueModelName).
        BesideScene,
    };
    AddModel(const QSharedPointer<Document>& document, const Model& model, Placement placement = Placement::AsBuilt);
    void redo() override;
    void undo() override;

private:
    Model m_model;
    int m_index = -1;
};

} // namespace ka
