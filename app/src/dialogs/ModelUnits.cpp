#include "dialogs/ModelUnits.h"

#include "model/Model.h"

#include "common/Units.h"
#include "dialogs/DialogWindow.h"

#include "ui_ModelUnits.h"

namespace ka {

namespace {

// List position to unit code and millimetres per unit; the list shows the large units first.
struct UnitEntry
{
    int code;
    float factor;
};
constexpr UnitEntry kUnitList[] = {{2, 1000.0f}, {1, 10.0f}, {0, 1.0f}, {5, 914.4f}, {4, 304.8f}, {3, 25.4f}};
constexpr int kUnitCount = int(sizeof(kUnitList) / sizeof(kUnitList[0]));

} // namespace

ModelUnits::ModelUnits(const AABoundingBox& box, int kind, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui_ModelUnits>())
    , m_box(box)
{
    ui->setupUi(this);
    PrepareDialogWindow(this);
    connect(ui->okButton, &QPushButton::clicked, this, &ModelUnits::accept);

    const float diagonal = box.valid ? box.Size().length() : 0.0f;
    if (!box.valid || diagonal < 0.5f) {
        ui->unitComboBox->setCurrentIndex(0);
        on_unitComboBox_currentIndexChanged(0);
    } else {
        ui->unitComboBox->setCurrentIndex(diagonal < 50.0f ? 1 : 2);
    }
    if (SystemUnits() == 1) {
        for (QLabel* unit : {ui->widthMMLabel, ui->heightMMLabel, ui->depthMMLabel})
            unit->setText(tr("in"));
    }
    if (kind == 1) {
        setWindowTitle(tr("DXF Base Units"));
        ui->label->setText(tr("The DXF loader has determined that this dxf's base units are in:"));
        ui->label_2->setText(tr("This would make this dxf:"));
        for (QWidget* w : {static_cast<QWidget*>(ui->widthLabel_4), static_cast<QWidget*>(ui->depthLabel),
                           static_cast<QWidget*>(ui->depthMMLabel)})
            w->hide();
    }
}

ModelUnits::~ModelUnits() = default;

double ModelUnits::ModelUnitFactor(int code)
{
    for (const UnitEntry& entry : kUnitList) {
        if (entry.code == code)
            return double(entry.factor);
    }
    return 1.0;
}

void ModelUnits::ScaleModel(Model& model, int code)
{
    if (code < 1 || code > 5)
        return;
    QMatrix4x4 scale;
    const float f = float(ModelUnitFactor(code));
    scale.scale(f, f, f);
    model.BakeNodeTransforms(scale);
}

void ModelUnits::on_unitComboBox_currentIndexChanged(int index)
{
    const float f = index >= 0 && index < kUnitCount ? kUnitList[index].factor : 1.0f;
    // An invalid box holds no extent: every size shows 0.
    const QVector3D size = m_box.valid ? m_box.Size() : QVector3D();
    const bool inches = SystemUnits() == 1;
    const auto show = [inches](QLabel* label, float value) {
        if (inches)
            value = float(double(value) * 0.0393701);
        label->setText(QString::number(double(value), 'g', 6));
    };
    show(ui->widthLabel, f * size.x());
    show(ui->heightLabel, f * size.y());
    show(ui->depthLabel, f * size.z());
}

void ModelUnits::accept()
{
    const int index = ui->unitComboBox->currentIndex();
    m_baseUnits = index >= 0 && index < kUnitCount ? kUnitList[index].code : 0;
    QDialog::accept();
}

} // namespace ka
