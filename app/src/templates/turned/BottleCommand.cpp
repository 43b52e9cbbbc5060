/*
 * Hands the text to QUndoCommand and keeps the dialog pointer.
 */
#include "templates/turned/BottleCommand.h"

namespace ka {

BottleCommand::BottleCommand(const QString& text, BottleTemplate* dialog) : QUndoCommand(text), m_dialog(dialog) {}

BottleCommand::~BottleCommand() = default;

} // namespace ka
