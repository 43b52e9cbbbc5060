#pragma once

#include "document/commands/DocCmd.h"
#include "document/Document.h"

namespace ka {

/// Puts a template's regenerated model in place of the model at an index, keeping the old
/// model's labels and materials and laying out its first label with the values ("Add Label");
/// undo puts back the model as it was when the command was built.
class ReplaceModelAndLabel : public DocCmd
{
public:
    ReplaceModelAndLabel(const QSharedPointer<Document>& document, int modelIndex, const Model& model,
                         const Document::LabelValues& values);
    void redo() override;
    void undo() override;

private:
    int m_modelIndex;
    Model m_model;
    Model m_saved;
    Document::LabelValues m_values;
};

} // namespace ka
