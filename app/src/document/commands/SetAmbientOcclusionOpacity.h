#pragma once

#include "document/commands/DocCmd.h"

namespace ka {

/// Sets the ambient occlusion's opacity (0 to 1). A run of these with nothing in between is one undo step.
class SetAmbientOcclusionOpacity : public DocCmd
{
public:
    SetAmbientOcclusionOpacity(const QSharedPointer<Document>& document, float opacity);
    void redo() override;
    void undo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

private:
    void Apply(float value);

    float m_old;
    float m_new;
};

} // namespace ka
