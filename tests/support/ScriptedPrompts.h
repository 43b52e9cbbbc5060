#pragma once

#include "dialogs/prompt/Prompt.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <functional>

namespace ka::testing {

/// \brief Answers the program's prompts from a script, and records every prompt it was shown.
///
/// A prompt with no scripted answer left takes its default (the default button, else the escape
/// answer, Cancel for file dialogs, rejection for dialogs) and counts as unexpected; the test main fails a test that
/// left unexpected prompts behind.
class ScriptedPrompts : public PromptHandler
{
public:
    static ScriptedPrompts& Instance();

    /// Next message box answers with this standard button (or custom button index).
    void AnswerMessage(int answer);
    /// Next file dialog answers with these paths (empty: cancelled), and with selectedFilter as the
    /// file-type filter the user picked (empty: the one the dialog preselected).
    void AnswerFiles(const QStringList& paths, const QString& selectedFilter = QString());
    /// Next modal dialog run through Prompt::Exec is handed to answer (which may set its widgets
    /// and accept or reject it); its return value is the dialog's result.
    void AnswerDialog(std::function<int(QDialog&)> answer);

    int Message(const MessageRequest& request) override;
    QStringList Files(const FileRequest& request, QString* selectedFilter) override;
    int Dialog(QDialog& dialog) override;

    const QList<MessageRequest>& Messages() const { return m_messages; }
    const QList<FileRequest>& FileRequests() const { return m_files; }
    /// Window titles of the dialogs run, in order.
    const QStringList& Dialogs() const { return m_dialogs; }
    int Unexpected() const { return m_unexpected; }
    /// Forgets answers, records and the unexpected count (between tests).
    void Reset();
    /// Forgets the record of the last message when it has that title (a question a step of the
    /// test answers on the way, which the test's later checks of the messages are not about).
    void ForgetLast(const QString& title);

private:
    QQueue<int> m_messageAnswers;
    QQueue<QPair<QStringList, QString>> m_fileAnswers;
    QQueue<std::function<int(QDialog&)>> m_dialogAnswers;
    QStringList m_dialogs;
    QList<MessageRequest> m_messages;
    QList<FileRequest> m_files;
    int m_unexpected = 0;
};

} // namespace ka::testing
