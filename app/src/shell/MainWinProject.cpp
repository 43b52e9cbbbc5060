// The main window's project life cycle: New, Open, the desktop's file-open request, Save, Save As,
// Save+, the preview trailer of saved projects, model import and the missing-texture questions.

#include "shell/MainWin.h"

#include "document/DocumentHelpers.h"

#include "raytrace/ui/LumoRenderWidget.h"

#include "ui_MainWin.h"

#include "artwork/AIHandler.h"
#include "common/AppGlobals.h"
#include "common/Oem.h"
#include "dialogs/MainStatusBar.h"
#include "dialogs/ModelUnits.h"
#include "dialogs/ProgressDialog.h"
#include "dialogs/ProgressDialogSink.h"
#include "dialogs/ProgressTask.h"
#include "dialogs/prompt/Prompt.h"
#include "dialogs/SaveOptions.h"
#include "docks/AnimationDockWidget.h"
#include "docks/CartonDockWidget.h"
#include "docks/BackgroundDockWidget.h"
#include "docks/SFXDockWidget.h"
#include "docks/LayerDockWidget.h"
#include "docks/LightingEditorDockWidget.h"
#include "docks/LabelDockWidget.h"
#include "docks/ObjectDockWidget.h"
#include "docks/WebLibraryDockWidget.h"
#include "docks/ShelfDockWidget.h"
#include "docks/ModelLibraryDockWidget.h"
#include "docks/MaterialDockWidget.h"
#include "docks/TransformDockWidget.h"
#include "docks/TemplateDockWidget.h"
#include "document/commands/AddModel.h"
#include "document/Document.h"
#include "editors/points/PointEditor.h"
#include "editors/uv/UVEditor.h"
#include "formats/FileUtilities.h"
#include "formats/io/WriteFailure.h"
#include "gl/OffscreenRenderer.h"
#include "lighting/image/ImageFiles.h"
#include "model/core/ArchiveFormat.h"
#include "model/core/Exception.h"
#include "model/Model.h"
#include "model/Progress.h"
#include "shell/CameraSettings.h"
#include "view/RenderView.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QSettings>
#include <QUndoStack>
#include <QtConcurrent/QtConcurrentRun>
#include <QtEndian>

namespace ka {

namespace {

// The preview trailer follows the archive's own bytes: the JPEG, its length as 8 little-endian
// bytes, then this tag. AppendPreviewTrailer and ExtractProjectPreview both rely on this layout,
// so a change to one needs the same change in the other.
constexpr char kPreviewTag[] = "ZUNOPREV";
// Counts the letters only; the array itself is one byte longer because of its terminating zero,
// which must not go into the file.
constexpr int kPreviewTagSize = 8;
constexpr int kPreviewSize = 256;
constexpr int kPreviewDpi = 72;
constexpr int kCurrentArchiveVersion = 4;
constexpr int kCompatibleArchiveVersion = 2;

// The message of a file that could not be opened: the path once, on the first line, and the
// reader's own words below it. The readers name the file at each layer they pass (the archive,
// then the project); those mentions go, and a failure inside them means the file is damaged.
QString OpenFailureText(const QString& path, const QString& detail)
{
    QString reader = detail;
    bool damaged = false;
    // The order matters in the untranslated texts: the first mention contains the second. Taking
    // out " reading file P" first would leave a stray ", when" behind. For example, "Bad block,
    // when reading file /a/b.zun" becomes "Bad block" and marks the file as damaged.
    for (const QString& mention : {Document::tr("%1, when reading file %2").arg(QString(), path),
                                   archive::Tr("%1 reading file %2").arg(QString(), path)}) {
        if (reader.contains(mention)) {
            reader.remove(mention);
            damaged = true;
        }
    }
    // The loader's own refusals end with the path ("Not a valid file %1"): it is said above.
    const QString trailing = QLatin1Char(' ') + path;
    if (reader.endsWith(trailing))
        reader.chop(trailing.size());
    // Both strings go into one arg() call, so a path that itself holds "%1" or "%2" is not
    // expanded a second time.
    if (damaged)
        return QCoreApplication::translate("ka::MainWin", "Unable to open file %1. The file is damaged or incomplete.\n%2")
            .arg(path, reader);
    return QCoreApplication::translate("ka::MainWin", "Unable to open file %1.\n%2").arg(path, reader);
}

// Without a settings object the fallback is returned, so callers need no null check of their own.
QVariant ProjectSetting(const QString& key, const QVariant& fallback = QVariant())
{
    const QSettings* settings = AppGlobals::Settings();
    return settings ? settings->value(key, fallback) : fallback;
}

// Without a settings object the value is dropped silently.
void SetProjectSetting(const QString& key, const QVariant& value)
{
    if (QSettings* settings = AppGlobals::Settings())
        settings->setValue(key, value);
}

QString ImportFilter()
{
    return MakeFileDialogFilter(Document::ImportFilters());
}

bool IsStl(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("stl"), Qt::CaseInsensitive) == 0;
}

// Any answer but No counts as consent to smoothing.
bool AskStlSmoothing(QWidget* parent)
{
    return Prompt::Information(parent, MainWin::tr("STL Smoothing"), MainWin::tr("Do you want to Smooth the incoming STL File?"),
                               PromptButton::Yes | PromptButton::No)
           != PromptButton::No;
}

// Loads the texture file into the channel the missing entry names; false when it does not load.
bool SetTextureFromFile(Model& model, const MissingTexture& entry, const QString& file)
{
    // The entry's indices come from the loaded file, so they are checked before they reach the
    // materials vector. Each failure returns before the model is touched.
    if (entry.materialIndex < 0 || entry.materialIndex >= model.materials.size() || entry.channel < 0
        || entry.channel >= Material::kChannelCount)
        return false;
    QImage image;
    // The loader reports success as 0, and a null image is refused even then.
    if (LoadImageFile(file, image) != 0 || image.isNull())
        return false;
    Material& material = model.materials[entry.materialIndex];
    // The source is edited as a copy and handed back through SetSource; changing the copy alone
    // would not alter the material.
    Material::ColourSource source = material.Source(entry.channel);
    source.SetTexture(image, 0);
    source.textureenabled = true;
    material.SetSource(entry.channel, source);
    return true;
}

} // namespace

