#include "support/ModalDialogDriver.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

namespace ka::testing {

void DriveModalDialog(const std::function<void()>& open, const std::function<void(QDialog&)>& act)
{
    // The dialog runs its own event loop: it is found from a timer once it is up.
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&driver, &act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        driver.stop();
        act(*dialog);
    });
    driver.start(20);
    open();
}

bool ClickAddModelOnDialog(const std::function<void()>& open)
{
    bool clicked = false;
    DriveModalDialog(open, [&clicked](QDialog& dialog) {
        auto* add = dialog.findChild<QPushButton*>(QStringLiteral("addModelButton"));
        if (!add || !add->isEnabled())
            return dialog.reject();
        clicked = true;
        add->click();
    });
    return clicked;
}

} // namespace ka::testing
