#pragma once

#include "document/commands/DocCmd.h"
#include "model/Model.h"

namespace ka {

/// Adds a copy of a model (library, import, template) at the end of the model list; undo removes
/// the model at the index its redo received.
class AddModel : public DocCmd
{
public:
    AddModel(const QSharedPointer<Document>& document, const Model& model);
    void redo() override;
    void undo() override;

private:
    Model m_model;
    int m_index = -1;
};

} // namespace ka