void MainWin::ResetTools()
{
    ui->actionSelect->setChecked(true);
    for (QAction* action : {ui->actionTransform, ui->actionScale, ui->actionRotate})
        action->setEnabled(false);
    // setChecked() emits toggled() but not triggered(), so the action is triggered as well to run
    // whatever is connected to that signal.
    ui->actionSelect->trigger();
    for (QAction* action : {ui->actionAddLabel, ui->actionEditLabel, ui->actionAddEffectLayer,
                            ui->actionOpeninIllustrator})
        action->setEnabled(false);
}

// Releases what is tied to the current document. It has to run while m_document still points to
// the old one, thus before SetDocument, and only once the replacement is certain: closing the
// editors and stopping the ray tracer are not undone here.
void MainWin::PrepareDocumentChange()
{
    // The point editor belongs to the document being replaced: its Cancel is asked first (the
    // user may answer No, which keeps the edits in the old document), and it goes in any case.
    if (m_pointEditor) {
        if (m_pointEditor->isVisible())
            m_pointEditor->on_cancelButton_clicked();
        delete m_pointEditor.data();
    }
    // The UV editor's mesh belongs to the old document: given back as it was opened.
    if (m_uvEditor)
        m_uvEditor->RevertAndClose();
    delete m_uvEditor.data();
    // The built-in PDF editor hands its artwork to the document it was opened on.
    delete m_pdfEditor.data();
    m_rayTracePanel->StopRaytracer();
    // Only the lowest flag is cleared and the others keep their value. The time goes back to 0
    // before the signal, so listeners find the timeline already rewound.
    if (m_document->playbackFlags & 1) {
        m_document->playbackFlags &= ~AnimPlaybackFlags(1);
        m_document->timeLine.SetTime(0.0f);
        Q_EMIT m_document->playbackFlagsChanged(m_document->playbackFlags);
    }
    ResetTools();
}

// True means the caller may go on and drop the current project: nothing was modified, the user
// chose Discard, or the save went through. False means everything must stay as it is.
bool MainWin::AskToSaveChanges(const QString& title, const QString& text)
{
    if (!isWindowModified())
        return true;
    // Unanswered (no one to ask), it is Cancel: nothing is saved or lost on a guess.
    const PromptButton::Value answer =
        Prompt::Warning(this, title, text, PromptButton::Save | PromptButton::Discard | PromptButton::Cancel);
    if (answer == PromptButton::Discard)
        return true;
    if (answer != PromptButton::Save)
        return false;
    // The slot returns nothing, so its outcome is read below from the window's modified mark and
    // the two pending flags.
    on_actionSave_triggered();
    // Goes on only once the project is on disk: a failed or cancelled save, or one waiting for
    // the outside editor, keeps the project and asks nothing more.
    return !isWindowModified() && !m_pendingSave && !m_pendingSaveAs;
}

QString MainWin::OpenQuestion()
{
    return tr("The current project has unsaved changes.  Do you wish to save them before opening another project?");
}

