#include "document/commands/AdjustFlexiInterpolation.h"

#include "document/Document.h"

namespace ka {

AdjustFlexiInterpolation::AdjustFlexiInterpolation(const QSharedPointer<Document>& document, uint modelId,
                                                   float newValue, float oldValue)
    : DocCmd(document, nullptr), m_modelId(modelId), m_new(newValue), m_old(oldValue)
{
    setText(UndoText("Adjust Flexible Interpolation"));
}

void AdjustFlexiInterpolation::redo()
{
    Run([this] { document->SetFlexiInterpolation(m_modelId, m_new, nullptr); });
}

void AdjustFlexiInterpolation::undo()
{
    Run([this] {
        document->SetFlexiInterpolation(m_modelId, m_old, nullptr);
        // The slider that started the edit shows the new value; only undo must move it back.
        Q_EMIT document->updateControls(m_modelId, m_old);
    });
}

} // namespace ka
