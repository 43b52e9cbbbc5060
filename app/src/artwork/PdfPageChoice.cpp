#include "artwork/PdfPageChoice.h"

#include "dialogs/OptionsList.h"
#include "dialogs/prompt/Prompt.h"

#include <QCoreApplication>

namespace ka {

QVector<int> ChoosePdfPages(const QString& text, int pageCount, QWidget* parent)
{
    QVector<OptionsListItem> pages;
    for (int page = 1; page <= pageCount; ++page) {
        OptionsListItem item;
        item.text = QCoreApplication::translate("ka::MainWin", "Page %1").arg(page);
        item.checkable = true;
        item.checked = page == 1;
        item.tag = page;
        pages.append(item);
    }
    OptionsList dialog(QCoreApplication::translate("ka::MainWin", "Choose Pages"), text, &pages, parent);
    QVector<int> chosen;
    if (Prompt::Exec(dialog) != QDialog::Accepted)
        return chosen;
    for (const OptionsListItem& item : qAsConst(pages)) {
        if (item.checked)
            chosen.append(item.tag);
    }
    return chosen;
}

} // namespace ka
