#pragma once

#include <QObject>

class QUndoCommand;
class QUndoStack;
class QWidget;

namespace ka {

/// \brief A template dialog's private undo stack: keeps the dialog's undo and redo buttons in step
/// and tells the dialog which command was done or undone, so it can show the result.
class TemplateCmdStack : public QObject
{
    Q_OBJECT

public:
    explicit TemplateCmdStack(QObject* parent);

    /// Either button may be null.
    void SetButtons(QWidget* undoButton, QWidget* redoButton);
    /// Runs the command and keeps it; a null command is ignored.
    void Push(QUndoCommand* cmd);
    /// The last command done, or null.
    const QUndoCommand* CurrentCommand() const;
    /// The wrapped stack (dialogs clear it when they reset).
    QUndoStack* Stack() const { return m_stack; }

public Q_SLOTS:
    void undoClicked();
    void redoClicked();

Q_SIGNALS:
    void undoredoAction(const QUndoCommand* cmd);

private Q_SLOTS:
    void canRedoChanged(bool canRedo);
    void canUndoChanged(bool canUndo);
    void redoTextChanged(const QString& text);
    void undoTextChanged(const QString& text);

private:
    QUndoStack* m_stack = nullptr;
    QWidget* m_undoButton = nullptr;
    QWidget* m_redoButton = nullptr;
};

} // namespace ka
