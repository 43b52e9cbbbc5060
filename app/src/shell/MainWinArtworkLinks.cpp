// The artwork renderer choice of the main window and the link commands that follow it.
#include "shell/MainWin.h"

#include "ui_MainWin.h"

#include "artwork/AIHandler.h"
#include "artwork/PDFEditor.h"
#include "artwork/PDFEditorEvents.h"
#include "artwork/PdfDocument.h"
#include "artwork/PdfPage.h"
#include "artwork/PdfPageChoice.h"
#include "common/AppGlobals.h"
#include "common/Oem.h"
#include "dialogs/OptionsList.h"
#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"
#include "document/commands/AddLabel.h"
#include "model/EditorLabelPacket.h"
#include "model/Label.h"
#include "model/Layer.h"
#include "model/Model.h"
#include "model/UniqueId.h"
#include "model/core/Exception.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>

namespace ka {

namespace {

// Settings key of the renderer choice. SwitchArtworkRenderer reads the choice from here, so a new
// choice has to be stored before that method is called.
const QString kRendererKey = QStringLiteral("MainWin/ArtworkRendererType");

// The settings object is borrowed, not owned, and may be null. The helpers below test for that, so
// without settings a read gives its fallback and a write does nothing.
QSettings* LinkSettings()
{
    return AppGlobals::Settings();
}

// The fallback covers a missing key as well as missing settings. A stored text that is not a
// number reads as 0, since QVariant::toInt gives 0 when it cannot convert.
int StoredRendererType(int fallback)
{
    QSettings* settings = LinkSettings();
    return settings ? settings->value(kRendererKey, fallback).toInt() : fallback;
}

void StoreRendererType(int type)
{
    if (QSettings* settings = LinkSettings())
        settings->setValue(kRendererKey, type);
}

const QString kTextureSizeKey = QStringLiteral("Preferences/textureSize");

// Gives 1024 when nothing has been stored yet. The value is returned as stored, so callers map
// sizes they do not know to a combo box entry themselves.
int StoredTextureSize()
{
    const QSettings* settings = LinkSettings();
    return settings ? settings->value(kTextureSizeKey, 1024).toInt() : 1024;
}

/// An empty packet of the project's exchange version.
EditorLabelPacket ProjectPacket(const Document& document)
{
    return EditorLabelPacket(int(document.editorVersionMajor), int(document.editorVersionMinor));
}

/// Every label the artwork editors are to see.
EditorLabelPacket AllLabels(const Document& document)
{
    EditorLabelPacket packet = ProjectPacket(document);
    document.FillLabelDataSet(packet, false);
    return packet;
}

// Neither outside editor is made for this platform: Preferences offers only the built-in one.
bool s_outsideEditorsAvailable = false;

} // namespace

bool MainWin::OutsideEditorsAvailable()
{
    return s_outsideEditorsAvailable;
}

void MainWin::SetOutsideEditorsAvailable(bool available)
{
    s_outsideEditorsAvailable = available;
}

// Turns a stored value into a renderer that can be used here. The tests run in order: without
// outside editors the stored value is not looked at, so even a stored ArtworkPackZ gives
// ArtworkPdfEditor. With them, -1 means no choice was made and the branding decides, and a number
// outside the known range falls back to ArtworkIllustrator.
int MainWin::RendererTypeFor(int stored, bool hybridSupport)
{
    // A choice stored where the outside editors run (or by an older version) would leave a link
    // that can only fail.
    if (!s_outsideEditorsAvailable)
        return ArtworkPdfEditor;
    if (stored == -1)
        // No choice yet: the hybrid branding links PackZ, this platform's own renderer otherwise.
        return hybridSupport ? ArtworkPackZ : ArtworkPdfEditor;
    return stored >= ArtworkIllustrator && stored <= ArtworkPackZ ? stored : ArtworkIllustrator;
}

// No is the default button, so pressing Enter by habit keeps the existing link and its artwork.
bool MainWin::ConfirmRendererSwitch()
{
    return Prompt::Warning(this, tr("Switch Renderer Warning"),
                           tr("You have chosen to switch renderer but a link to your existing renderer is still "
                              "active.Switching now could loose unsaved artwork.\n\nAre you sure you want to "
                              "continue?"),
                           PromptButton::Yes | PromptButton::No, PromptButton::No)
           == PromptButton::Yes;
}

// Expects the wanted type in the settings already, while m_artworkRendererType still holds the
// current one. Any open link is closed first, with the user's consent. The stored value is then
// resolved through RendererTypeFor and written back, so the settings and the member agree
// afterwards.
void MainWin::SwitchArtworkRenderer()
{
    if (m_aiHandler && m_aiHandler->IsConnected()) {
        if (!ConfirmRendererSwitch()) {
            // The new choice is already stored by now. Putting the current type back undoes it;
            // otherwise the settings would name a renderer that the window is not using.
            StoreRendererType(m_artworkRendererType);
            return;
        }
        m_aiHandler->CloseLink();
    }
    if (m_pdfEditor) {
        if (!ConfirmRendererSwitch()) {
            StoreRendererType(m_artworkRendererType);
            return;
        }
        // Deleting the editor does not run pdfEditorClose, because that slot is connected to the
        // accepted signal alone.
        delete m_pdfEditor;
    }
    const Oem* oem = AppGlobals::Branding();
    // The fallback of -1 lets RendererTypeFor tell "no choice yet" from a real choice. Any valid
    // type used here would hide the branding's default.
    m_artworkRendererType = RendererTypeFor(StoredRendererType(-1), oem && oem->IsSet(Oem::HybridSupport));
    StoreRendererType(m_artworkRendererType);
    UpdateLinkToolBar();
}

// Brings the link buttons, the renderer menu ticks, the settings and the link handler in line with
// m_artworkRendererType. An out of range type leaves the link buttons as they were and ticks no
// entry.
void MainWin::UpdateLinkToolBar()
{
    struct Look
    {
        const char* linkIcon;
        const char* linkText;
        const char* linkTip;
        const char* openIcon;
        const char* openTip;
    };
    // The renderer type is the index into this table and into the entries array below, so the rows
    // of both must stay in the order of the type values. QT_TR_NOOP only marks the texts for
    // translation; tr() looks them up at each call, so they follow the language in use at that
    // moment.
    static const Look looks[] = {
        {":/resource/ailink.png", QT_TR_NOOP("Link to Illustrator"), QT_TR_NOOP("Create a link to Illustrator"),
         ":/resource/openai.png", QT_TR_NOOP("Open a PDF file in Illustrator")},
        {":/resource/editpdf.png", QT_TR_NOOP("Link to Zuno PDF Editor"), QT_TR_NOOP("Open the Zuno PDF Editor"),
         ":/resource/openpdf.png", QT_TR_NOOP("Open a PDF file in Zuno PDF Editor")},
        {":/resource/packzlink.png", QT_TR_NOOP("Link to PackZ"), QT_TR_NOOP("Create a link to PackZ"),
         ":/resource/openpackz.png", QT_TR_NOOP("Open a PDF file in PackZ")},
    };
    QAction* entries[] = {ui->actionRendererIllustrator, ui->actionRendererZUNOPDFEditor, ui->actionRendererPackZ};
    // Every tick is cleared first, so that at most the current renderer's entry ends up ticked.
    for (QAction* entry : entries)
        entry->setIcon(QIcon(QStringLiteral(":/resource/tick-off.png")));
    ui->actionRendererIllustrator->setEnabled(s_outsideEditorsAvailable);
    ui->actionRendererPackZ->setEnabled(s_outsideEditorsAvailable);
    const int type = m_artworkRendererType;
    if (type >= ArtworkIllustrator && type <= ArtworkPackZ) {
        const Look& look = looks[type];
        ui->actionLinkIllustrator->setIcon(QIcon(QLatin1String(look.linkIcon)));
        ui->actionLinkIllustrator->setText(tr(look.linkText));
        ui->actionLinkIllustrator->setToolTip(tr(look.linkTip));
        ui->actionOpeninIllustrator->setIcon(QIcon(QLatin1String(look.openIcon)));
        ui->actionOpeninIllustrator->setToolTip(tr(look.openTip));
        entries[type]->setIcon(QIcon(QStringLiteral(":/resource/tick-on.png")));
    }
    StoreRendererType(type);
    if (m_aiHandler)
        m_aiHandler->SetEditorKind(type);
}

// Reads the stored type rather than the member. The two agree once SwitchArtworkRenderer has run;
// before a choice is stored, the name falls to Illustrator.
QString MainWin::ArtworkRendererName()
{
    switch (StoredRendererType(ArtworkIllustrator)) {
    case ArtworkPackZ:
        return tr("PackZ");
    case ArtworkPdfEditor:
        return tr("Zuno PDF Renderer");
    default:
        return tr("Illustrator");
    }
}

// Picking the current renderer again returns early, which avoids the warning about an active link
// when nothing would change. Otherwise the type is stored first, because SwitchArtworkRenderer
// takes it from the settings.
void MainWin::ChooseArtworkRenderer(int type)
{
    if (m_artworkRendererType == type)
        return;
    StoreRendererType(type);
    SwitchArtworkRenderer();
}

void MainWin::on_actionRendererIllustrator_triggered()
{
    ChooseArtworkRenderer(ArtworkIllustrator);
}

void MainWin::on_actionRendererZUNOPDFEditor_triggered()
{
    ChooseArtworkRenderer(ArtworkPdfEditor);
}

void MainWin::on_actionRendererPackZ_triggered()
{
    ChooseArtworkRenderer(ArtworkPackZ);
}

// Outside editors are reached through the link handler. The built-in one is rebuilt on each use
// from the project's present labels, so an editor that is already open is replaced rather than
// brought to the front.
void MainWin::on_actionLinkIllustrator_triggered()
{
    if (m_artworkRendererType != ArtworkPdfEditor) {
        // The link reports an editor that cannot be started; the project changes only when the
        // editor sends artwork back.
        if (m_aiHandler)
            m_aiHandler->ConnectEditor();
        return;
    }
    // The old editor goes before the label check, so a project without labels ends up with no
    // editor open.
    delete m_pdfEditor;
    const EditorLabelPacket packet = AllLabels(*m_document);
    if (packet.records.empty()) {
        Prompt::Warning(this, tr("PDF Editor"), tr("PDF Editor cannot be used as no labels have been created."));
        return;
    }
    m_pdfEditor = new PDFEditor(m_document, packet, this);
    connect(m_pdfEditor, &QDialog::accepted, this, &MainWin::pdfEditorClose);
    m_pdfEditor->show();
    MarkEdited();
}

// Runs from the dialog's own accepted signal. deleteLater waits until control is back in the event
// loop, whereas a plain delete would destroy the dialog while it is still emitting. The member is
// cleared at once, so PdfEditorActive is false from here on.
void MainWin::pdfEditorClose()
{
    if (m_pdfEditor)
        m_pdfEditor->deleteLater();
    m_pdfEditor = nullptr;
}

bool MainWin::PdfEditorActive() const
{
    return m_pdfEditor && m_artworkRendererType == ArtworkPdfEditor;
}

QString MainWin::OutsideEditorCopyFolder() const
{
    return m_editorCopyFolder ? m_editorCopyFolder->path() : QString();
}

// The chosen file's folder is remembered as the start folder for the next time. A cancelled dialog
// gives an empty path and changes nothing.
void MainWin::on_actionOpeninIllustrator_triggered()
{
    QSettings* settings = LinkSettings();
    const QString folderKey = QStringLiteral("MainWin/lastaiopenfolder");
    const QString path = Prompt::OpenFileName(this, tr("Open File"), settings ? settings->value(folderKey).toString() : QString(),
                                              tr("AI Files (*.ai *.pdf)"));
    if (path.isEmpty())
        return;
    if (settings)
        settings->setValue(folderKey, QFileInfo(path).absolutePath());
    OpenArtworkFile(path);
}

// Takes one of two paths by renderer type. The built-in renderer adds the label here and now,
// while an outside editor is handed a copy and the label id under which its answer is to arrive.
void MainWin::OpenArtworkFile(const QString& path)
{
    const QFileInfo chosen(path);
    const uint labelId = uint(NewUniqueIdAfterIncrement());
    if (m_artworkRendererType == ArtworkPdfEditor) {
        // AddLabelFromPdf returns nothing, so the label count before and after shows whether the
        // project really changed. A cancelled page choice or a load error leaves it unmarked.
        const int before = m_document->LabelCount();
        AddLabelFromPdf(path, labelId);
        if (m_document->LabelCount() > before)
            MarkEdited();
        return;
    }
    if (!m_aiHandler)
        return;
    // The editor opens a copy named after the label's front, in a folder of this user's own: a
    // shared temporary folder would let anyone plant a file or a link under the name first.
    if (!m_editorCopyFolder || !m_editorCopyFolder->isValid())
        m_editorCopyFolder = std::make_unique<QTemporaryDir>();
    if (!m_editorCopyFolder->isValid())
        return;
    // baseName stops at the first dot, so "box.v2.pdf" gives "box - Front".
    const QString copy = m_editorCopyFolder->filePath(chosen.baseName() + QStringLiteral(" - Front"));
    // QFile::copy does not overwrite an existing file, so a copy from an earlier opening has to be
    // removed first. If it cannot be removed, the method gives up rather than open the old
    // content.
    if (QFileInfo::exists(copy))
        QFile::remove(copy);
    if (QFileInfo::exists(copy) || !QFile::copy(path, copy))
        return;
    // The project changes when the editor sends the new label, not before: an editor that cannot
    // be started leaves it as it was.
    m_aiHandler->OpenInEditor(QDir::toNativeSeparators(copy), int(labelId));
}

// Works in two stages. First the target, the pages and their bytes are gathered, and any failure
// there returns with the project untouched. Only then are labels built and inserted, inside one
// undo macro. Each page becomes a packet of one record, which LabelFromEditor turns into a label.
void MainWin::AddLabelFromPdf(const QString& path, uint labelId)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    const QString baseName = QFileInfo(path).baseName();
    const auto loadError = [&]() {
        Prompt::Critical(this, tr("PDF Load Error"), tr("Unable to open the file: %1").arg(baseName));
    };
    // What one chosen page contributes to its label. For a document of one page, bytes stays empty
    // until the whole file is read further down.
    struct PageArtwork
    {
        int page = 1;
        PdfPage::Box crop;
        QByteArray bytes;
    };
    QVector<PageArtwork> chosen;
    int pageCount = 1;
    int modelIndex = -1;
    try {
        const QSharedPointer<PdfDocument> pdf = PdfDocument::Open(path);
        if (!pdf)
            return;
        pageCount = pdf->PageCount();
        // Where it goes before any page is chosen: without a face to carry it the user is told
        // what to select.
        QVector<uint> faces;
        // An empty answer means success and leaves the target model in modelIndex; any other text
        // is the reason shown to the user.
        const QString why = m_document->EditorLabelTarget(&modelIndex, &faces);
        if (!why.isEmpty()) {
            Prompt::Warning(this, tr("Add Label Failed"), why);
            Q_EMIT m_document->updateStatus(tr("Add Label Failed: %1").arg(why), 5000);
            return;
        }
        const QVector<int> pages =
            pageCount > 1 ? ChoosePdfPages(tr("\"%1\" has %2 pages. Tick the pages to put on the selection: each "
                                              "becomes a label.")
                                               .arg(baseName)
                                               .arg(pageCount),
                                           pageCount, this)
                          : QVector<int>{1};
        // One page that cannot be fetched ends the whole operation, so the user does not get just
        // some of the pages ticked.
        for (int page : pages) {
            const QSharedPointer<PdfPage> pdfPage = PdfPage::Get(pdf, page);
            if (!pdfPage)
                return;
            // A page of a longer document goes on its label alone, as a PDF of one page.
            chosen.append({page, pdfPage->GetBox(PdfPage::CropBox), pageCount > 1 ? pdf->PageOnly(page) : QByteArray()});
        }
    } catch (const Exception&) {
        loadError();
        return;
    }
    // The user ticked no page. Returning here, before the macro begins, keeps an empty step out of
    // the undo history.
    if (chosen.isEmpty())
        return;
    if (pageCount == 1) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            loadError();
            return;
        }
        // A document of one page is carried as the file's own bytes, without extracting the page.
        chosen[0].bytes = file.readAll();
    }
    Q_EMIT m_document->updateStatus(tr("Receiving New Label... Please Wait"), 0);
    // The labels and their first render are one step of the undo history.
    QUndoStack* stack = AppGlobals::UndoStack();
    // From here to endMacro there must be no return: an open macro would swallow the commands that
    // follow into this step.
    if (stack)
        stack->beginMacro(tr("Add Label"));
    // Id of the first label that really reached the document; 0 means none did. It decides about
    // the render, the selection and the final message.
    uint first = 0;
    for (const PageArtwork& artwork : qAsConst(chosen)) {
        EditorLabelPacket packet = ProjectPacket(*m_document);
        EditorLabelRecord record;
        // PDF boxes are measured in points of 1/72 inch and the record takes millimetres. A crop
        // box 612 points wide gives 612 / 72 * 25.4 = 215.9.
        record.width = float(artwork.crop.width / 72.0 * 25.4);
        record.height = float(artwork.crop.height / 72.0 * 25.4);
        // The page number is added only for longer documents: page 3 of "box.pdf" becomes "box -
        // Page 3", while a document of one page is just "box".
        record.name = (pageCount > 1 ? tr("%1 - Page %2").arg(baseName).arg(artwork.page) : baseName).toStdString();
        record.labelId = qint32(labelId);
        for (quint32 type : {1u, 3u}) {
            EditorLayerRecord layer;
            layer.name = "Artwork";
            layer.type = type;
            record.layers.push_back(layer);
        }
        record.frontArtFile.assign(artwork.bytes.cbegin(), artwork.bytes.cend());
        packet.records.push_back(std::move(record));
        Label label;
        // A refused page ends the loop, but the labels inserted before it stay and are still
        // rendered and selected.
        if (!m_document->LabelFromEditor(packet, &label, &modelIndex, nullptr))
            break;
        // push runs the command's redo at once and the stack takes ownership of it, so the lookup
        // below can already find the label.
        if (stack)
            stack->push(new AddLabel(m_document, modelIndex, label));
        else
            m_document->InsertLabel(modelIndex, label);
        if (first == 0 && m_document->LabelById(label.id))
            first = label.id;
    }
    // Has to run before endMacro, so that the render commands join the same undo step as the new
    // labels.
    if (first != 0)
        UpdatePdfRenderData(true);
    if (stack)
        stack->endMacro();
    if (first == 0) {
        Q_EMIT m_document->updateStatus(tr("Add Label Failed"), 3000);
        return;
    }
    m_document->SetSelection({first}, {first});
    Q_EMIT m_document->updateStatus(tr("Label added successfully"), 3000);
}

