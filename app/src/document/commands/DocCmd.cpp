#include "document/commands/DocCmd.h"

#include "common/AppGlobals.h"

#include "document/Document.h"
#include "model/core/Exception.h"

#include <QCoreApplication>
#include <QUndoStack>

namespace ka {

namespace {

// How long the status bar shows why an edit could not be done or undone.
constexpr int kCommandFailureTimeoutMs = 5000;

// Steps of commands under way, nested ones included; commands run on the GUI thread only.
int g_stepsUnderWay = 0;

} // namespace

DocCmd::DocCmd(const QSharedPointer<Document>& document, QUndoCommand* parent)
    : QUndoCommand(parent), document(document)
{
}

DocCmd::~DocCmd() = default;

DocCmd::StepScope::StepScope()
{
    ++g_stepsUnderWay;
}

DocCmd::StepScope::~StepScope()
{
    --g_stepsUnderWay;
}

void DocCmd::PushOrRun(QUndoCommand* command)
{
    if (StepUnderWay()) {
        if (const auto* own = dynamic_cast<const DocCmd*>(command))
            own->ReportNotDone(QCoreApplication::translate(
                "QApplication", "Another step was under way; \"%1\" was not done."));
        delete command;
        return;
    }
    if (QUndoStack* stack = AppGlobals::UndoStack()) {
        stack->push(command);
    } else {
        command->redo();
        delete command;
    }
}

bool DocCmd::StepUnderWay()
{
    return g_stepsUnderWay > 0;
}

QString DocCmd::UndoText(const char* text, const char* comment)
{
    return QCoreApplication::translate("QApplication", text, comment);
}

bool DocCmd::RefusedWhileBusy()
{
    if (!document || !document->IsBusy())
        return false;
    // The stack then drops the command: a push leaves no entry, and an undo or redo that could
    // not run leaves no entry claiming a state the document does not have.
    setObsolete(true);
    ReportNotDone(
        QCoreApplication::translate("QApplication", "The project is being loaded or saved; \"%1\" was not done."));
    return true;
}

void DocCmd::ReportNotDone(const QString& message) const
{
    if (document)
        Q_EMIT document->updateStatus(message.arg(text()), kCommandFailureTimeoutMs);
}

void DocCmd::ReportFailure(const Exception& e) const
{
    if (!document)
        return;
    const QString message = text().isEmpty()
                                ? e.Message()
                                : QCoreApplication::translate("QApplication", "%1: %2").arg(text(), e.Message());
    Q_EMIT document->updateStatus(message, kCommandFailureTimeoutMs);
}

} // namespace ka
