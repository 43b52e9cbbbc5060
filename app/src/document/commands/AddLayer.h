#pragma once

#include "document/commands/DocCmd.h"
#include "model/Layer.h"

namespace ka {

/// Puts a layer (a new effect layer of the layer dock) on top of a label's layers; undo takes
/// exactly that layer away again, by its identifier.
class AddLayer : public DocCmd
{
public:
    AddLayer(const QSharedPointer<Document>& document, uint labelId, const Layer& layer);
    void redo() override;
    void undo() override;

private:
    uint m_labelId;
    Layer m_layer;
};

} // namespace ka