// Renders all labels again with the built-in renderer, through the open editor if there is one and
// otherwise through a temporary one. With undoable set, the result is handed over as a command, as
// AddLabelFromPdf needs inside its macro; otherwise it is a plain rerender.
void MainWin::UpdatePdfRenderData(bool undoable)
{
    const PDFEditor::HandOver how = undoable ? PDFEditor::HandOver::Command : PDFEditor::HandOver::Rerender;
    const QString updating = tr("Updating PDF Render Data... Please Wait.");
    Q_EMIT m_document->updateStatus(updating, 0);
    EditorLabelPacket packet = AllLabels(*m_document);
    if (auto* editor = qobject_cast<PDFEditor*>(m_pdfEditor.data())) {
        editor->ReceiveLabels(packet, 0, how);
    } else if (!packet.records.empty()) {
        // A hidden editor renders what it is given and hands it over at once.
        PDFEditor renderer(m_document, packet, this);
        renderer.ReceiveLabels(packet, 0, how);
    }
    // Only its own text goes: a side the editor could not draw says why until the next message.
    if (statusBar()->currentMessage() == updating)
        Q_EMIT m_document->updateStatus(QString(), 0);
}

// Shows a size in the quality box without acting on it. Sizes above 2048 select entry 2, exactly
// 2048 selects entry 1, and anything else, such as 1024, selects entry 0.
void MainWin::ShowTextureSizeQuality(int textureSize)
{
    if (!m_qualityBox)
        return;
    // The guard makes qualityChanged ignore the index change made here. The earlier value is
    // restored instead of false, so a caller that already holds the guard keeps it.
    const bool guarded = m_updateGuard;
    m_updateGuard = true;
    m_qualityBox->setCurrentIndex(textureSize > 2048 ? 2 : textureSize == 2048 ? 1 : 0);
    m_updateGuard = guarded;
}

