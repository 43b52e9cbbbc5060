#pragma once

#include <QFlags>
#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace ka {

/// The buttons a message may offer; the values are those of the toolkit's standard buttons, so an
/// answer can be handed on as a plain number.
struct PromptButton
{
    enum Value : unsigned
    {
        NoButton = 0x00000000,
        Ok = 0x00000400,
        Save = 0x00000800,
        SaveAll = 0x00001000,
        Open = 0x00002000,
        Yes = 0x00004000,
        YesToAll = 0x00008000,
        No = 0x00010000,
        NoToAll = 0x00020000,
        Abort = 0x00040000,
        Retry = 0x00080000,
        Ignore = 0x00100000,
        Close = 0x00200000,
        Cancel = 0x00400000,
        Discard = 0x00800000,
        Help = 0x01000000,
        Apply = 0x02000000,
        Reset = 0x04000000,
        RestoreDefaults = 0x08000000,
    };
};
using PromptButtons = QFlags<PromptButton::Value>;
Q_DECLARE_OPERATORS_FOR_FLAGS(PromptButtons)

/// The kind of a message, shown as its icon.
enum class PromptIcon
{
    NoIcon = 0,
    Information = 1,
    Warning = 2,
    Critical = 3,
    Question = 4,
};

/// Options of a file choice (the toolkit's file dialog option values).
struct PromptFileOption
{
    enum Value : unsigned
    {
        ShowDirsOnly = 0x00000001,
        DontResolveSymlinks = 0x00000002,
        DontConfirmOverwrite = 0x00000004,
        DontUseNativeDialog = 0x00000010,
        ReadOnly = 0x00000020,
        HideNameFilterDetails = 0x00000040,
    };
};
using PromptFileOptions = QFlags<PromptFileOption::Value>;
Q_DECLARE_OPERATORS_FOR_FLAGS(PromptFileOptions)

/// A message the program wants answered.
struct MessageRequest
{
    QWidget* parent = nullptr;
    PromptIcon icon = PromptIcon::NoIcon;
    QString title;
    QString text;
    QString informativeText;
    QString detailedText;
    PromptButtons buttons = PromptButton::Ok;
    PromptButton::Value defaultButton = PromptButton::NoButton;
    /// Buttons with texts of their own; when set, the answer is the index of the button pressed
    /// (or -1 when the box was closed) instead of a standard button.
    QStringList customButtons;
    int defaultCustomButton = -1;
    /// At least this wide (pixels) when shown; 0 leaves the box its natural width.
    int minimumWidth = 0;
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
    PromptFileOptions options;
};

/// Answers prompts. The program installs one that shows its dialogs (dialogs/WidgetPrompt); tests
/// install a scripted one.
class PromptHandler
{
public:
    virtual ~PromptHandler() = default;
    /// A standard button, or for custom buttons their index (-1 when closed).
    virtual int Message(const MessageRequest& request) = 0;
    /// The chosen paths; empty when cancelled. selectedFilter receives the filter used.
    virtual QStringList Files(const FileRequest& request, QString* selectedFilter) = 0;
    /// Runs a modal dialog of the program and returns its result.
    virtual int Dialog(QDialog& dialog) = 0;
};

/// \brief The one way the program asks the user: every message box and file dialog goes through here.
///
/// Asking needs no widgets here: the question goes to the installed handler. Before any handler is
/// installed (a tool without a window) each question takes its default answer: the default button or
/// the escape answer, no file, a rejected dialog.
class Prompt
{
public:
    static PromptButton::Value Critical(QWidget* parent, const QString& title, const QString& text,
                                        PromptButtons buttons = PromptButton::Ok,
                                        PromptButton::Value defaultButton = PromptButton::NoButton);
    static PromptButton::Value Warning(QWidget* parent, const QString& title, const QString& text,
                                       PromptButtons buttons = PromptButton::Ok,
                                       PromptButton::Value defaultButton = PromptButton::NoButton);
    static PromptButton::Value Information(QWidget* parent, const QString& title, const QString& text,
                                           PromptButtons buttons = PromptButton::Ok,
                                           PromptButton::Value defaultButton = PromptButton::NoButton);
    static PromptButton::Value Question(QWidget* parent, const QString& title, const QString& text,
                                        PromptButtons buttons = PromptButton::Yes | PromptButton::No,
                                        PromptButton::Value defaultButton = PromptButton::NoButton);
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

    /// The escape answer of a message that nobody answered: its default button, else Cancel, No or
    /// Ok where offered (-1 for custom buttons without a default).
    static int DefaultAnswer(const MessageRequest& request);

    /// Installs the handler that answers from now on; nullptr returns to the default handler.
    /// The caller keeps ownership.
    static void SetHandler(PromptHandler* handler);
    /// Installs the handler used when none is set (the program's dialogs); the caller keeps ownership.
    static void SetDefaultHandler(PromptHandler* handler);
    static PromptHandler* Handler();
};

} // namespace ka
