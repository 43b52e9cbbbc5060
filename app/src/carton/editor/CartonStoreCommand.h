#pragma once

#include <QByteArray>
#include <QString>
#include <QUndoCommand>

namespace ka {

class CartonTemplate;

/// \brief The undo commands of the carton template's own stack.
class CartonCommand : public QUndoCommand
{
public:
    using QUndoCommand::QUndoCommand;
};

/// \brief One die-line edit as two states of the carton template's record: the state before the
/// edit, taken when the command is made (before the edit), and the state after it, taken when the
/// command is pushed (after the edit). Undo and redo put the stored state back into the dialog,
/// which then rebuilds its scene from it.
class CartonStoreCommand : public CartonCommand
{
public:
    /// previous is the command on top of the dialog's stack (or null). The state before is always
    /// a new snapshot of the dialog: edits without a command of their own (rotating, fold angles)
    /// may have changed it since the previous command ran.
    CartonStoreCommand(const QString& text, CartonTemplate* dialog, const QUndoCommand* previous);

    void undo() override;
    void redo() override;
    int id() const override;

    /// The dialog's record as an in-memory single-object archive.
    static QByteArray Snapshot(const CartonTemplate& dialog);
    /// Reads such an archive back into the dialog; throws ka::Exception on damaged data.
    static void Restore(const QByteArray& data, CartonTemplate& dialog);

    const QByteArray& Before() const { return before; }
    const QByteArray& After() const { return after; }
    /// Whether an undo or a later redo has put a stored state back.
    bool Restored() const { return restored; }

private:
    // Restores data; a failure is shown and leaves the dialog as it was.
    void Put(const QByteArray& data);

    CartonTemplate* dialog = nullptr;
    QByteArray before;
    QByteArray after;
    bool restored = false;
};

} // namespace ka
