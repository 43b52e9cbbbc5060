#include "templates/SealedShrinkTemplate.h"

#include "common/AppGlobals.h"
#include "common/PlatformHelpers.h"
#include "common/SharedDataFolder.h"
#include "common/Units.h"
#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"
#include "shrink/ContentsModel.h"
#include "templates/ShrinkPreview.h"
#include "templates/SealedShrinkCommands.h"
#include "templates/ShrinkSubstrateList.h"
#include "templates/TemplateCmdStack.h"
#include "view/MatPreview.h"

#include "ui_SealedShrinkTemplate.h"

#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QSettings>
#include <QUndoStack>

#include <cmath>
#include <vector>

namespace ka {

namespace {

const char* const kXSizeKey = "SealedShrinkTemplate/xSize";
const char* const kYSizeKey = "SealedShrinkTemplate/ySize";
// The contents points end this far outside the products' vertices.
constexpr float kContentsClearance = 5.0f;

QVector<DoubleSpinBox*> LengthFields(Ui::sealedShrinkTemplateClass& ui)
{
    return {ui.widthSpinBox,     ui.heightSpinBox,   ui.topSealSpinBox,       ui.bottomSealSpinBox,
            ui.leftSealSpinBox, ui.rightSealSpinBox, ui.verticalOffsetSpinBox};
}

} // namespace

SealedShrinkTemplate::SealedShrinkTemplate(const QSharedPointer<Document>& document,
                                           const QVector<int>& selectedModels, QWidget* parent)
    : QDialog(parent)
    , TemplateBase(document)
    , ui(std::make_unique<Ui::sealedShrinkTemplateClass>())
{
    for (int index : selectedModels) {
        if (document && index >= 0 && index < document->models.size() && !m_selectedModels.contains(index))
            m_selectedModels.append(index);
    }
    m_cmdStack = new TemplateCmdStack(this);
    ui->setupUi(this);

    m_controls = {ui->addShrinkFilmGroup, ui->placeItemButton, ui->inflateButton,   ui->deflateButton,
                  ui->substrateGroup,     ui->startShrinkButton, ui->cancelButton,  ui->addModelButton,
                  ui->resetButton,        ui->redoButton,       ui->undoButton};
    for (QWidget* hidden : {ui->saveSVGButton, ui->noPushOutButton, ui->pushOutButton, ui->wireframeButton,
                            ui->normalsButton, ui->loadStateButton, ui->saveStateButton})
        hidden->hide();
    // The options are taller than the dialog's smallest size, so they scroll; never sideways, so
    // the column keeps the width of its widest row plus the scroll bar.
    ui->optionsScroll->setMinimumWidth(ui->optionsContents->minimumSizeHint().width() +
                                       ui->optionsScroll->verticalScrollBar()->sizeHint().width());
    PrepareTemplateWindow(this, QString());

    const QSettings* settings = AppGlobals::Settings();
    resize(settings ? settings->value(QLatin1String(kXSizeKey), 800).toInt() : 800,
           settings ? settings->value(QLatin1String(kYSizeKey), 600).toInt() : 600);
    // Tall enough for the whole options column, so that the bag operation and simulation groups are
    // in sight; only a screen lower than that (the dialog is kept on it) leaves them to scroll to.
    layout()->activate();
    const int hidden = ui->optionsContents->minimumSizeHint().height() - ui->optionsScroll->viewport()->height();
    if (hidden > 0)
        resize(width(), height() + hidden);
    if (SystemUnits() == 1) {
        for (DoubleSpinBox* field : LengthFields(*ui))
            field->setDecimals(4);
    }

    m_bagFolder = SharedDataFolder() + QStringLiteral("/SealedBags");
    QDir().mkpath(m_bagFolder);
    SeamCurveNames(m_bagFolder);

    // The products merged into one collision model in the pose of the current frame.
    std::vector<Model> models;
    std::vector<int> indices;
    AABoundingBox box;
    if (m_document) {
        for (int index : qAsConst(m_selectedModels)) {
            const Model& model = m_document->models[index];
            indices.push_back(int(models.size()));
            models.push_back(model);
            box = box.United(model.BoundingBox());
        }
        const QHash<int, QMatrix4x4> transforms = m_document->CurrentFrame().nodeMatrices;
        BuildContentsModel(0.4f, models, indices, transforms, m_contents);
        BuildContentsModel(0.0f, models, indices, transforms, m_rawContents);
    }

    if (!m_rawContents.meshes.isEmpty()) {
        const QVector<QVector3D>& vertices = m_rawContents.meshes.first().vertices;
        const AABoundingBox bounds(vertices, 0, -1);
        m_contentCentre = bounds.valid ? bounds.Centre() : QVector3D();
        m_contentPoints.reserve(vertices.size());
        for (const QVector3D& p : vertices)
            m_contentPoints.append(p == m_contentCentre ? p : p + kContentsClearance * (p - m_contentCentre).normalized());
    }

    m_leastBagSize = LeastBagSize(m_contentPoints);
    m_params = DefaultParams(box);
    m_defaultParams = m_params;
    SetupBag(m_shrinkwrap, m_params);

    connect(&m_timer, &QTimer::timeout, this, &SealedShrinkTemplate::simulationTick);
    m_timer.setSingleShot(true);

    Initialise();
    UpdateStageControls(m_stage);
    qApp->installEventFilter(this);
}

SealedShrinkTemplate::~SealedShrinkTemplate()
{
    qApp->removeEventFilter(this);
    m_timer.stop();
    // The preview draws the bag: it goes before the bag does.
    delete m_preview;
    m_preview = nullptr;
}

void SealedShrinkTemplate::Initialise()
{
    m_updatingControls = true;
    m_preview = CreateShrinkPreview(this, m_document, m_selectedModels, &m_shrinkwrap, ui->previewLayout);

    m_substrates = std::make_unique<ShrinkSubstrateList>(ui->substrateCombo, this);
    RefreshSubstrateList();

    for (QComboBox* combo : {ui->topSealStyleCombo, ui->bottomSealStyleCombo}) {
        for (const QString& id : SeamCurveNames(m_bagFolder))
            combo->addItem(SeamCurveDisplayName(id), id);
    }

    RefreshBagList();
    ui->bagCombo->setCurrentIndex(0);
    m_currentBagName = QString();
    m_currentBagPath = ui->bagCombo->itemData(0).toString();
    ui->deleteBagButton->setEnabled(false);
    UpdateControlsFromParams(m_params);

    m_cmdStack->SetButtons(ui->undoButton, ui->redoButton);
    connect(ui->undoButton, &QPushButton::pressed, m_cmdStack, &TemplateCmdStack::undoClicked);
    connect(ui->redoButton, &QPushButton::pressed, m_cmdStack, &TemplateCmdStack::redoClicked);
    connect(m_cmdStack, &TemplateCmdStack::undoredoAction, this, &SealedShrinkTemplate::commandAction);
    m_updatingControls = false;
}

bool SealedShrinkTemplate::BagCanTakeContents() const
{
    return std::isfinite(m_params.width) && std::isfinite(m_params.height) && m_params.width > 0.0f &&
           m_params.height > 0.0f && !m_shrinkwrap.Data().lines.isEmpty();
}

bool SealedShrinkTemplate::BagSmallerThanContents() const
{
    return m_params.width < m_leastBagSize.x() || m_params.height < m_leastBagSize.y();
}

QString SealedShrinkTemplate::LeastSizeText() const
{
    // The size fields follow the bag when it is turned: its width field then holds the design height.
    const bool turned = m_params.orientation == 1;
    const float width = turned ? m_leastBagSize.y() : m_leastBagSize.x();
    const float height = turned ? m_leastBagSize.x() : m_leastBagSize.y();
    return tr("at least %1 wide and %2 high").arg(FormatLength(width), FormatLength(height));
}

QString SealedShrinkTemplate::FilmInsideText() const
{
    const QString inside = tr("the film lies inside the pack at %n of its points", nullptr, m_filmInside);
    if (!BagSmallerThanContents())
        return inside;
    return tr("%1; to go round the pack the bag needs to be %2").arg(inside, LeastSizeText());
}

void SealedShrinkTemplate::PushDesignCommand(QUndoCommand* command)
{
    m_cmdStack->Push(command);
}

void SealedShrinkTemplate::on_verticalRadio_clicked(bool)
{
    if (!m_updatingControls)
        PushDesignCommand(new SSCSetBagOrientation(tr("Vertical bag"), &m_shrinkwrap, &m_params, 0));
}

void SealedShrinkTemplate::on_horizontalRadio_clicked(bool)
{
    if (!m_updatingControls)
        PushDesignCommand(new SSCSetBagOrientation(tr("Horizontal bag"), &m_shrinkwrap, &m_params, 1));
}

void SealedShrinkTemplate::on_widthSpinBox_valueChanged(double)
{
    if (m_updatingControls)
        return;
    const float value = float(ui->widthSpinBox->MetricValue());
    if (m_params.orientation == 1)
        PushDesignCommand(new SSCSetBagHeight(tr("Set Bag Width"), &m_shrinkwrap, &m_params, m_params.height, value));
    else
        PushDesignCommand(new SSCSetBagWidth(tr("Set Bag Width"), &m_shrinkwrap, &m_params, m_params.width, value));
}

void SealedShrinkTemplate::on_heightSpinBox_valueChanged(double)
{
    if (m_updatingControls)
        return;
    const float value = float(ui->heightSpinBox->MetricValue());
    if (m_params.orientation == 1)
        PushDesignCommand(new SSCSetBagWidth(tr("Set Bag Height"), &m_shrinkwrap, &m_params, m_params.width, value));
    else
        PushDesignCommand(new SSCSetBagHeight(tr("Set Bag Height"), &m_shrinkwrap, &m_params, m_params.height, value));
}

void SealedShrinkTemplate::on_topSealSpinBox_valueChanged(double)
{
    if (!m_updatingControls)
        PushDesignCommand(new SSCSetSealSize(tr("Set Top Seam Size"), &m_shrinkwrap, &m_params, 0,
                                             m_params.seamsizes[0], float(ui->topSealSpinBox->MetricValue())));
}

void SealedShrinkTemplate::on_bottomSealSpinBox_valueChanged(double)
{
    if (!m_updatingControls)
        PushDesignCommand(new SSCSetSealSize(tr("Set Bottom Seam Size"), &m_shrinkwrap, &m_params, 1,
                                             m_params.seamsizes[1], float(ui->bottomSealSpinBox->MetricValue())));
}

void SealedShrinkTemplate::on_leftSealSpinBox_valueChanged(double)
{
    if (!m_updatingControls)
        PushDesignCommand(new SSCSetSealSize(tr("Set Left Seam Size"), &m_shrinkwrap, &m_params, 2,
                                             m_params.seamsizes[2], float(ui->leftSealSpinBox->MetricValue())));
}

void SealedShrinkTemplate::on_rightSealSpinBox_valueChanged(double)
{
    if (!m_updatingControls)
        PushDesignCommand(new SSCSetSealSize(tr("Set Right Seam Size"), &m_shrinkwrap, &m_params, 3,
                                             m_params.seamsizes[3], float(ui->rightSealSpinBox->MetricValue())));
}

void SealedShrinkTemplate::on_topSealStyleCombo_currentIndexChanged(int)
{
    if (!m_updatingControls)
        PushDesignCommand(new SSCSetSealType(tr("Set Top Seam Type"), &m_shrinkwrap, &m_params, 0,
                                             ui->topSealStyleCombo->currentData().toString()));
}

void SealedShrinkTemplate::on_bottomSealStyleCombo_currentIndexChanged(int)
{
    if (!m_updatingControls)
        PushDesignCommand(new SSCSetSealType(tr("Set Bottom Seam Type"), &m_shrinkwrap, &m_params, 1,
                                             ui->bottomSealStyleCombo->currentData().toString()));
}

void SealedShrinkTemplate::on_verticalOffsetSpinBox_valueChanged(double)
{
    if (!m_updatingControls)
        PushDesignCommand(new SSCSetBagOffset(tr("Set Bag Offset"), &m_shrinkwrap, &m_params, m_params.voffset,
                                              float(ui->verticalOffsetSpinBox->MetricValue())));
}

void SealedShrinkTemplate::on_sidePuckeringSpinBox_valueChanged(int value)
{
    if (!m_updatingControls)
        PushDesignCommand(
            new SSCSetBagNumPuckers(tr("Set Bag Weaknesses"), &m_shrinkwrap, &m_params, m_params.pucker, value));
}

void SealedShrinkTemplate::on_bagCombo_currentIndexChanged(int)
{
    if (m_updatingControls)
        return;
    const QString path = ui->bagCombo->currentData().toString();
    PushDesignCommand(new SSCSetBagTemplate(tr("Set Bag Template"), &m_shrinkwrap, &m_params, m_currentBagPath, path));
    m_currentBagName = ui->bagCombo->currentText();
    m_currentBagPath = path;
}

void SealedShrinkTemplate::on_resetButton_clicked()
{
    PushDesignCommand(new SSCReset(tr("Reset Bag"), &m_shrinkwrap, &m_params, &m_stage, m_defaultParams));
}

void SealedShrinkTemplate::SelectBagPreset(int index)
{
    ui->bagCombo->setCurrentIndex(index);
    ui->deleteBagButton->setEnabled(index > 0);
}

void SealedShrinkTemplate::commandAction(const QUndoCommand* command)
{
    if (!command)
        return;
    m_updatingControls = true;
    QVector<const QUndoCommand*> commands;
    if (command->childCount() > 0) {
        for (int i = 0; i < command->childCount(); ++i)
            commands << command->child(i);
    } else {
        commands << command;
    }
    for (const QUndoCommand* c : qAsConst(commands)) {
        switch (c->id()) {
        case SSCStartSimulationId:
        case SSCPlaceItemInBagId:
            UpdateStageControls(m_stage);
            break;
        case SSCSetBagOrientationId:
        case SSCSetBagWidthId:
        case SSCSetBagHeightId:
        case SSCSetSealSizeId:
        case SSCSetSealTypeId:
        case SSCSetBagNumPuckersId:
        case SSCSetBagOffsetId:
            UpdateControlsFromParams(m_params);
            SelectBagPreset(0);
            UpdateStageControls(m_stage);
            break;
        case SSCSetBagTemplateId: {
            const auto* preset = static_cast<const SSCSetBagTemplate*>(c);
            // The list keeps each preset's file; a file no entry holds falls back to its name.
            int index = ui->bagCombo->findData(preset->AppliedPath());
            if (index < 0) {
                const QString name = PresetNameFromPath(preset->AppliedPath());
                index = name.isEmpty() ? 0 : std::max(0, ui->bagCombo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
            }
            SelectBagPreset(index);
            m_currentBagName = index > 0 ? ui->bagCombo->itemText(index) : QString();
            m_currentBagPath = ui->bagCombo->itemData(index).toString();
            UpdateControlsFromParams(m_params);
            UpdateStageControls(m_stage);
            if (m_preview) {
                m_preview->fitBox = AABoundingBox();
                m_preview->refitPending = true;
            }
            if (!preset->LoadError().isEmpty())
                Prompt::Warning(this, tr("Template Load Error"), preset->LoadError());
            else
                WarnUnknownSeamTypes();
            break;
        }
        case SSCResetId:
            UpdateControlsFromParams(m_params);
            SelectBagPreset(0);
            UpdateStageControls(m_stage);
            break;
        default:
            break;
        }
    }
    if (m_preview)
        m_preview->update();
    m_updatingControls = false;
}

void SealedShrinkTemplate::WarnUnknownSeamTypes()
{
    QStringList unknown;
    for (int seal = 0; seal < 2; ++seal) {
        if (!HasSeamCurve(m_params.seamtypes[seal]) && !unknown.contains(m_params.seamtypes[seal]))
            unknown << m_params.seamtypes[seal];
    }
    if (!unknown.isEmpty())
        Prompt::Warning(this, tr("Unknown Seam Type"),
                        tr("This template uses the seam type %1, which is not installed. A straight seam is used "
                           "instead.")
                            .arg(unknown.join(QStringLiteral(", "))));
}

void SealedShrinkTemplate::SelectSeamType(QComboBox* combo, const QString& id)
{
    // An id the table does not know is drawn straight, so the list shows that.
    const int index = combo->findData(HasSeamCurve(id) ? id : StraightSeamId());
    combo->setCurrentIndex(index);
}

void SealedShrinkTemplate::SetSealMinimum(int seal, float minimumMm)
{
    DoubleSpinBox* box = seal == 0 ? ui->topSealSpinBox : ui->bottomSealSpinBox;
    box->SetMetricMinimum(double(minimumMm));
    box->SetMetricValue(double(m_params.seamsizes[seal]));
}

void SealedShrinkTemplate::UpdateControlsFromParams(const ShrinkParams& p)
{
    const bool turned = p.orientation == 1;
    if (!turned) {
        ui->verticalRadio->setChecked(true);
        if (ui->topSealLabel->text() != tr("Top Seal")) {
            ui->topSealLabel->setText(tr("Top Seal"));
            ui->bottomSealLabel->setText(tr("Bottom Seal"));
            ui->leftSealLabel->setText(tr("Left Seal"));
            ui->rightSealLabel->setText(tr("Right Seal"));
        }
    } else {
        ui->horizontalRadio->setChecked(true);
        if (ui->topSealLabel->text() != tr("Left Seal")) {
            ui->topSealLabel->setText(tr("Left Seal"));
            ui->bottomSealLabel->setText(tr("Right Seal"));
            ui->leftSealLabel->setText(tr("Bottom Seal"));
            ui->rightSealLabel->setText(tr("Top Seal"));
        }
    }
    const float shownWidth = turned ? p.height : p.width;
    const float shownHeight = turned ? p.width : p.height;
    ui->widthSpinBox->SetMetricValue(double(shownWidth));
    ui->totalWidthLabel->setText(FormatLength(shownWidth + p.seamsizes[2] + p.seamsizes[3]));
    ui->heightSpinBox->SetMetricValue(double(shownHeight));
    ui->totalHeightLabel->setText(FormatLength(shownHeight + p.seamsizes[0] + p.seamsizes[1]));

    SelectSeamType(ui->topSealStyleCombo, p.seamtypes[0]);
    SetSealMinimum(0, SeamBaseOffset(p, 0));
    SelectSeamType(ui->bottomSealStyleCombo, p.seamtypes[1]);
    SetSealMinimum(1, SeamBaseOffset(p, 1));
    // The side seals too, so that undo and redo of their sizes show in their fields.
    ui->leftSealSpinBox->SetMetricValue(double(p.seamsizes[2]));
    ui->rightSealSpinBox->SetMetricValue(double(p.seamsizes[3]));
    ui->verticalOffsetSpinBox->SetMetricValue(double(p.voffset));
    ui->sidePuckeringSpinBox->setValue(p.pucker);
}

void SealedShrinkTemplate::UpdateStageControls(int stage)
{
    if (stage < 0 || stage > 2)
        return;
    ui->addShrinkFilmGroup->setEnabled(stage == 0);
    ui->substrateGroup->setEnabled(stage == 1);
    // Shrinking a film that still stands off the pack sets a flat pillow round it, with the pack
    // poking through the sides: the film is vacuumed onto the contents first.
    ui->shrinkGroup->setEnabled(stage == 2 || (stage == 1 && VacuumedSincePlacement()));
    // A bag without an outline or a size has no film to put the products in.
    ui->placeItemButton->setEnabled(stage == 0 && BagCanTakeContents());
    ui->inflateButton->setEnabled(stage == 1);
    ui->deflateButton->setEnabled(stage == 1);
}

bool SealedShrinkTemplate::VacuumedSincePlacement() const
{
    const QUndoStack* stack = m_cmdStack->Stack();
    for (int i = stack->index() - 1; i >= 0; --i) {
        const QUndoCommand* command = stack->command(i);
        if (command->id() == SSCPlaceItemInBagId)
            return false;
        if (command->id() == SSCStartSimulationId &&
            static_cast<const SSCStartSimulation*>(command)->Activity() == int(deflate))
            return true;
    }
    return false;
}

QVector<bool> SealedShrinkTemplate::SaveEnabledStates(const QVector<QWidget*>& widgets)
{
    QVector<bool> states;
    states.reserve(widgets.size());
    for (const QWidget* w : widgets)
        states << !w->testAttribute(Qt::WA_ForceDisabled);
    return states;
}

void SealedShrinkTemplate::DisableControls(const QVector<QWidget*>& widgets, const QVector<QWidget*>& except)
{
    for (QWidget* w : widgets) {
        if (!except.contains(w))
            w->setEnabled(false);
    }
}

void SealedShrinkTemplate::RestoreEnabledStates(const QVector<QWidget*>& widgets, const QVector<bool>& states)
{
    for (int i = 0; i < widgets.size() && i < states.size(); ++i)
        widgets[i]->setEnabled(states[i]);
}

bool SealedShrinkTemplate::eventFilter(QObject* watched, QEvent* event)
{
    TurnPreviewByKey(this, m_preview, event);
    return QDialog::eventFilter(watched, event);
}

void SealedShrinkTemplate::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (QSettings* settings = AppGlobals::Settings()) {
        settings->setValue(QLatin1String(kXSizeKey), width());
        settings->setValue(QLatin1String(kYSizeKey), height());
    }
}

void SealedShrinkTemplate::Log(const char* line)
{
    MacLog("%s", line);
    Q_EMIT logged(QString::fromUtf8(line));
}

} // namespace ka
