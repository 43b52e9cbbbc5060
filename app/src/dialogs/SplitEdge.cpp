#include "dialogs/SplitEdge.h"

#include "ui_SplitEdge.h"

#include "common/AppGlobals.h"
#include "dialogs/DialogWindow.h"

#include <QSettings>

namespace ka {

namespace {
const char* const kNumSplitsKey = "SplitEdge/NumSplits";
constexpr int kDefaultSplits = 2;
} // namespace

SplitEdge::SplitEdge(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui_splitEdgeClass>())
{
    m_ui->setupUi(this);
    PrepareDialogWindow(this);
    if (QSettings* settings = AppGlobals::Settings())
        m_numSplits = settings->value(QLatin1String(kNumSplitsKey), kDefaultSplits).toInt();
    // The spin box holds a stored value outside its range to the range.
    m_ui->numSplitsSpinBox->setValue(m_numSplits);
}

SplitEdge::~SplitEdge() = default;

void SplitEdge::accept()
{
    m_numSplits = m_ui->numSplitsSpinBox->value();
    if (QSettings* settings = AppGlobals::Settings())
        settings->setValue(QLatin1String(kNumSplitsKey), m_numSplits);
    QDialog::accept();
}

} // namespace ka
