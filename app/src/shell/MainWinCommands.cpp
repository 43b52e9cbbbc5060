// The main window's smaller commands: its keys, the six view presets, printing, the camera
// settings window, and the document's requests that the window answers (label size and rotation,
// duplicating, units, carton conversion, copied labels).

#include "shell/MainWin.h"

#include "ui_MainWin.h"

#include "artwork/AIHandler.h"
#include "common/AppGlobals.h"
#include "common/Oem.h"
#include "common/Units.h"
#include "dialogs/DuplicateModelOptions.h"
#include "dialogs/Preferences.h"
#include "raytrace/ui/LumoRenderWidget.h"
#include "dialogs/prompt/Prompt.h"
#include "docks/ObjectDockWidget.h"
#include "document/commands/ChangeLabelDimensions.h"
#include "document/commands/ConvertCartonToMesh.h"
#include "document/Document.h"
#include "document/commands/DuplicateModel.h"
#include "editors/points/PointEditor.h"
#include "editors/points/PointEditorPreview.h"
#include "editors/uv/UVEditor.h"
#include "gl/OffscreenRenderer.h"
#include "model/core/Exception.h"
#include "model/Progress.h"
#include "shell/CameraSettings.h"
#include "view/RenderView.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>
#include <QUndoStack>

namespace ka {

namespace {

constexpr int kZoomStep = 50;
/// Print pictures are rendered at this resolution at most and scaled onto the page; a printer's
/// own 1200 dpi would ask for a picture of half a gigabyte for one page.
constexpr int kMaxPrintDpi = 300;

void PushWindowCommand(QUndoCommand* command)
{
    if (QUndoStack* stack = AppGlobals::UndoStack())
        stack->push(command);
    else
        delete command;
}

} // namespace

namespace {

bool IsUndoOrRedoKey(const QKeyEvent& event)
{
    return event.matches(QKeySequence::Undo) || event.matches(QKeySequence::Redo)
        || QKeySequence(int(event.modifiers()) | event.key()) == QKeySequence(Qt::CTRL | Qt::Key_Y);
}

// A field that would take an undo key for its own text, and has some to undo.
bool FieldUndoesItself(QObject* watched)
{
    QLineEdit* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit)
        if (auto* box = qobject_cast<QAbstractSpinBox*>(watched))
            edit = box->findChild<QLineEdit*>();
    if (edit)
        return !edit->isReadOnly() && (edit->isUndoAvailable() || edit->isRedoAvailable());
    if (auto* text = qobject_cast<QTextEdit*>(watched))
        return !text->isReadOnly() && (text->document()->isUndoAvailable() || text->document()->isRedoAvailable());
    if (auto* text = qobject_cast<QPlainTextEdit*>(watched))
        return !text->isReadOnly() && (text->document()->isUndoAvailable() || text->document()->isRedoAvailable());
    return true;
}

bool IsTextField(QObject* watched)
{
    return qobject_cast<QLineEdit*>(watched) || qobject_cast<QAbstractSpinBox*>(watched)
        || qobject_cast<QTextEdit*>(watched) || qobject_cast<QPlainTextEdit*>(watched);
}

} // namespace

bool MainWin::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return QMainWindow::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !IsTextField(widget) || (widget != this && !isAncestorOf(widget)))
        return QMainWindow::eventFilter(watched, event);
    if (!IsUndoOrRedoKey(*static_cast<QKeyEvent*>(event)) || FieldUndoesItself(widget))
        return QMainWindow::eventFilter(watched, event);
    // Kept from the field, which would take the key and do nothing: the window's shortcut runs.
    return true;
}

void MainWin::UndoFromWindow()
{
    StepFromWindow(false);
}

void MainWin::RedoFromWindow()
{
    StepFromWindow(true);
}

void MainWin::StepFromWindow(bool forward)
{
    if (PointEditor* editor = VisiblePointEditor()) {
        forward ? editor->RedoStep() : editor->UndoStep();
        return;
    }
    // A shown editor's stack alone, wherever the focus is: the project behind it stays as it is.
    if (m_uvEditor && m_uvEditor->isVisible()) {
        forward ? m_uvEditor->Redo() : m_uvEditor->Undo();
        return;
    }
    if (QUndoStack* stack = AppGlobals::UndoStack())
        forward ? stack->redo() : stack->undo();
}

