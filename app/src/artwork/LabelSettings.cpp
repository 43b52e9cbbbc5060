#include "artwork/LabelSettings.h"

#include "common/Units.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/prompt/Prompt.h"
#include "model/Model.h"

#include "ui_labelDims.h"

#include <QIcon>

namespace ka {

namespace {

constexpr float kTwoInchesInMillimetres = 50.8f;
constexpr double kInchMinimum = 0.2;
constexpr double kMetricMinimum = 5.0;
constexpr qint32 kMeshDeletedFlag = 1;

} // namespace

LabelSettings::LabelSettings(const QString& name, Model* model, const QVector<uint>& includedNodes,
                             bool nameEditable, bool doubleSided, bool disableDoubleSided, bool gapJumping,
                             bool overlapRight, bool twoInchDefault, QWidget* parent, float width, float height,
                             float gapDistance)
    : QDialog(parent)
    , width(width)
    , height(height)
    , name(name)
    , nameEditable(nameEditable)
    , model(model)
    , includedNodes(includedNodes)
    , doubleSided(doubleSided)
    , gapJumping(gapJumping)
    , gapDistance(gapDistance)
    , overlapRight(overlapRight)
    , twoInchDefault(twoInchDefault)
    , m_form(std::make_unique<Ui::labelDimsClass>())
{
    m_form->setupUi(this);
    PrepareDialogWindow(this);
    setResult(0);
    Initialise();
    if (disableDoubleSided) {
        m_form->doubleSidedCheckBox->setChecked(false);
        m_form->doubleSidedCheckBox->setEnabled(false);
    }
    m_form->gapCheckBox->hide();
    m_form->gapSpinBox->hide();
}

LabelSettings::~LabelSettings() = default;

void LabelSettings::Initialise()
{
    // The field's range is in millimetres and shown in the user's units: 0.2 in for inches.
    const double minimum = SystemUnits() == UnitInches
                               ? double(ConvertUnits(UnitInches, UnitMillimetres, 72, float(kInchMinimum)))
                               : kMetricMinimum;
    if (SystemUnits() == UnitInches && twoInchDefault) {
        width = kTwoInchesInMillimetres;
        height = kTwoInchesInMillimetres;
    }
    m_form->widthSpinBox->SetMetricMinimum(minimum);
    m_form->heightSpinBox->SetMetricMinimum(minimum);
    m_form->widthSpinBox->SetMetricValue(width);
    m_form->heightSpinBox->SetMetricValue(height);

    m_form->nameLineEdit->setText(name);
    m_form->nameLineEdit->setEnabled(nameEditable);

    // The boxes store their state as they change; the values are set before the connections
    // matter, so the fields already hold them.
    m_form->doubleSidedCheckBox->setChecked(doubleSided);
    m_form->gapCheckBox->setChecked(gapJumping);
    m_form->gapSpinBox->setEnabled(gapJumping);
    m_form->gapSpinBox->setValue(int(gapDistance));
    if (overlapRight)
        m_form->overlapRightCheckBox->setChecked(true);
    else
        m_form->overlapLeftCheckBox->setChecked(true);

    BuildMeshMap();
    FillLists();
    m_form->includeButton->setEnabled(false);
    m_form->excludeButton->setEnabled(false);
}

void LabelSettings::BuildMeshMap()
{
    meshMap.clear();
    if (!model)
        return;
    const bool includeAll = includedNodes.isEmpty();
    int counter = 0;
    for (int m = 0; m < model->materials.size(); ++m) {
        for (const Node& node : model->nodes) {
            if (node.deleted || node.cloneSource != 0 || node.meshes.isEmpty())
                continue;
            for (quint32 meshIndex : node.meshes) {
                if (int(meshIndex) >= model->meshes.size())
                    continue;
                const Mesh& mesh = model->meshes[int(meshIndex)];
                if ((mesh.flags & kMeshDeletedFlag) || int(mesh.materialIndex) != m)
                    continue;
                if (!mesh.faces.IsEmpty()) {
                    const QString display
                        = mesh.name.isEmpty() ? tr("Mesh - ") + QString::number(counter) : mesh.name;
                    AddMeshEntry(display, uint(node.Id()));
                    if (includeAll && !includedNodes.contains(uint(node.Id())))
                        includedNodes.append(uint(node.Id()));
                }
                ++counter;
            }
        }
    }
}

void LabelSettings::AddMeshEntry(const QString& display, uint nodeId)
{
    // Meshes of different nodes often share a name (copies, imports); a plain map entry would hide
    // all but the last node, which then could never be excluded.
    QString key = display;
    for (int copy = 2; meshMap.contains(key); ++copy) {
        if (meshMap.value(key) == nodeId)
            return;
        key = QStringLiteral("%1 (%2)").arg(display).arg(copy);
    }
    meshMap.insert(key, nodeId);
}

void LabelSettings::FillLists()
{
    m_form->meshIncludeListWidget->clear();
    m_form->meshExcludeListWidget->clear();
    const QIcon icon(QStringLiteral(":/resource/mesh.png"));
    for (auto it = meshMap.cbegin(); it != meshMap.cend(); ++it) {
        auto* item = new QListWidgetItem(icon, it.key());
        item->setData(Qt::UserRole, it.value());
        (includedNodes.contains(it.value()) ? m_form->meshIncludeListWidget : m_form->meshExcludeListWidget)
            ->addItem(item);
    }
}

void LabelSettings::accept()
{
    resultName = m_form->nameLineEdit->text();
    resultWidth = float(m_form->widthSpinBox->MetricValue());
    resultHeight = float(m_form->heightSpinBox->MetricValue());
    QDialog::accept();
}

void LabelSettings::Exclude(const QList<QListWidgetItem*>& items)
{
    if (items.isEmpty())
        return;
    if (items.size() >= m_form->meshIncludeListWidget->count()) {
        Prompt::Warning(this, tr("Exclusion Error"), tr("At least one mesh must be left available to flow this label over."));
        return;
    }
    for (const QListWidgetItem* item : items)
        includedNodes.removeAll(item->data(Qt::UserRole).toUInt());
    FillLists();
}

void LabelSettings::Include(const QList<QListWidgetItem*>& items)
{
    if (items.isEmpty())
        return;
    for (const QListWidgetItem* item : items) {
        const uint id = item->data(Qt::UserRole).toUInt();
        if (!includedNodes.contains(id))
            includedNodes.append(id);
    }
    FillLists();
}

void LabelSettings::on_excludeButton_clicked()
{
    Exclude(m_form->meshIncludeListWidget->selectedItems());
}

void LabelSettings::on_includeButton_clicked()
{
    Include(m_form->meshExcludeListWidget->selectedItems());
}

void LabelSettings::on_meshIncludeListWidget_itemSelectionChanged()
{
    m_form->excludeButton->setEnabled(true);
    m_form->includeButton->setEnabled(false);
}

void LabelSettings::on_meshExcludeListWidget_itemSelectionChanged()
{
    m_form->includeButton->setEnabled(true);
    m_form->excludeButton->setEnabled(false);
}

void LabelSettings::on_meshIncludeListWidget_itemDoubleClicked(QListWidgetItem* item)
{
    if (item)
        Exclude({item});
}

void LabelSettings::on_meshExcludeListWidget_itemDoubleClicked(QListWidgetItem* item)
{
    if (item)
        Include({item});
}

void LabelSettings::on_doubleSidedCheckBox_stateChanged(int state)
{
    doubleSided = state == Qt::Checked;
}

void LabelSettings::on_gapCheckBox_stateChanged(int state)
{
    gapJumping = state == Qt::Checked;
    m_form->gapSpinBox->setEnabled(gapJumping);
}

void LabelSettings::on_gapSpinBox_valueChanged(int value)
{
    gapDistance = float(value);
}

void LabelSettings::on_overlapRightCheckBox_toggled(bool checked)
{
    overlapRight = checked;
}

} // namespace ka
