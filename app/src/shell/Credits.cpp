/*
 * Fills the dialog from its generated form, then adds the branding's icon if there is one.
 */
#include "shell/Credits.h"

#include "ui_Credits.h"

#include "common/AppGlobals.h"
#include "common/Oem.h"

namespace ka {

Credits::Credits(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui_creditsClass>())
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    if (const Oem* oem = AppGlobals::Branding())
        setWindowIcon(oem->Image(1));
}

// Defined here because unique_ptr needs the complete form class to delete it.
Credits::~Credits() = default;

} // namespace ka