void MainWin::keyPressEvent(QKeyEvent* event)
{
    // The UV editor handles its own keys while it has the focus; these come here only without it.
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    const int key = event->key();
    if (PointEditor* editor = VisiblePointEditor()) {
        // While the point editor is shown these keys edit it, never the document behind it.
        bool taken = true;
        if (control && key == Qt::Key_A)
            editor->Preview()->SelectAll();
        else if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && !m_document->selection.isEmpty())
            editor->on_delButton_clicked();
        else
            taken = false;
        if (taken) {
            event->accept();
            return;
        }
    }
    if (control && key == Qt::Key_A) {
        m_document->SelectAll();
    } else if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && !m_document->selection.isEmpty()) {
        if (Prompt::Warning(this, tr("Object Deletion Warning"), tr("Are you sure you want to delete the selected object(s)?"),
                            PromptButton::Yes | PromptButton::No, PromptButton::No)
                == PromptButton::Yes &&
            ConfirmDeleteOpenInEditors())
            m_objectDock->DeleteSelected();
    } else if (control && (key == Qt::Key_0 || key == Qt::Key_F)) {
        ui->actionFitToScreen->trigger();
    } else if (control && key == Qt::Key_Minus) {
        m_renderView->SetCameraDistance(m_document->CameraZoom() + kZoomStep);
    } else if (control && key == Qt::Key_Equal) {
        m_renderView->SetCameraDistance(m_document->CameraZoom() - kZoomStep);
    } else if (control && (key == Qt::Key_Z || key == Qt::Key_Y)) {
        // Here only while the project has no step that way (the actions' keys take it otherwise).
        StepFromWindow(key == Qt::Key_Y);
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool MainWin::ConfirmDeleteOpenInEditors()
{
    const QVector<uint> selected = m_document->selection + m_document->selectionBelow;
    if (m_uvEditor) {
        const int edited = m_uvEditor->CurrentModelIndex();
        bool open = false;
        if (edited >= 0) {
            const Model& model = m_document->models[edited];
            open = selected.contains(uint(model.Id()));
            for (const Node& node : model.nodes)
                open = open || (node.meshes.contains(quint32(m_uvEditor->MeshIndex())) && selected.contains(uint(node.Id())));
        }
        // Its mesh goes back as opened before the model goes: nothing is left to write into.
        if (open)
            m_uvEditor->RevertAndClose();
    }
    PointEditor* editor = VisiblePointEditor();
    if (!editor)
        return true;
    QVector<int> models;
    QVector<int> meshes;
    editor->EditedMeshIndices(models, meshes);
    const QVector<uint> ids = m_document->selection + m_document->selectionBelow;
    bool open = false;
    for (int i = 0; i < models.size() && !open; ++i) {
        if (models[i] < 0 || models[i] >= m_document->models.size())
            continue;
        const Model& model = m_document->models[models[i]];
        open = ids.contains(uint(model.Id()));
        for (const Node& node : model.nodes)
            open = open || (node.meshes.contains(quint32(meshes[i])) && ids.contains(uint(node.Id())));
    }
    if (!open)
        return true;
    if (Prompt::Warning(this, tr("Deletion Warning"),
                        tr("One or more of the items you are about to delete is open in the Point Editor.\nContinuing "
                           "will close the editor losing all edits. \n\nDo you wish to continue?"),
                        PromptButton::Yes | PromptButton::No, PromptButton::No)
        != PromptButton::Yes)
        return false;
    // The question above was the editor's own Cancel question: it is answered already.
    editor->CancelWithoutAsking();
    return true;
}

void MainWin::SetViewAngles(float pitch, float yaw)
{
    m_document->SetCameraPitch(pitch);
    m_document->SetCameraYaw(yaw);
    Q_EMIT m_document->cameraSettingsChanged();
}

void MainWin::on_actionFront_triggered()
{
    if (PointEditor* editor = VisiblePointEditor())
        editor->SetViewRotation(0.0f, 0.0f);
    else
        SetViewAngles(0.0f, 0.0f);
}

void MainWin::on_actionBack_triggered()
{
    if (PointEditor* editor = VisiblePointEditor())
        editor->SetViewRotation(0.0f, 180.0f);
    else
        SetViewAngles(0.0f, 180.0f);
}

void MainWin::on_actionLeft_triggered()
{
    if (PointEditor* editor = VisiblePointEditor())
        editor->SetViewRotation(0.0f, 90.0f);
    else
        SetViewAngles(0.0f, 90.0f);
}

void MainWin::on_actionRight_triggered()
{
    if (PointEditor* editor = VisiblePointEditor())
        editor->SetViewRotation(0.0f, 270.0f);
    else
        SetViewAngles(0.0f, 270.0f);
}

void MainWin::on_actionTop_triggered()
{
    if (PointEditor* editor = VisiblePointEditor())
        editor->SetViewRotation(90.0f, 0.0f);
    else
        SetViewAngles(90.0f, 0.0f);
}

void MainWin::on_actionBottom_triggered()
{
    if (PointEditor* editor = VisiblePointEditor())
        editor->SetViewRotation(-90.0f, 0.0f);
    else
        SetViewAngles(-90.0f, 0.0f);
}

void MainWin::on_actionPrint_triggered()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    PrintView(printer);
}

