#pragma once

#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>

namespace ka {

/// A message box the program wants answered.
struct MessageRequest
{
    QWidget* parent = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QString informativeText;
    QString detailedText;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    /// Buttons with texts of their own; when set, the answer is the index of the button pressed
    /// (or -1 when the box was closed) instead of a standard button.
    QStringList customButtons;
    int defaultCustomButton = -1;
};

/// A file or folder choice the program wants answered.
struct FileRequest
{
    enum Kind
    {
        OpenFile,
        OpenFiles,
        SaveFile,
        ExistingDirectory,
    };
    Kind kind = OpenFile;
    QWidget* parent = nullptr;
    QString caption;
    QString directory;
    QString filter;
    QString selectedFilter;
    QFileDialog::Options options;
};

/// Answers prompts. The default answers with Qt's own dialogs; tests install a scripted one.
class PromptHandler
{
public:
    virtual ~PromptHandler() = default;
    /// A standard button, or for custom buttons their index (-1 when closed).
    virtual int Message(const MessageRequest& request) = 0;
    /// The chosen paths; empty when cancelled. selectedFilter receives the filter used.
    virtual QStringList Files(const FileRequest& request, QString* selectedFilter) = 0;
    /// Runs a modal dialog of the program and returns its result; the default runs exec().
    virtual int Dialog(QDialog& dialog);
};

/// \brief The one way the program asks the user: every message box and file dialog goes through here.
class Prompt
{
public:
    static QMessageBox::StandardButton Critical(QWidget* parent, const QString& title, const QString& text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton Warning(QWidget* parent, const QString& title, const QString& text,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                               QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton Information(QWidget* parent, const QString& title, const QString& text,
                                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                   QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton Question(QWidget* parent, const QString& title, const QString& text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    /// Any message box; see MessageRequest for the answer.
    static int Show(const MessageRequest& request);

    static QString OpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                                const QString& filter, QString* selectedFilter = nullptr);
    static QStringList OpenFileNames(QWidget* parent, const QString& caption, const QString& directory,
                                     const QString& filter, QString* selectedFilter = nullptr);
    static QString SaveFileName(QWidget* parent, const QString& caption, const QString& directory,
                                const QString& filter, QString* selectedFilter = nullptr);
    static QString ExistingDirectory(QWidget* parent, const QString& caption, const QString& directory);
    /// Runs one of the program's own modal dialogs (a question with more than buttons) and returns
    /// its result (QDialog::Accepted, QDialog::Rejected or the value it was done with).
    static int Exec(QDialog& dialog);

    /// Installs the handler that answers from now on; nullptr restores Qt's dialogs.
    /// The caller keeps ownership.
    static void SetHandler(PromptHandler* handler);
    static PromptHandler* Handler();
};

} // namespace ka
