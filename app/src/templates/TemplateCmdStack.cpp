#include "templates/TemplateCmdStack.h"

#include <QUndoStack>
#include <QWidget>

namespace ka {

namespace {
constexpr int kTemplateUndoLimit = 30;
}

TemplateCmdStack::TemplateCmdStack(QObject* parent)
    : QObject(parent)
    , m_stack(new QUndoStack(this))
{
    connect(m_stack, &QUndoStack::canRedoChanged, this, &TemplateCmdStack::canRedoChanged);
    connect(m_stack, &QUndoStack::canUndoChanged, this, &TemplateCmdStack::canUndoChanged);
    connect(m_stack, &QUndoStack::redoTextChanged, this, &TemplateCmdStack::redoTextChanged);
    connect(m_stack, &QUndoStack::undoTextChanged, this, &TemplateCmdStack::undoTextChanged);
    m_stack->setUndoLimit(kTemplateUndoLimit);
}

void TemplateCmdStack::SetButtons(QWidget* undoButton, QWidget* redoButton)
{
    m_undoButton = undoButton;
    m_redoButton = redoButton;
    if (m_undoButton)
        m_undoButton->setEnabled(m_stack->canUndo());
    if (m_redoButton)
        m_redoButton->setEnabled(m_stack->canRedo());
}

void TemplateCmdStack::Push(QUndoCommand* cmd)
{
    if (!cmd)
        return;
    m_stack->push(cmd);
    Q_EMIT undoredoAction(CurrentCommand());
}

const QUndoCommand* TemplateCmdStack::CurrentCommand() const
{
    return m_stack->index() > 0 ? m_stack->command(m_stack->index() - 1) : nullptr;
}

void TemplateCmdStack::undoClicked()
{
    if (!m_stack->canUndo())
        return;
    const QUndoCommand* cmd = m_stack->command(m_stack->index() - 1);
    m_stack->undo();
    Q_EMIT undoredoAction(cmd);
}

void TemplateCmdStack::redoClicked()
{
    if (!m_stack->canRedo())
        return;
    const QUndoCommand* cmd = m_stack->command(m_stack->index());
    m_stack->redo();
    Q_EMIT undoredoAction(cmd);
}

void TemplateCmdStack::canRedoChanged(bool canRedo)
{
    if (m_redoButton)
        m_redoButton->setEnabled(canRedo);
}

void TemplateCmdStack::canUndoChanged(bool canUndo)
{
    if (m_undoButton)
        m_undoButton->setEnabled(canUndo);
}

void TemplateCmdStack::redoTextChanged(const QString& text)
{
    if (m_redoButton)
        m_redoButton->setToolTip(text);
}

void TemplateCmdStack::undoTextChanged(const QString& text)
{
    if (m_undoButton)
        m_undoButton->setToolTip(text);
}

} // namespace ka
