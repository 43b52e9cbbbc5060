#pragma once

#include "model/core/Exception.h"

#include <QSharedPointer>
#include <QString>
#include <QUndoCommand>

#include <typeinfo>

namespace ka {

class Document;

/// \brief The base of every undoable edit of the open project.
///
/// A command holds the document's shared pointer for its whole life, addresses scene objects by
/// identifier and changes the scene only through the document's operations, which notify the
/// views. Subclasses override undo() and redo() and run every step of them through Run, so that a
/// ka::Exception thrown by a document operation is reported through the document's updateStatus
/// instead of unwinding through QUndoStack::push and the event loop. Mergeable classes return
/// their identifier from CommandIds.h and merge only a newer command of their own class.
class DocCmd : public QUndoCommand
{
public:
    DocCmd(const QSharedPointer<Document>& document, QUndoCommand* parent);
    ~DocCmd() override;

    /// A command's redo or undo is changing a document (GUI thread): what the document signals
    /// meanwhile is that undo step, which the undo stack counts, not an edit of its own.
    static bool StepUnderWay();
    /// Pushes the command on the program's undo stack, or makes it and drops it when there is none
    /// (a renderer or tool of its own). While a step is under way the command is dropped unmade
    /// and reported: a push from within the stack's own undo or redo would delete the step it is
    /// making. A caller reached from the document's signals keeps its edit for later instead.
    static void PushOrRun(QUndoCommand* command);

protected:
    /// Runs one step of a redo or undo; a ka::Exception stops the step and is reported. While a
    /// load or save task has the document the step is refused and reported, and the stack drops
    /// the command (a push leaves no entry; a refused undo or redo keeps the document as it is).
    template <typename Step>
    void Run(Step&& step)
    {
        if (RefusedWhileBusy())
            return;
        const StepScope inStep;
        try {
            step();
        } catch (const Exception& e) {
            ReportFailure(e);
        }
    }

    /// The newer command of a merge as this command's own class, or null when it is of another
    /// class (merge identifiers are shared between classes).
    template <typename T>
    const T* NewerOfSameClass(const QUndoCommand* other) const
    {
        return other && typeid(*other) == typeid(*this) ? static_cast<const T*>(other) : nullptr;
    }

    /// An undo text: text translated in the context "QApplication", as the Undo menu shows it.
    static QString UndoText(const char* text, const char* comment = nullptr);

    QSharedPointer<Document> document;

private:
    /// Counts a step as under way for its duration.
    struct StepScope
    {
        StepScope();
        ~StepScope();
        StepScope(const StepScope&) = delete;
        StepScope& operator=(const StepScope&) = delete;
    };

    void ReportFailure(const Exception& e) const;
    /// Tells why the command was not done; message has the command's text for %1.
    void ReportNotDone(const QString& message) const;
    bool RefusedWhileBusy();
};

} // namespace ka
