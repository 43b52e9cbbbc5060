#pragma once

#include <QUndoCommand>

namespace ka {

class BottleTemplate;

/// \brief The base of the bottle dialog's own undo steps: each knows the dialog whose profile
/// it changes (not owned; a null dialog gives a step that does nothing).
class BottleCommand : public QUndoCommand
{
public:
    BottleCommand(const QString& text, BottleTemplate* dialog);
    ~BottleCommand() override;

protected:
    BottleTemplate* m_dialog = nullptr;
};

} // namespace ka