// Makes the document current and hands it to the view, the docks and the artwork handler. A new
// dock that keeps a document pointer has to be added here, or it would go on working with the old
// one.
void MainWin::SetDocument(const QSharedPointer<Document>& document, const QString& fileName, bool modified)
{
    // Commands on the stack, such as AddModel, are built for the old document, so undoing one
    // after the switch would act on a project no longer shown.
    if (QUndoStack* stack = AppGlobals::UndoStack())
        stack->clear();
    m_document = document;
    m_renderView->SetDocument(m_document);
    m_rayTracePanel->SetDocument(m_document);
    m_animationDock->SetDocument(m_document);
    m_templateDock->SetDocument(m_document);
    m_objectDock->SetDocument(m_document);
    m_transformDock->SetDocument(m_document);
    m_cartonDock->SetDocument(m_document);
    m_labelDock->SetDocument(m_document);
    m_layerDock->SetDocument(m_document);
    m_backgroundDock->SetDocument(m_document);
    m_lightingEditorDock->SetDocument(m_document);
    m_sfxDock->SetDocument(m_document);
    m_materialDock->SetDocument(m_document);
    m_modelLibraryDock->SetDocument(m_document);
    m_shelfDock->SetDocument(m_document);
    m_webLibraryDock->SetDocument(m_document);
    m_aiHandler->SetDocument(m_document);
    if (m_cameraSettings)
        cameraClose();
    ConnectDocument(fileName, modified);
    // Keeps a copy of the camera as the document arrived with it. This is a reference, so the
    // assignments below write into the document itself.
    Document::LoadedCamera& camera = m_document->loadedCamera;
    camera.yaw = m_document->cameraYaw;
    camera.pitch = m_document->cameraPitch;
    camera.position = m_document->cameraPosition;
    camera.pivot = m_document->cameraPivot;
    camera.fov = m_document->cameraFov;
}

// Two separate questions come first, the lighting environment and then the project, and the
// document is replaced only when both let it through. Answering No to the first gives up the
// lighting edits but still leads to the second.
void MainWin::on_actionNew_triggered()
{
    if (m_lightingEditorDock && m_lightingEditorDock->HasUnsavedEdits() &&
        Prompt::Warning(this, tr("Environment Save Warning"),
                        tr("The lighting environment has edits that will be lost. Do you wish to save the environment?"),
                        PromptButton::Yes | PromptButton::No, PromptButton::NoButton) == PromptButton::Yes) {
        const bool saved = m_lightingEditorDock->SaveCurrentEnvironment();
        // A save the user stepped back from keeps the edits and the project: New does nothing.
        if (m_lightingEditorDock->LastSaveCancelled())
            return;
        // A failed save also ends New, so the lighting edits are still there for the user to save
        // by hand.
        if (!saved) {
            Prompt::Warning(this, tr("Environment Save Failed"),
                            tr("The lighting environment could not be automatically saved. \n\nThis may be due to it "
                               "having never been saved before. Please go to the 'Lighting Editor Panel' to save your "
                               "lighting changes."));
            return;
        }
    }
    // Asked before anything changes: No leaves the document and the editors as they are.
    if (!AskToSaveChanges(tr("New Project"),
                          tr("The current project has unsaved changes.  Do you wish to save them before starting a "
                             "new project?")))
        return;
    PrepareDocumentChange();
    SetDocument(QSharedPointer<Document>::create(true), QString(), false);
    m_loadedFromDisk = false;
    m_aiHandler->CloseLink();
    Q_EMIT m_document->newDocumentCreated();
}

void MainWin::on_actionOpen_triggered()
{
    // Asked before the file is chosen, so a Cancel here spares the user the file dialog.
    if (!AskToSaveChanges(tr("Open Project"), OpenQuestion()))
        return;
    const QString path = Prompt::OpenFileName(this, tr("Open File"),
                                              ProjectSetting(QStringLiteral("MainWin/lastopenfolder")).toString(),
                                              ImportFilter());
    if (path.isEmpty())
        return; // a cancelled choice changes nothing
    m_aiHandler->CloseLink();
    LoadFile(path, true);
}

void MainWin::openRecentFile()
{
    // sender() is null when the slot is called directly and not by a signal; there is no path to
    // open then.
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    if (!AskToSaveChanges(tr("Open Project"), OpenQuestion()))
        return;
    // The path travels in the action's data. The folder is not remembered, so a recent file does
    // not change where the Open dialog starts.
    LoadFile(action->data().toString(), false);
}

// Body of the background load. A null result means success; an Exception is caught here and
// returned as a value, so that LoadFile can show it from the window's side. progress.finished() is
// reached only on success.
QSharedPointer<Exception> MainWin::LoadDocumentTask(QSharedPointer<Document>& document, const QString& path,
                                                    QStringList* warnings, Progress& progress)
{
    try {
        *warnings = document->Load(path, false, progress);
    } catch (const Exception& e) {
        return QSharedPointer<Exception>::create(e);
    }
    progress.finished();
    return {};
}