// Reacts to the user's choice in the quality box. The new size is kept whatever the answer to the
// prompt; the answer only decides whether existing artwork is updated now or later.
void MainWin::qualityChanged(int index)
{
    if (m_updateGuard)
        return;
    const int stored = StoredTextureSize();
    // Maps the stored size to its entry and compares. With 4096 stored and entry 2 chosen nothing
    // differs, so there is no prompt and no new render.
    if ((stored == 4096 ? 2 : stored == 2048 ? 1 : 0) == index) {
        MarkEdited();
        return;
    }
    bool update = false;
    if (m_document->LabelCount() > 0) {
        const QString name = ArtworkRendererName();
        update = Prompt::Warning(this, tr("%1 Update Required").arg(name),
                                 tr("Changing the render quality requires an update from %1.\n\n If you have artwork "
                                    "that needs updating please select YES to automatically update your "
                                    "artwork.\n\nIf you select NO you can update the quality later by pressing the "
                                    "'%1 Link' button\n\nNOTE: At higher quality setting this can take some time.")
                                     .arg(name),
                                 PromptButton::Yes | PromptButton::No)
                 != PromptButton::No;
    }
    const int size = index == 2 ? 4096 : index == 1 ? 2048 : 1024;
    // The setting and displayQuality both take the new size before an update is started, which
    // would otherwise begin with the old size still in place.
    if (QSettings* settings = LinkSettings())
        settings->setValue(kTextureSizeKey, size);
    m_document->displayQuality = size;
    if (update) {
        if (m_artworkRendererType == ArtworkPdfEditor)
            QCoreApplication::postEvent(this, new ZUNORenderPDFSendEvent);
        else if (m_aiHandler)
            m_aiHandler->ConnectEditor();
    }
    MarkEdited();
}