bool MainWin::PrintView(QPrinter& printer)
{
    // The job is named; the output goes wherever the user's printer choice sends it.
    printer.setDocName(tr("Zuno - ") + windowFilePath());
    const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
    const int w = page.width();
    const int h = page.height();
    if (w <= 0 || h <= 0 || m_renderView->width() <= 0 || m_renderView->height() <= 0 || !m_renderView->isValid())
        return false;
    const bool wideView = m_renderView->width() >= m_renderView->height();
    const int pageW = wideView ? qMax(w, h) : qMin(w, h);
    const int pageH = wideView ? qMin(w, h) : qMax(w, h);
    const double aspect = double(m_renderView->width()) / double(m_renderView->height());
    int pictureW = pageW;
    int pictureH = int(pageW / aspect);
    if (aspect < double(pageW) / double(pageH)) {
        pictureH = pageH;
        pictureW = int(pageH * aspect);
    }
    const int resolution = printer.resolution();
    const double scale = resolution > kMaxPrintDpi ? double(kMaxPrintDpi) / resolution : 1.0;
    const int renderW = qMax(1, int(pictureW * scale));
    const int renderH = qMax(1, int(pictureH * scale));
    QImage picture;
    try {
        OffscreenRenderer renderer(renderW, renderH, qMin(resolution, kMaxPrintDpi), m_renderView, 0);
        MappedImageHandle image = renderer.Render(m_document->CurrentFrame(), DefaultProgress());
        if (!image || !image->IsValid() || !image->Image())
            return false;
        picture = image->Image()->copy();
    } catch (const Exception&) {
        return false;
    }
    QSize target(pictureW, pictureH);
    if (pageW != w) {
        picture = picture.transformed(QTransform().rotate(90));
        target.transpose();
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint((w - target.width()) / 2, (h - target.height()) / 2), target), picture);
    return painter.end();
}

void MainWin::on_actionCameraSettings_triggered()
{
    if (ui->actionCameraSettings->isChecked()) {
        delete m_cameraSettings;
        m_cameraSettings = new CameraSettings(m_document, this);
        m_cameraSettings->SetDocumentLoadedFromDisk(m_loadedFromDisk);
        connect(m_cameraSettings, &QDialog::accepted, this, &MainWin::cameraClose);
        connect(m_cameraSettings, &QDialog::rejected, this, &MainWin::cameraClose);
        m_cameraSettings->show();
    } else if (m_cameraSettings) {
        if (QSettings* settings = AppGlobals::Settings())
            settings->setValue(QStringLiteral("cameraGeom"), m_cameraSettings->saveGeometry());
        m_cameraSettings->hide();
        delete m_cameraSettings;
        m_cameraSettings = nullptr;
    }
    MarkEdited();
}

QUrl MainWin::TutorialsUrl()
{
    const Oem* oem = AppGlobals::Branding();
    const QString domain = oem ? oem->String(Oem::CompanyDomain) : QString();
    return QUrl(QStringLiteral("https://www.%1/tutorials").arg(domain), QUrl::StrictMode);
}

void MainWin::on_actionTutorials_triggered()
{
    const QUrl url = TutorialsUrl();
    if (url.isValid() && !url.host().isEmpty())
        QDesktopServices::openUrl(url);
}