// The saving counterpart of LoadDocumentTask, with the same contract: null for success, otherwise
// a copy of the caught Exception.
QSharedPointer<Exception> MainWin::SaveDocumentTask(const QSharedPointer<Document>& document, const QString& path,
                                                    bool withArtwork, int version, Progress& progress)
{
    try {
        document->Save(path, withArtwork, version, progress);
    } catch (const Exception& e) {
        return QSharedPointer<Exception>::create(e);
    }
    progress.finished();
    return {};
}

// Reads the file into a separate Document and makes it current only after loading has succeeded. A
// damaged file, or one without a model, therefore leaves the open project, its editors and its
// undo history as they were. Callers ask about unsaved changes beforehand; this method does not.
void MainWin::LoadFile(const QString& path, bool rememberFolder)
{
    // Open and New stay off while the progress window and the questions below are up, so a second
    // load cannot start inside this one.
    ui->actionOpen->setEnabled(false);
    ui->actionNew->setEnabled(false);
    struct Reenable
    {
        Ui::MainWinClass* ui;
        // Runs at each return of LoadFile, the early ones included, so no exit path has to switch
        // the actions back on.
        ~Reenable()
        {
            ui->actionOpen->setEnabled(true);
            ui->actionNew->setEnabled(true);
        }
    } reenable{ui.get()};
    if (path.isEmpty())
        return;
    if (rememberFolder)
        SetProjectSetting(QStringLiteral("MainWin/lastopenfolder"), QFileInfo(path).absolutePath());

    // The new document is filled on the task's thread, then moved to the window's.
    QSharedPointer<Document> document = QSharedPointer<Document>::create(false);
    if (IsStl(path) && !AskStlSmoothing(this))
        document->smoothStl = false;
    QStringList warnings;
    // The document's own texts ("Loading Project File : ...") reach the progress window.
    ProgressDialogSink progress(AppGlobals::ProgressDriver());
    // Nothing is connected to the new document yet, so its signals from the task's thread reach no one.
    const QSharedPointer<Exception> error = RunWithProgressWindow<QSharedPointer<Exception>>(
        tr("Loading 3D File"), tr("Reading File"),
        [&document, &path, &warnings, &progress]() { return LoadDocumentTask(document, path, &warnings, progress); });
    if (error) {
        Prompt::Critical(this, tr("Unable to Open"), OpenFailureText(path, error->Message()));
        return;
    }
    if (!warnings.isEmpty())
        Prompt::Warning(this, tr("Project Load"), warnings.join(QLatin1Char('\n')));

    const bool project = Document::IsProjectFile(path, false);
    if (!project) {
        if (document->models.isEmpty()) {
            Prompt::Critical(this, tr("Unable to Open"),
                             OpenFailureText(path, tr("The file holds no model.")));
            return;
        }
        // A unitScale of 0 means the scale is not known, so the user is asked. Any other value has
        // the node transforms baked into the model, with the identity matrix as the starting
        // point.
        Model& model = document->models.first();
        if (model.unitScale != 0.0f)
            model.BakeNodeTransforms(QMatrix4x4());
        else
            AskModelUnits(model);
    }
    // From here on the old document is given up. Its editors have to go before SetDocument
    // replaces the pointer.
    PrepareDocumentChange();
    // A project keeps its path and starts unmodified. Another kind of file passes an empty name
    // and starts modified, so Save does not write a project over the model file it came from.
    SetDocument(document, project ? path : QString(), !project);
    m_loadedFromDisk = true;
    ShowTextureSizeQuality(m_document->displayQuality);
    SetProjectSetting(QStringLiteral("Preferences/textureSize"), m_document->displayQuality);
    // Comes after SetDocument because each texture found is announced by a signal of the document,
    // which has no listeners until then.
    ResolveMissingTextures(m_document);
    AddRecentFile(path);
}

// Moves the path to the front without duplicates: adding c to a, b, c gives c, a, b. Paths are
// compared as exact strings, so two spellings of one file make two entries.
void MainWin::AddRecentFile(const QString& path)
{
    QStringList files = ProjectSetting(QStringLiteral("MainWin/recentFileList")).toStringList();
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > kRecentFileCount)
        files.removeLast();
    SetProjectSetting(QStringLiteral("MainWin/recentFileList"), files);
    UpdateRecentFileActions();
}

// True means the caller can save at once, which includes having no handler at all. False means the
// editor has to deliver its artwork first; the caller then stops, and aiDataSaved picks the work
// up again with the same reason number.
bool MainWin::RequestEditorSave(int reason)
{
    return !m_aiHandler || m_aiHandler->RequestEditorSave(reason);
}

