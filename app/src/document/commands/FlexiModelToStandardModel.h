#pragma once

#include "document/commands/DocCmd.h"
#include "document/Document.h"

namespace ka {

/// Bakes a flexible model's blend into its meshes and makes it standard ("Convert flexible
/// model"); undo makes it flexible again with its meshes. A standard model is left alone.
class FlexiModelToStandardModel : public DocCmd
{
public:
    FlexiModelToStandardModel(const QSharedPointer<Document>& document, uint modelId);
    void redo() override;
    void undo() override;

private:
    uint m_modelId;
    Document::FlexibleState m_saved;
};

} // namespace ka