// Ordinary layer changes only mark the project as edited. A layer that is gone or is an effect
// layer also needs new data: the built-in renderer runs at once, a connected editor gets the
// update, and one that is not connected is launched after the user has been told.
void MainWin::layerDataChanged(uint labelId, uint layerId)
{
    int labelIndex = -1;
    int modelIndex = -1;
    m_document->LabelIndexById(labelId, &labelIndex, &modelIndex);
    // An id that matches no label leaves an index at -1, which must not reach the array lookups
    // below.
    if (labelIndex == -1 || modelIndex == -1)
        return;
    const Layer* layer = m_document->models[modelIndex].labels[labelIndex].FindLayer(layerId);
    // A removed layer, or an effect that needs the artwork's spot colours, needs the renderer.
    if (!layer || layer->type == Layer::EffectLayer) {
        if (m_artworkRendererType == ArtworkPdfEditor) {
            UpdatePdfRenderData();
        } else if (m_aiHandler) {
            if (m_aiHandler->IsConnected()) {
                m_aiHandler->SendLabelUpdate();
            } else {
                const QString name = ArtworkRendererName();
                Prompt::Warning(this, tr("AI Update Required"),
                                (layer ? tr("The application will now launch %1 to get the required Spot information "
                                            "in order to apply the required effect\n\nThis may take some time.")
                                       : tr("The application will now launch %1 to update the removed Spot "
                                            "information\n\nThis may take some time."))
                                    .arg(name));
                m_aiHandler->ConnectEditor();
            }
        }
    }
    MarkEdited();
}

