#include "dialogs/prompt/Prompt.h"

namespace ka {

namespace {

/// Answers every question with its default, for processes that show no windows.
class DefaultAnswers final : public PromptHandler
{
public:
    int Message(const MessageRequest& request) override { return Prompt::DefaultAnswer(request); }
    QStringList Files(const FileRequest&, QString*) override { return {}; }
    int Dialog(QDialog&) override { return 0; }
};

DefaultAnswers g_defaultAnswers;
PromptHandler* g_defaultHandler = nullptr;
PromptHandler* g_promptHandler = nullptr;

PromptButton::Value ShowStandard(PromptIcon icon, QWidget* parent, const QString& title, const QString& text,
                                 PromptButtons buttons, PromptButton::Value defaultButton)
{
    MessageRequest request;
    request.icon = icon;
    request.parent = parent;
    request.title = title;
    request.text = text;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    return PromptButton::Value(Prompt::Show(request));
}

QStringList AskFiles(FileRequest::Kind kind, QWidget* parent, const QString& caption, const QString& directory,
                     const QString& filter, QString* selectedFilter)
{
    FileRequest request;
    request.kind = kind;
    request.parent = parent;
    request.caption = caption;
    request.directory = directory;
    request.filter = filter;
    if (selectedFilter)
        request.selectedFilter = *selectedFilter;
    return Prompt::Handler()->Files(request, selectedFilter);
}

} // namespace

PromptButton::Value Prompt::Critical(QWidget* parent, const QString& title, const QString& text,
                                     PromptButtons buttons, PromptButton::Value defaultButton)
{
    return ShowStandard(PromptIcon::Critical, parent, title, text, buttons, defaultButton);
}

PromptButton::Value Prompt::Warning(QWidget* parent, const QString& title, const QString& text,
                                    PromptButtons buttons, PromptButton::Value defaultButton)
{
    return ShowStandard(PromptIcon::Warning, parent, title, text, buttons, defaultButton);
}

PromptButton::Value Prompt::Information(QWidget* parent, const QString& title, const QString& text,
                                        PromptButtons buttons, PromptButton::Value defaultButton)
{
    return ShowStandard(PromptIcon::Information, parent, title, text, buttons, defaultButton);
}

PromptButton::Value Prompt::Question(QWidget* parent, const QString& title, const QString& text,
                                     PromptButtons buttons, PromptButton::Value defaultButton)
{
    return ShowStandard(PromptIcon::Question, parent, title, text, buttons, defaultButton);
}

int Prompt::Show(const MessageRequest& request)
{
    return Handler()->Message(request);
}

QString Prompt::OpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                             const QString& filter, QString* selectedFilter)
{
    return AskFiles(FileRequest::OpenFile, parent, caption, directory, filter, selectedFilter).value(0);
}

QStringList Prompt::OpenFileNames(QWidget* parent, const QString& caption, const QString& directory,
                                  const QString& filter, QString* selectedFilter)
{
    return AskFiles(FileRequest::OpenFiles, parent, caption, directory, filter, selectedFilter);
}

QString Prompt::SaveFileName(QWidget* parent, const QString& caption, const QString& directory,
                             const QString& filter, QString* selectedFilter)
{
    return AskFiles(FileRequest::SaveFile, parent, caption, directory, filter, selectedFilter).value(0);
}

QString Prompt::ExistingDirectory(QWidget* parent, const QString& caption, const QString& directory)
{
    return AskFiles(FileRequest::ExistingDirectory, parent, caption, directory, QString(), nullptr).value(0);
}

int Prompt::Exec(QDialog& dialog)
{
    return Handler()->Dialog(dialog);
}

int Prompt::DefaultAnswer(const MessageRequest& request)
{
    if (!request.customButtons.isEmpty())
        return request.defaultCustomButton;
    if (request.defaultButton != PromptButton::NoButton)
        return int(request.defaultButton);
    for (PromptButton::Value escape : {PromptButton::Cancel, PromptButton::No, PromptButton::Ok}) {
        if (request.buttons.testFlag(escape))
            return int(escape);
    }
    return int(PromptButton::NoButton);
}

void Prompt::SetHandler(PromptHandler* handler)
{
    g_promptHandler = handler;
}

void Prompt::SetDefaultHandler(PromptHandler* handler)
{
    g_defaultHandler = handler;
}

PromptHandler* Prompt::Handler()
{
    if (g_promptHandler)
        return g_promptHandler;
    return g_defaultHandler ? g_defaultHandler : &g_defaultAnswers;
}

} // namespace ka
