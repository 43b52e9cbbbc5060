#include "support/ScriptedPrompts.h"

namespace ka::testing {

ScriptedPrompts& ScriptedPrompts::Instance()
{
    static ScriptedPrompts prompts;
    return prompts;
}

void ScriptedPrompts::AnswerMessage(int answer)
{
    m_messageAnswers.enqueue(answer);
}

void ScriptedPrompts::AnswerFiles(const QStringList& paths, const QString& selectedFilter)
{
    m_fileAnswers.enqueue(qMakePair(paths, selectedFilter));
}

void ScriptedPrompts::AnswerDialog(std::function<int(QDialog&)> answer)
{
    m_dialogAnswers.enqueue(std::move(answer));
}

int ScriptedPrompts::Dialog(QDialog& dialog)
{
    m_dialogs.append(dialog.windowTitle());
    if (!m_dialogAnswers.isEmpty())
        return m_dialogAnswers.dequeue()(dialog);
    ++m_unexpected;
    dialog.reject();
    return QDialog::Rejected;
}

int ScriptedPrompts::Message(const MessageRequest& request)
{
    m_messages.append(request);
    if (!m_messageAnswers.isEmpty())
        return m_messageAnswers.dequeue();
    ++m_unexpected;
    return Prompt::DefaultAnswer(request);
}

QStringList ScriptedPrompts::Files(const FileRequest& request, QString* selectedFilter)
{
    m_files.append(request);
    if (selectedFilter)
        *selectedFilter = request.selectedFilter;
    if (!m_fileAnswers.isEmpty()) {
        const QPair<QStringList, QString> answer = m_fileAnswers.dequeue();
        if (selectedFilter && !answer.second.isEmpty())
            *selectedFilter = answer.second;
        return answer.first;
    }
    ++m_unexpected;
    return QStringList();
}

void ScriptedPrompts::Reset()
{
    m_messageAnswers.clear();
    m_fileAnswers.clear();
    m_dialogAnswers.clear();
    m_dialogs.clear();
    m_messages.clear();
    m_files.clear();
    m_unexpected = 0;
}

void ScriptedPrompts::ForgetLast(const QString& title)
{
    if (!m_messages.isEmpty() && m_messages.last().title == title)
        m_messages.removeLast();
}

} // namespace ka::testing
