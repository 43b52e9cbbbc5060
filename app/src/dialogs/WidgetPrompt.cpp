#include "dialogs/WidgetPrompt.h"

#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace ka {

namespace {

/// What a name saved under nameFilter ends with when it is typed without a suffix: the filter's
/// first "*.ext" pattern ("Collada File (*.dae)" gives "dae"); nothing for "*" or no pattern.
QString DefaultSuffix(const QString& nameFilter)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9_]+)"));
    const QRegularExpressionMatch match = pattern.match(nameFilter);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

// The prompt's own values are the toolkit's, so they are handed over as they are.
static_assert(unsigned(PromptButton::Yes) == unsigned(QMessageBox::Yes)
              && unsigned(PromptButton::Cancel) == unsigned(QMessageBox::Cancel)
              && unsigned(PromptButton::RestoreDefaults) == unsigned(QMessageBox::RestoreDefaults));
static_assert(int(PromptIcon::Critical) == int(QMessageBox::Critical)
              && int(PromptIcon::Question) == int(QMessageBox::Question));
static_assert(unsigned(PromptFileOption::ShowDirsOnly) == unsigned(QFileDialog::ShowDirsOnly)
              && unsigned(PromptFileOption::HideNameFilterDetails) == unsigned(QFileDialog::HideNameFilterDetails));

void WidgetPrompt::Install()
{
    static WidgetPrompt instance;
    Prompt::SetDefaultHandler(&instance);
}

int WidgetPrompt::Message(const MessageRequest& request)
{
    QMessageBox box(QMessageBox::Icon(request.icon), request.title, request.text, QMessageBox::NoButton,
                    request.parent);
    box.setInformativeText(request.informativeText);
    box.setDetailedText(request.detailedText);
    if (request.minimumWidth > 0) {
        // QMessageBox ignores its own minimum width; a spacer row across its grid is kept.
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
            grid->addItem(new QSpacerItem(request.minimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                          grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (request.customButtons.isEmpty()) {
        box.setStandardButtons(QMessageBox::StandardButtons(int(request.buttons)));
        if (request.defaultButton != PromptButton::NoButton)
            box.setDefaultButton(QMessageBox::StandardButton(request.defaultButton));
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

QStringList WidgetPrompt::Files(const FileRequest& request, QString* selectedFilter)
{
    QString filter = request.selectedFilter;
    const QFileDialog::Options options(int(request.options));
    QStringList result;
    switch (request.kind) {
    case FileRequest::OpenFile: {
        const QString f = QFileDialog::getOpenFileName(request.parent, request.caption, request.directory,
                                                       request.filter, &filter, options);
        if (!f.isEmpty())
            result.append(f);
        break;
    }
    case FileRequest::OpenFiles:
        result = QFileDialog::getOpenFileNames(request.parent, request.caption, request.directory, request.filter,
                                               &filter, options);
        break;
    case FileRequest::SaveFile: {
        // A name typed without a suffix gets the chosen kind's, before the dialog asks whether to
        // replace a file of that name: "bottle" under "Wavefront File (*.obj)" is bottle.obj.
        QFileDialog dialog(request.parent, request.caption, request.directory, request.filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOptions(options);
        if (!filter.isEmpty())
            dialog.selectNameFilter(filter);
        dialog.setDefaultSuffix(DefaultSuffix(dialog.selectedNameFilter()));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog](const QString& chosen) { dialog.setDefaultSuffix(DefaultSuffix(chosen)); });
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            result.append(dialog.selectedFiles().constFirst());
            filter = dialog.selectedNameFilter();
        }
        break;
    }
    case FileRequest::ExistingDirectory: {
        const QString f = QFileDialog::getExistingDirectory(request.parent, request.caption, request.directory,
                                                            options | QFileDialog::ShowDirsOnly);
        if (!f.isEmpty())
            result.append(f);
        break;
    }
    }
    if (selectedFilter)
        *selectedFilter = filter;
    return result;
}

int WidgetPrompt::Dialog(QDialog& dialog)
{
    return dialog.exec();
}

} // namespace ka