void MainWin::cameraClose()
{
    if (m_cameraSettings) {
        disconnect(m_cameraSettings, nullptr, this, nullptr);
        m_cameraSettings->deleteLater();
        m_cameraSettings = nullptr;
    }
    if (ui->actionCameraSettings->isChecked())
        ui->actionCameraSettings->setChecked(false);
}

void MainWin::labelValueChanged(uint id, float width, float height)
{
    if (m_updateGuard)
        return;
    m_updateGuard = true;
    if (m_document->LabelById(id)) {
        // An undo step: the stack marks the project modified.
        PushWindowCommand(new ChangeLabelDimensions(m_document, id, width, height));
        if (IsArtworkEditorConnected())
            m_aiHandler->SendLabelUpdate();
    }
    m_updateGuard = false;
}

void MainWin::labelRotationValueChanged(uint id, float angle)
{
    if (m_updateGuard)
        return;
    m_updateGuard = true;
    if (m_document->LabelById(id)) {
        m_document->SetLabelRotation(id, angle, nullptr);
        MarkEdited();
    }
    m_updateGuard = false;
}

void MainWin::DuplicateModels(const QVector<uint>& ids)
{
    m_pendingDuplicates = ids;
    bool unsavedArtwork = false;
    for (uint id : ids) {
        if (const Model* model = m_document->ModelById(id)) {
            for (const Label& label : model->labels)
                unsavedArtwork = unsavedArtwork || label.frontAIFile.isEmpty();
        }
    }
    if (unsavedArtwork && !RequestEditorSave(3))
        return; // resumed by aiDataSaved
    DuplicateSaveFinished();
}

void MainWin::DuplicateSaveFinished()
{
    if (m_pendingDuplicates.isEmpty())
        return;
    const QVector<uint> ids = m_pendingDuplicates;
    m_pendingDuplicates.clear();
    DuplicateModelOptions options;
    if (options.exec() != QDialog::Accepted)
        return;
    PushWindowCommand(new DuplicateModel(m_document, ids, options.wide, options.deep, options.high, options.barefootFront,
                                   options.barefootBack, options.centred));
    m_document->SelectAll();
}

void MainWin::unitsHaveBeenUpdated()
{
    Q_EMIT m_document->selectionChanged(m_document->selection, m_document->selectionBelow);
}

void MainWin::TransformReselect()
{
    ui->actionTransform->activate(QAction::Trigger);
}

void MainWin::userConvertCartonToMesh(int modelIndex)
{
    m_pendingCartonConversion = modelIndex;
    if (m_artworkRendererType != ArtworkPdfEditor && !RequestEditorSave(4))
        return; // resumed by aiDataSaved
    ConvertCartonAfterEditorSave();
}

void MainWin::ConvertCartonAfterEditorSave()
{
    if (m_pendingCartonConversion == -1)
        return;
    const int index = m_pendingCartonConversion;
    m_pendingCartonConversion = -1;
    if (m_aiHandler)
        m_aiHandler->SetSaveReason(0);
    if (index >= 0 && index < m_document->models.size())
        PushWindowCommand(new ConvertCartonToMesh(m_document, index));
}

void MainWin::on_actionPreferences_triggered()
{
    const int units = SystemUnits();
    Preferences preferences(this);
    Prompt::Exec(preferences);
    // The dialog hands its quality to the selector, whose handler stores and applies it.
    if (preferences.TextureSizeChanged() && m_qualityBox)
        m_qualityBox->setCurrentIndex(preferences.TextureSizeIndex());
    if (preferences.RaytracerSettingsChanged() && m_rayTraceDock)
        m_rayTracePanel->RecreateRenderer();
    if (!m_document)
        return;
    if (SystemUnits() != units)
        Q_EMIT m_document->unitsUpdated();
    if (preferences.AltModelPathChanged())
        Q_EMIT m_document->updateModelLibrary();
    if (preferences.AltMaterialPathChanged())
        Q_EMIT m_document->updateMaterialLibrary();
    const QSettings* settings = AppGlobals::Settings();
    if (settings && settings->value(QStringLiteral("MainWin/ArtworkRendererType"), -1).toInt() != m_artworkRendererType)
        SwitchArtworkRenderer();
}

} // namespace ka
