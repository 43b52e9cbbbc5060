#include "dialogs/DialogWindow.h"

#include "common/AppGlobals.h"
#include "common/Oem.h"

#include <QDialog>
#include <QIcon>

namespace ka {

namespace {
constexpr int kWindowIconPicture = 1;
}

void PrepareDialogWindow(QDialog* dialog)
{
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    if (const Oem* branding = AppGlobals::Branding())
        dialog->setWindowIcon(QIcon(branding->Image(kWindowIconPicture)));
}

} // namespace ka
