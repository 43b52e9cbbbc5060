#include "dialogs/AlignOptions.h"

#include "ui_AlignOptions.h"

#include "common/AppGlobals.h"
#include "dialogs/DialogWindow.h"

#include <QSettings>

namespace ka {

namespace {

const char* const kAlignKeys[] = {"PointEditing/AlignX", "PointEditing/AlignY", "PointEditing/AlignZ",
                                  "PointEditing/AlignToFirst"};

} // namespace

AlignOptions::AlignOptions(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui_alignOptionsClass>())
{
    m_ui->setupUi(this);
    PrepareDialogWindow(this);
    setResult(QDialog::Rejected);
    const QSettings* settings = AppGlobals::Settings();
    bool* members[] = {&alignX, &alignY, &alignZ, &alignToFirst};
    QCheckBox* boxes[] = {m_ui->alignXCheckBox, m_ui->alignYCheckBox, m_ui->alignZCheckBox,
                          m_ui->alignToFirstCheckBox};
    for (int i = 0; i < 4; ++i) {
        *members[i] = settings && settings->value(QLatin1String(kAlignKeys[i]), false).toBool();
        boxes[i]->setChecked(*members[i]);
    }
}

AlignOptions::~AlignOptions() = default;

void AlignOptions::accept()
{
    alignX = m_ui->alignXCheckBox->isChecked();
    alignY = m_ui->alignYCheckBox->isChecked();
    alignZ = m_ui->alignZCheckBox->isChecked();
    alignToFirst = m_ui->alignToFirstCheckBox->isChecked();
    if (QSettings* settings = AppGlobals::Settings()) {
        const bool values[] = {alignX, alignY, alignZ, alignToFirst};
        for (int i = 0; i < 4; ++i)
            settings->setValue(QLatin1String(kAlignKeys[i]), values[i]);
    }
    QDialog::accept();
}

} // namespace ka
