#pragma once

#include "dialogs/prompt/Prompt.h"

#include <QString>

#include <functional>

class QMessageBox;

namespace ka::testing {

/// \brief While it lives, the program's messages are the toolkit's own boxes on screen, each handed
/// to a test's answer (real keys, a screenshot) once it shows; files and dialogs still come from
/// the script (ScriptedPrompts), which answers everything again afterwards.
class ShownMessageBoxes : public PromptHandler
{
public:
    /// answer gets each box once it is the active modal window; it must close the box.
    explicit ShownMessageBoxes(std::function<void(QMessageBox&)> answer);
    ~ShownMessageBoxes() override;
    ShownMessageBoxes(const ShownMessageBoxes&) = delete;
    ShownMessageBoxes& operator=(const ShownMessageBoxes&) = delete;

    int Message(const MessageRequest& request) override;
    QStringList Files(const FileRequest& request, QString* selectedFilter) override;
    int Dialog(QDialog& dialog) override;

    /// Window titles of the boxes shown, in order.
    const QStringList& Titles() const { return m_titles; }

private:
    std::function<void(QMessageBox&)> m_answer;
    PromptHandler* m_shown = nullptr;
    QStringList m_titles;
};

} // namespace ka::testing