bool MainWin::IsArtworkEditorConnected() const
{
    return m_aiHandler && m_aiHandler->IsConnected();
}

// Ends a save whatever its outcome. Cancelled and failed saves have to come through here too, or
// the actions switched off by WaitForEditor would stay off. Without a wait before it, it changes
// nothing that matters.
void MainWin::FinishSave()
{
    m_pendingSave = false;
    m_pendingSaveAs = false;
    ui->actionSaveAs->setEnabled(true);
    ui->actionSave->setEnabled(true);
}

// Writes the project on the task's thread behind a progress window. Only a successful write clears
// the modified state, and AskToSaveChanges depends on that to tell a failed save from a good one.
bool MainWin::SaveProjectTo(const QString& path, bool withArtwork, int version)
{
    // A shared pointer of its own keeps the document alive for the whole write, whatever happens
    // to m_document meanwhile.
    const QSharedPointer<Document> document = m_document;
    ProgressDialogSink progress(AppGlobals::ProgressDriver());
    const QSharedPointer<Exception> error = RunWithProgressWindow<QSharedPointer<Exception>>(
        tr("Saving Project File"), tr("Writing to disk"), [document, path, withArtwork, version, &progress]() {
            return SaveDocumentTask(document, path, withArtwork, version, progress);
        });
    if (error) {
        Prompt::Critical(this, tr("Unable to Save"), tr("Unable to save file %1.  %2").arg(path, error->Message()));
        return false;
    }
    // The project counts as saved before the preview is tried, so a missing picture does not turn
    // a good save into a failed one.
    MarkSaved();
    AppendProjectPreview(path);
    return true;
}

// The caller passes the flag of the operation that waits, m_pendingSave or m_pendingSaveAs;
// aiDataSaved reads it to know which one to resume.
void MainWin::WaitForEditor(bool& pending)
{
    pending = true;
    ui->actionSaveAs->setEnabled(false);
    ui->actionSave->setEnabled(false);
}

// Shared start of Save and Save+. False means the caller must simply return: either the editor is
// still to answer, or Save As has taken over and finished the job.
bool MainWin::SaveInPlaceReady()
{
    // A set flag marks the second pass. The first click asks the editor, sets the flag and
    // returns; aiDataSaved then calls Save again, and the flag keeps it from asking once more and
    // waiting forever.
    if (!m_pendingSave && !RequestEditorSave(1)) {
        WaitForEditor(m_pendingSave);
        return false;
    }
    if (windowFilePath() == UntitledFileName()) {
        // Never saved: Save As asks for the options and the file, and lists it itself.
        on_actionSaveAs_triggered();
        return false;
    }
    return true;
}

void MainWin::on_actionSave_triggered()
{
    if (!SaveInPlaceReady())
        return;
    const QString path = windowFilePath();
    if (SaveProjectTo(path, true, kCurrentArchiveVersion))
        AddRecentFile(path);
    FinishSave();
}

void MainWin::on_actionSaveAs_triggered()
{
    bool withArtwork = true;
    int version = kCurrentArchiveVersion;
    // With either flag set, this call continues a save that has already waited for the editor, so
    // neither the options dialog nor the request to the editor is repeated.
    if (!m_pendingSave && !m_pendingSaveAs) {
        SaveOptions options(this);
        if (options.exec() != QDialog::Accepted)
            return;
        withArtwork = options.EmbedArtwork();
        version = options.Compatibility() == 1 ? kCompatibleArchiveVersion : kCurrentArchiveVersion;
        // The editor is asked only when artwork is to be embedded; without it there is nothing to
        // wait for.
        if (withArtwork && !RequestEditorSave(1)) {
            WaitForEditor(m_pendingSaveAs);
            return;
        }
    }
    QString folder = ProjectSetting(QStringLiteral("MainWin/lastsavefolder")).toString();
    // The dialog's start path should name a folder, so "/home/a" becomes "/home/a/". An empty
    // setting stays empty, since a lone "/" would mean the root folder.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    QString path = Prompt::SaveFileName(nullptr, tr("Save Project"), folder,
                                        MakeFileDialogFilter(Document::SaveFilters()));
    if (path.isEmpty()) {
        FinishSave();
        return;
    }
    // A name typed without an extension gets the project's: Open (and the recent list) only take
    // project files by it, so "minty" would be saved as a file Zuno cannot open again.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + DocumentProjectExtension();
    SetProjectSetting(QStringLiteral("MainWin/lastsavefolder"), QFileInfo(path).absolutePath());
    if (SaveProjectTo(path, withArtwork, version)) {
        // The window takes the new path only after a successful write; a failed Save As leaves it
        // on the old file.
        SetProjectPath(path);
        AddRecentFile(path);
    }
    FinishSave();
}

