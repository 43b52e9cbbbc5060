#pragma once

#include "document/commands/DocCmd.h"

namespace ka {

/// Sets how far down the floor reflection fades (0 to 1). A run of these with nothing in between is one undo step.
class SetFloorReflectionDepth : public DocCmd
{
public:
    SetFloorReflectionDepth(const QSharedPointer<Document>& document, float depth);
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
