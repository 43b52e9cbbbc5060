/*
 * Finds the template list through the window's dock, selects the one entry whose text equals the
 * kind, and passes the double click as a callback to ClickAddModelOnDialog, whose answer becomes
 * the result.
 */
#include "shell/TemplateLibraryDriver.h"

#include "docks/TemplateDockWidget.h"
#include "shell/MainWin.h"
#include "ui_templateDW.h"

#include "support/ModalDialogDriver.h"

#include <QListWidget>

namespace ka::testing {

bool AddFromTemplateLibrary(ka::MainWin& window, const QString& kind)
{
    auto* dock = window.findChild<ka::TemplateDockWidget*>();
    if (!dock)
        return false;
    QListWidget* list = dock->Form().templateListWidget;
    const QList<QListWidgetItem*> items = list->findItems(kind, Qt::MatchExactly);
    // Two entries with the same text are refused just like none.
    if (items.size() != 1)
        return false;
    list->setCurrentItem(items.first());
    return ClickAddModelOnDialog([dock, &items] { dock->on_templateListWidget_itemDoubleClicked(items.first()); });
}

} // namespace ka::testing
