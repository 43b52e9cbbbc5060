/*
 * Keeps an edit as two byte snapshots of the whole dialog record. The constructor has to run
 * before the edit; the first redo, which QUndoStack makes during the push, only records the state
 * after it. Later undo and redo calls load a snapshot through Put.
 */
#include "carton/editor/CartonStoreCommand.h"

#include "carton/editor/CartonTemplate.h"
#include "dialogs/prompt/Prompt.h"
#include "document/commands/CommandIds.h"
#include "model/core/Exception.h"
#include "model/SingleObjectFile.h"

#include <QCoreApplication>

namespace ka {

CartonStoreCommand::CartonStoreCommand(const QString& text, CartonTemplate* dialog, const QUndoCommand*)
    : CartonCommand(text), dialog(dialog)
{
    before = Snapshot(*dialog);
}

void CartonStoreCommand::undo()
{
    Put(before);
    restored = true;
}

void CartonStoreCommand::redo()
{
    // An empty state marks the call made by the push: the dialog already holds the edit, so
    // nothing is loaded.
    if (after.isEmpty()) {
        after = Snapshot(*dialog);
        return;
    }
    Put(after);
    restored = true;
}

int CartonStoreCommand::id() const
{
    return CommandId::CartonStore;
}

QByteArray CartonStoreCommand::Snapshot(const CartonTemplate& dialog)
{
    QByteArray data;
    SaveSingleObjectToBytes(data, dialog);
    return data;
}

void CartonStoreCommand::Restore(const QByteArray& data, CartonTemplate& dialog)
{
    LoadSingleObjectFromBytes(data, dialog);
}

void CartonStoreCommand::Put(const QByteArray& data)
{
    // The undo stack calls this from Qt code, which exceptions must not pass through.
    try {
        Restore(data, *dialog);
    } catch (const Exception& e) {
        Prompt::Warning(dialog, QCoreApplication::translate("CartonTemplate", "Undo Error"), e.Message());
    }
}

} // namespace ka
