#pragma once

#include "dialogs/prompt/Prompt.h"

namespace ka {

/// \brief Answers the program's prompts with the toolkit's message boxes, file dialogs and the
/// dialogs' own modal loops.
class WidgetPrompt final : public PromptHandler
{
public:
    /// Makes the shared instance the prompts' default handler (done once at start-up).
    static void Install();

    int Message(const MessageRequest& request) override;
    QStringList Files(const FileRequest& request, QString* selectedFilter) override;
    int Dialog(QDialog& dialog) override;
};

} // namespace ka
