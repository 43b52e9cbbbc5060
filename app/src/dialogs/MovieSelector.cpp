#include "dialogs/MovieSelector.h"

#include "ui_MovieSelector.h"

#include "dialogs/DialogWindow.h"

namespace ka {

MovieSelector::MovieSelector(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui_moveSelectorClass>())
{
    m_ui->setupUi(this);
    PrepareDialogWindow(this);
}

MovieSelector::~MovieSelector() = default;

void MovieSelector::on_freehandButton_clicked()
{
    m_type = Freehand;
    accept();
}

void MovieSelector::on_timelineButton_clicked()
{
    m_type = Timeline;
    accept();
}

} // namespace ka
