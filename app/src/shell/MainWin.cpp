#include "shell/MainWin.h"

#include "ui_MainWin.h"

#include "common/AppGlobals.h"
#include "common/Oem.h"
#include "dialogs/MainStatusBar.h"
#include "dialogs/Prompt.h"

#include <QFileInfo>
#include <QFileOpenEvent>
#include <QShowEvent>

namespace ka {

MainWin::MainWin(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::MainWinClass>())
{
    ui->setupUi(this);
    if (const Oem* oem = AppGlobals::Branding()) {
        setWindowIcon(oem->Image(1));
        setWindowTitle(oem->String(Oem::ApplicationName));
    }
    connect(ui->actionExit, &QAction::triggered, this, &QWidget::close);
}

MainWin::~MainWin() = default;

void MainWin::LoadFile(const QString& file)
{
    // Projects and model imports come with the document; until then say so rather than pretend.
    Prompt::Information(this, tr("Open Project"),
                        tr("%1 can not be opened: this build of %2 does not read project or model files yet.")
                            .arg(QFileInfo(file).fileName(), windowTitle()));
}

void MainWin::updateStatusMsg(const QString& message, int timeoutMs)
{
    if (message.isEmpty())
        statusBar()->clearMessage();
    else
        statusBar()->showMessage(message, timeoutMs);
}

void MainWin::showEvent(QShowEvent* event)
{
    if (MainStatusBar* channel = AppGlobals::StatusChannel())
        channel->SetMainWindow(this);
    QMainWindow::showEvent(event);
}

bool MainWin::event(QEvent* event)
{
    if (event->type() == QEvent::FileOpen) {
        const QString file = static_cast<QFileOpenEvent*>(event)->file();
        bool open = true;
        if (isWindowModified()) {
            open = Prompt::Warning(this, tr("Open Project"),
                                   tr("The current project has unsaved changes, opening another project will lose "
                                      "the changes.  Do you wish to continue?"),
                                   QMessageBox::Yes | QMessageBox::No)
                   == QMessageBox::Yes;
        }
        if (open)
            LoadFile(file);
        event->accept();
        return true;
    }
    return QMainWindow::event(event);
}

} // namespace ka