// With the built-in renderer the artwork is rendered again even when no editor window is open. An
// outside editor is told only while it is connected; it is not launched for this.
void MainWin::bendDataChanged()
{
    if (m_artworkRendererType == ArtworkPdfEditor)
        UpdatePdfRenderData();
    else if (IsArtworkEditorConnected())
        m_aiHandler->SendLabelUpdate();
}

// Unlike a bend change, removing a model renders again only while the built-in editor is open.
void MainWin::userModelRemove(int)
{
    if (PdfEditorActive())
        UpdatePdfRenderData();
}

void MainWin::TimedConnectionUpdate()
{
    if (m_aiHandler)
        m_aiHandler->ConnectEditor();
}

// A label counts as lacking its file only when both sides are empty, so one with just a front or
// just a back file passes.
bool MainWin::HasLabelWithoutArtworkFile() const
{
    for (const Model& model : m_document->models) {
        for (const Label& label : model.labels) {
            if (label.frontAIFile.isEmpty() && label.backAIFile.isEmpty())
                return true;
        }
    }
    return false;
}

// With an outside editor and a label that has no artwork file yet, the editor is asked to save
// first. RequestEditorSave returning false means the answer is still to come, so the copy is not
// finished here. Otherwise the save reason is reset before listeners are told that they may go on.
void MainWin::userCopyPasteLabel(uint)
{
    if (m_artworkRendererType != ArtworkPdfEditor && HasLabelWithoutArtworkFile() && !RequestEditorSave(5))
        return; // resumed by aiDataSaved
    if (m_aiHandler)
        m_aiHandler->SetSaveReason(0);
    Q_EMIT m_document->copyPasteLabelSaveFinished();
}

