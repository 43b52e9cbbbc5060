#pragma once

#include "dialogs/Prompt.h"

#include <QList>
#include <QQueue>
#include <QStringList>

#include <functional>

namespace ka::testing {

/// \brief Answers the program's prompts from a script, and records every prompt it was shown.
///
/// A prompt with no scripted answer left takes its default (the default button, else the escape
/// answer, and Cancel for file dialogs) and counts as unexpected; the test main fails a test that
/// left unexpected prompts behind.
class ScriptedPrompts : public PromptHandler
{
public:
    static ScriptedPrompts& Instance();

    /// Next message box answers with this standard button (or custom button index).
    void AnswerMessage(int answer);
    /// Next file dialog answers with these paths (empty: cancelled).
    void AnswerFiles(const QStringList& paths);
    /// Next modal dialog is answered by user: it may fill the dialog's fields, and gives the
    /// result code the dialog returns.
    void AnswerDialog(const std::function<int(QDialog&)>& user);

    int Message(const MessageRequest& request) override;
    QStringList Files(const FileRequest& request, QString* selectedFilter) override;
    /// A dialog without a scripted answer is rejected.
    int Dialog(QDialog& dialog) override;

    const QList<MessageRequest>& Messages() const { return m_messages; }
    const QList<FileRequest>& FileRequests() const { return m_files; }
    /// The object names of the dialogs run, in order.
    const QStringList& Dialogs() const { return m_dialogs; }
    int Unexpected() const { return m_unexpected; }
    /// Forgets answers, records and the unexpected count (between tests).
    void Reset();

private:
    QQueue<int> m_messageAnswers;
    QQueue<QStringList> m_fileAnswers;
    QList<MessageRequest> m_messages;
    QList<FileRequest> m_files;
    QQueue<std::function<int(QDialog&)>> m_dialogAnswers;
    QStringList m_dialogs;
    int m_unexpected = 0;
};

} // namespace ka::testing
