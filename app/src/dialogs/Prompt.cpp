#include "dialogs/Prompt.h"

#include <QAbstractButton>
#include <QPushButton>

namespace ka {

namespace {

class QtPromptHandler final : public PromptHandler
{
public:
    int Message(const MessageRequest& request) override
    {
        QMessageBox box(request.icon, request.title, request.text, QMessageBox::NoButton, request.parent);
        box.setInformativeText(request.informativeText);
        box.setDetailedText(request.detailedText);
        if (request.customButtons.isEmpty()) {
            box.setStandardButtons(request.buttons);
            if (request.defaultButton != QMessageBox::NoButton)
                box.setDefaultButton(request.defaultButton);
            return box.exec();
        }
        QList<QPushButton*> buttons;
        for (int i = 0; i < request.customButtons.size(); ++i) {
            QPushButton* button = box.addButton(request.customButtons.at(i), QMessageBox::AcceptRole);
            buttons.append(button);
            if (i == request.defaultCustomButton)
                box.setDefaultButton(button);
        }
        box.exec();
        return int(buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
    }

    QStringList Files(const FileRequest& request, QString* selectedFilter) override
    {
        QString filter = request.selectedFilter;
        QStringList result;
        switch (request.kind) {
        case FileRequest::OpenFile: {
            const QString f = QFileDialog::getOpenFileName(request.parent, request.caption, request.directory,
                                                           request.filter, &filter, request.options);
            if (!f.isEmpty())
                result.append(f);
            break;
        }
        case FileRequest::OpenFiles:
            result = QFileDialog::getOpenFileNames(request.parent, request.caption, request.directory, request.filter,
                                                   &filter, request.options);
            break;
        case FileRequest::SaveFile: {
            const QString f = QFileDialog::getSaveFileName(request.parent, request.caption, request.directory,
                                                           request.filter, &filter, request.options);
            if (!f.isEmpty())
                result.append(f);
            break;
        }
        case FileRequest::ExistingDirectory: {
            const QString f = QFileDialog::getExistingDirectory(request.parent, request.caption, request.directory,
                                                                request.options | QFileDialog::ShowDirsOnly);
            if (!f.isEmpty())
                result.append(f);
            break;
        }
        }
        if (selectedFilter)
            *selectedFilter = filter;
        return result;
    }
};

QtPromptHandler g_qtPrompts;
PromptHandler* g_promptHandler = nullptr;

QMessageBox::StandardButton ShowStandard(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                         const QString& text, QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton)
{
    MessageRequest request;
    request.icon = icon;
    request.parent = parent;
    request.title = title;
    request.text = text;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    return QMessageBox::StandardButton(Prompt::Show(request));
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

QMessageBox::StandardButton Prompt::Critical(QWidget* parent, const QString& title, const QString& text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    return ShowStandard(QMessageBox::Critical, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton Prompt::Warning(QWidget* parent, const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton)
{
    return ShowStandard(QMessageBox::Warning, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton Prompt::Information(QWidget* parent, const QString& title, const QString& text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton)
{
    return ShowStandard(QMessageBox::Information, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton Prompt::Question(QWidget* parent, const QString& title, const QString& text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    return ShowStandard(QMessageBox::Question, parent, title, text, buttons, defaultButton);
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

int PromptHandler::Dialog(QDialog& dialog)
{
    return dialog.exec();
}

int Prompt::Exec(QDialog& dialog)
{
    return Handler()->Dialog(dialog);
}

void Prompt::SetHandler(PromptHandler* handler)
{
    g_promptHandler = handler;
}

PromptHandler* Prompt::Handler()
{
    return g_promptHandler ? g_promptHandler : &g_qtPrompts;
}

} // namespace ka