// Saves under a further name derived from the current file's folder, base name and extension, and
// leaves the current file untouched.
void MainWin::on_actionSavePlus_triggered()
{
    if (!SaveInPlaceReady())
        return;
    const QFileInfo current(windowFilePath());
    const QString path = NextNumberedFilePath(current.absolutePath(), current.completeBaseName(), current.suffix());
    if (SaveProjectTo(path, true, kCurrentArchiveVersion)) {
        // The window moves on to the new file, so the next Save+ counts from there and a plain
        // Save writes to it.
        SetProjectPath(path);
        AddRecentFile(path);
    }
    FinishSave();
}

// Resumes whatever was waiting for the artwork editor, chosen by the reason number given with the
// request. Both Save and Save As use reason 1 and are told apart by their pending flags.
void MainWin::aiDataSaved()
{
    if (!m_aiHandler)
        return;
    switch (m_aiHandler->SaveReason()) {
    case 1:
        // A resumed Save ends in FinishSave, also when it goes through Save As, and that clears
        // both flags. The second test therefore does not save again.
        if (m_pendingSave)
            on_actionSave_triggered();
        if (m_pendingSaveAs)
            on_actionSaveAs_triggered();
        break;
    case 3:
        DuplicateSaveFinished();
        break;
    case 4:
        ConvertCartonAfterEditorSave();
        break;
    case 5:
        Q_EMIT m_document->copyPasteLabelSaveFinished();
        break;
    case 2:
        changeArtworkVisibility();
        break;
    // An unknown reason is left standing; only a handled one is set back to 0 below.
    default:
        return;
    }
    m_aiHandler->SetSaveReason(0);
}