// Builds the rows of the visibility dialog, one heading for each model that has labels, then
// applies the changes directly or after the outside editor has saved.
void MainWin::artworkManagerChangedVisibility()
{
    m_visibilityList.clear();
    const QVector<Model>& models = m_document->models;
    for (int m = 0; m < models.size(); ++m) {
        const Model& model = models[m];
        if (model.labels.isEmpty())
            continue;
        OptionsListItem heading;
        heading.text = tr("Model - ") + model.metadata.name;
        heading.heading = true;
        m_visibilityList.append(heading);
        for (int l = 0; l < model.labels.size(); ++l) {
            const Label& label = model.labels[l];
            OptionsListItem entry;
            entry.checkable = true;
            entry.tag = int(label.id);
            entry.group = m;
            entry.index = l;
            // As the rows read it, 1 shows both sides, 2 the front only and 3 the back only. For a
            // label with one side, any value but 0 is visible.
            const int visibility = label.visibility;
            if (label.flags & Label::DoubleSided) {
                entry.text = label.name + tr(" - Front");
                entry.checked = visibility == 1 || visibility == 2;
                // The list stores a copy, so the same entry can be changed into the back row
                // afterwards. A label with visibility 2 thus gives a ticked front row and an
                // unticked back row.
                m_visibilityList.append(entry);
                entry.text = label.name + tr(" - Back");
                entry.checked = visibility == 1 || visibility == 3;
                entry.alternate = true;
            } else {
                entry.text = label.name;
                entry.checked = visibility != 0;
            }
            m_visibilityList.append(entry);
        }
    }
    // The dialog edits m_visibilityList in place, so the ticks are noted beforehand. Headings are
    // included to keep both lists aligned by index.
    QVector<bool> before;
    for (const OptionsListItem& item : qAsConst(m_visibilityList))
        before.append(item.checked);
    OptionsList dialog(tr("Artwork Visibility Manager"),
                       tr("Select the artwork you would like to appear in your artwork editor (i.e. %1), next time you "
                          "connect.")
                           .arg(ArtworkRendererName()),
                       &m_visibilityList, this);
    if (Prompt::Exec(dialog) != QDialog::Accepted)
        return;
    bool changed = false;
    for (int i = 0; i < m_visibilityList.size(); ++i)
        changed = changed || m_visibilityList[i].checked != before[i];
    if (!changed)
        return;
    // Set only after the dialog was accepted with a real change, so edits from a cancelled dialog
    // are not applied by changeArtworkVisibility. It must be set before the call below, which
    // returns at once without it.
    m_visibilityPending = true;
    // No save is requested with the built-in renderer, or when no label is visible. Reason 2 is
    // the value that changeArtworkVisibility recognises and clears.
    if (m_artworkRendererType == ArtworkPdfEditor || m_document->VisibleLabelCount() < 1 || RequestEditorSave(2))
        changeArtworkVisibility();
    // Otherwise the outside editor saves first and its answer applies the rows.
}

// Called directly after the dialog or once the outside editor has saved. The pending flag is
// cleared on entry, so one accepted dialog is applied only once, even if both calls happen.
void MainWin::changeArtworkVisibility()
{
    if (!m_visibilityPending)
        return;
    m_visibilityPending = false;
    if (m_aiHandler && m_aiHandler->SaveReason() == 2)
        m_aiHandler->SetSaveReason(0);
    for (const OptionsListItem& item : qAsConst(m_visibilityList)) {
        // Headings stand for no label and are skipped by their group and index of -1. For a label
        // with two sides, alternate tells the back row from the front row, so each side is set on
        // its own.
        if (item.group != -1 && item.index != -1)
            m_document->SetLabelVisibility(item.group, item.index, item.checked, item.alternate);
    }
    MarkEdited();
    if (PdfEditorActive())
        UpdatePdfRenderData();
    else if (IsArtworkEditorConnected())
        QTimer::singleShot(3000, this, &MainWin::TimedConnectionUpdate);
    Q_EMIT m_document->artworkVisibilityFinished();
}

} // namespace ka
