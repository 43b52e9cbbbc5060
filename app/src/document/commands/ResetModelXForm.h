#pragma once

#include "document/commands/DocCmd.h"
#include "model/Model.h"

namespace ka {

/// Bakes a model's node transformations into its geometry ("Reset XForm"), and with centre also
/// moves the geometry so that its box is centred. Undo puts back the model as the redo found it,
/// vertices and node matrices together, so that older transform commands on the stack still undo
/// onto what they changed.
class ResetModelXForm : public DocCmd
{
public:
    ResetModelXForm(const QSharedPointer<Document>& document, uint modelId, bool centre);
    void redo() override;
    void undo() override;

private:
    uint m_modelId;
    bool m_centre;
    Model m_before;
    bool m_kept = false;
};

} // namespace ka