// Renders the current frame and adds it to the file just saved. The picture is optional: without a
// valid view, or when rendering or encoding fails, the project simply stays without it.
void MainWin::AppendProjectPreview(const QString& projectPath)
{
    if (!m_renderView->isValid())
        return;
    QImage picture;
    try {
        OffscreenRenderer renderer(kPreviewSize, kPreviewSize, kPreviewDpi, m_renderView, 0);
        MappedImageHandle image = renderer.Render(m_document->CurrentFrame(), DefaultProgress());
        if (!image || !image->IsValid() || !image->Image())
            return;
        // copy() makes a deep copy, so the picture outlives the renderer and the image handle,
        // which both end with this block.
        picture = image->Image()->copy();
    } catch (const Exception&) {
        return; // no picture: the project stays without a trailer
    }
    // Converts dots per inch to the dots per metre QImage expects, at about 39.37 inches to the
    // metre: 72 dpi gives 2834.6, rounded to 2835.
    const int dotsPerMetre = qRound(kPreviewDpi * 39.370078711811);
    picture.setDotsPerMeterX(dotsPerMetre);
    picture.setDotsPerMeterY(dotsPerMetre);
    // Encoded in memory: no temporary file another user could plant or read.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha channel, so the picture is brought to an opaque format first.
    if (!picture.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG"))
        return;
    // The project is saved whole; only its picture for file browsers is missing, which is said.
    QString failure;
    if (!AppendPreviewTrailer(projectPath, jpeg, &failure))
        Prompt::Warning(this, tr("Project Preview"),
                        tr("%1 was saved, but its preview picture could not be added to it.  %2").arg(projectPath, failure));
}

// Adds picture, length and tag behind the archive; a JPEG of 5000 bytes lengthens the file by
// 5016. Length and tag come last so that a reader can find the picture from the end of the file
// without understanding the archive.
bool MainWin::AppendPreviewTrailer(const QString& projectPath, const QByteArray& jpeg, QString* failure)
{
    if (jpeg.isEmpty())
        return false;
    QFile file(projectPath);
    // Takes the size to cut back to, or -1 when the file never opened and there is nothing to cut.
    // The failure text is built before resize(), which can change the file's error state.
    const auto fail = [&file, &projectPath, failure](qint64 saved) {
        if (failure != nullptr)
            *failure = WriteFailureText(&file, projectPath);
        // What part of the trailer went out is cut off again: the file stays as the save wrote it.
        if (saved >= 0)
            file.resize(saved);
        return false;
    };
    // Unbuffered: nothing is left pending that would stand in the way of cutting the file back.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return fail(-1);
    // Has to be read before anything is written: it is the length the file returns to on failure.
    const qint64 saved = file.size();
    char length[8];
    qToLittleEndian<qint64>(jpeg.size(), length);
    // The three parts are joined first, so one write and one check cover the whole trailer.
    QByteArray trailer = jpeg;
    trailer.append(length, 8);
    trailer.append(kPreviewTag, kPreviewTagSize);
    if (!WriteAll(&file, trailer.constData(), trailer.size()))
        return fail(saved);
    return true;
}

// Reads the trailer backwards. In a file of 105016 bytes the tag is at 105008 and the length at
// 105000; a length of 5000 puts the JPEG at 100000. A file without the tag, such as a project
// saved without a preview, gives false.
bool MainWin::ExtractProjectPreview(const QString& projectPath, const QString& imagePath)
{
    QFile file(projectPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // Tag and length take 16 bytes together, so a shorter file cannot hold a trailer and the
    // offsets below cannot become negative.
    if (size < 16 || !file.seek(size - 8))
        return false;
    const QByteArray tag = file.read(8);
    if (tag.size() != 8 || qstrncmp(tag.constData(), kPreviewTag, 8) != 0)
        return false;
    if (!file.seek(size - 16))
        return false;
    const QByteArray lengthBytes = file.read(8);
    if (lengthBytes.size() != 8)
        return false;
    const qint64 length = qFromLittleEndian<qint64>(lengthBytes.constData());
    // The length comes from the file, so it is checked before use: zero, negative or larger than
    // what lies before the 16 closing bytes is refused. This also bounds the read below by the
    // file's size.
    if (length <= 0 || length > size - 16 || !file.seek(size - 16 - length))
        return false;
    const QByteArray jpeg = file.read(length);
    if (jpeg.size() != length)
        return false;
    // The target is opened only once the whole picture is in memory, so a failed read does not
    // truncate an image already there.
    QFile out(imagePath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return out.write(jpeg) == jpeg.size();
}

// The lowest bit of flags asks for smoothing; on_actionImport_triggered clears it when the user
// declines it for an STL file.
MainWin::ModelSerialiseResult MainWin::ImportModelTask(const QString& path, unsigned int flags)
{
    return ImportModelFile(path, (flags & 1) != 0);
}

// Scales the model in place. Callers use it when unitScale is 0, and before the model reaches the
// document's user or the undo stack.
void MainWin::AskModelUnits(Model& model)
{
    ModelUnits dialog(model.BoundingBox(), 0, this);
    dialog.exec();
    // Millimetres, or the dialog closed without Continue: the model stays as read.
    ModelUnits::ScaleModel(model, dialog.BaseUnits());
}

// Returns 0 for browse, 1 to skip this texture and 2 to skip all that remain. With 0 the
// replacement may still be empty, when the file dialog was cancelled, so callers have to check it.
int MainWin::AskMissingTexture(const QString& texturePath, QString& replacement)
{
    MessageRequest request;
    request.parent = this;
    request.icon = PromptIcon::Warning;
    const Oem* oem = AppGlobals::Branding();
    request.title = oem ? oem->String(Oem::ApplicationName) : QString();
    request.text = tr("The loader failed to find the required texture : ") + texturePath;
    request.informativeText =
        tr("Would you like to browse for, and locate requested texture or ignore? \n\nNote:: If you choose 'Ignore' "
           "the texture will not be loaded but can be added later in the material editor.");
    request.customButtons = QStringList{tr("  Browse for Texture  "), tr("  Ignore  "), tr("  Ignore All Errors  ")};
    const int answer = Prompt::Show(request);
    if (answer == 1)
        return 1;
    // Any answer other than the first two buttons counts as ignoring all, so a box left without a
    // choice does not lead to a question for each further texture.
    if (answer != 0)
        return 2;
    replacement = Prompt::OpenFileName(nullptr, tr("Locate Missing Texture: ") + QFileInfo(texturePath).fileName(),
                                       ProjectSetting(QStringLiteral("TextureLoader/lastopenfolder")).toString(),
                                       tr("Textures(*.jpg *.png)"));
    if (!replacement.isEmpty())
        SetProjectSetting(QStringLiteral("TextureLoader/lastopenfolder"), QFileInfo(replacement).absolutePath());
    return 0;
}

void MainWin::ResolveMissingTextures(const QSharedPointer<Document>& document)
{
    for (int m = 0; m < document->models.size(); ++m) {
        // Works on a copy, because the questions and the signal below can run other code while the
        // loop is still going through the list.
        const QVector<MissingTexture> missing = document->models[m].missingTextures;
        for (const MissingTexture& entry : missing) {
            QString file;
            const int answer = AskMissingTexture(entry.path, file);
            // Ignoring all covers every model of the document, so the lists of models not yet
            // reached are cleared too. Textures already replaced stay.
            if (answer == 2) {
                for (Model& model : document->models)
                    model.missingTextures.clear();
                return;
            }
            if (answer == 0 && !file.isEmpty() && SetTextureFromFile(document->models[m], entry, file))
                Q_EMIT document->baseMaterialChanged(m, entry.materialIndex);
        }
        document->models[m].missingTextures.clear();
    }
}

// Does the same for a model that is not in a document yet, so there is no change to signal.
// Ignoring all leaves the loop early, but the list is still cleared.
void MainWin::ApplyImportTextures(ModelSerialiseResult& result)
{
    if (!result.model)
        return;
    for (const MissingTexture& entry : result.model->missingTextures) {
        QString file;
        const int answer = AskMissingTexture(entry.path, file);
        if (answer == 2)
            break;
        if (answer == 0 && !file.isEmpty())
            SetTextureFromFile(*result.model, entry, file);
    }
    result.model->missingTextures.clear();
}

void MainWin::on_actionImport_triggered()
{
    ResetTools();
    const QString path = Prompt::OpenFileName(this, tr("Open File"),
                                              ProjectSetting(QStringLiteral("MainWin/lastimportfolder")).toString(),
                                              ImportFilter());
    if (path.isEmpty())
        return;
    updateStatusMsg(tr("Importing ") + path + tr(" Please wait..."), 0);
    // Lets the status message be painted before the import keeps the window busy.
    QCoreApplication::processEvents();
    SetProjectSetting(QStringLiteral("MainWin/lastimportfolder"), QFileInfo(path).absolutePath());
    QUndoStack* stack = AppGlobals::UndoStack();
    // QUndoStack::push() takes ownership of the command and runs its redo() at once, so this is
    // the step that adds the model.
    const auto push = [this, stack](const Model& model) {
        if (stack)
            stack->push(new AddModel(m_document, model));
    };
    try {
        if (QFileInfo(path).suffix().toLower() != QLatin1String("zun")) {
            unsigned int flags = 1;
            if (IsStl(path) && !AskStlSmoothing(this))
                flags = 0;
            ModelSerialiseResult result = RunWithProgressWindow<ModelSerialiseResult>(
                tr("Importing Model"), tr("Reading Model Data"), [path, flags]() { return ImportModelTask(path, flags); },
                true);
            // The task hands its error back as a value; throwing it here brings both kinds of
            // import to the same message below.
            if (result.error)
                throw Exception(*result.error);
            if (result.model) {
                if (result.model->unitScale == 0.0f)
                    AskModelUnits(*result.model);
                // Units and textures are settled before the push, so the command receives the
                // finished model and a single undo removes the import.
                ApplyImportTextures(result);
                push(*result.model);
            }
        } else {
            Document imported(false);
            imported.Load(path, false);
            // A project with one model adds it as it is. Several are wrapped in one Model named
            // after the file, so they arrive as one undo step: "set.v2.zun" gives the name
            // "set.v2". An empty project adds nothing.
            if (imported.models.size() == 1) {
                push(imported.models.first());
            } else if (imported.models.size() > 1) {
                const QIcon icon = imported.models.first().metadata.icon;
                push(Model(imported.models, QFileInfo(path).completeBaseName(), icon, nullptr));
            }
        }
    } catch (const Exception& e) {
        Prompt::Critical(this, tr("Unable to Open"), OpenFailureText(path, e.Message()));
    }
    updateStatusMsg(tr("Import finished."), 3000);
}

void MainWin::on_actionExit_triggered()
{
    // The link is let go only once the window really closes (its question may be answered No).
    if (close())
        m_aiHandler->CloseLink();
}

// A modified project gets the save question, an unmodified one with models a plain confirmation,
// and an empty one closes without being asked.
void MainWin::closeEvent(QCloseEvent* event)
{
    const Oem* oem = AppGlobals::Branding();
    const QString title = tr("Exit %1").arg(oem ? oem->String(Oem::ApplicationName) : QString());
    bool close = true;
    if (isWindowModified())
        close = AskToSaveChanges(title, tr("The document has been modified.\n\nDo you wish to save your changes before "
                                           "closing the application?"));
    else if (!m_document->models.isEmpty())
        close = Prompt::Warning(this, title, tr("Are you sure you want to close the application?"),
                                PromptButton::Yes | PromptButton::No) != PromptButton::No;
    if (!close) {
        // Ignoring the event keeps the window open and makes close() return false, which
        // on_actionExit_triggered uses to keep the artwork link.
        event->ignore();
        return;
    }
    SetProjectSetting(QStringLiteral("MainWin/geometry"), saveGeometry());
    // The 0 is the state's version number; restoreState() rejects a layout whose version differs
    // from the one it is given.
    SetProjectSetting(QStringLiteral("MainWin/state"), saveState(0));
    event->accept();
}

} // namespace ka
