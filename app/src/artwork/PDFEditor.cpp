// The PDF editor window: its tabs, the layer list with the cut layer, loading and deleting a
// side's PDF, closing and the window's stored size. The view and its renders are in
// PDFEditorView.cpp, the exchange with the document in PDFEditorExchange.cpp.

#include "artwork/PDFEditor.h"

#include "ui_PDFEditor.h"

#include "artwork/PDFEditorEvents.h"
#include "artwork/LabelFrontPoint.h"
#include "artwork/PDFEditorScene.h"
#include "artwork/PdfDocument.h"
#include "artwork/PdfException.h"
#include "artwork/PdfPage.h"
#include "artwork/PdfPageChoice.h"
#include "common/AppGlobals.h"
#include "common/Oem.h"
#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"
#include "document/commands/UpdateLabelArtwork.h"
#include "model/Model.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QListWidget>
#include <QSettings>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <limits>

namespace ka {

namespace {

// The keys under which the window keeps its size, splitter position and last folder. Renaming one
// orphans the value users already have stored, and the editor falls back to its default.
const QString kEditorWidthKey = QStringLiteral("PDFEditor/xSize");
const QString kEditorHeightKey = QStringLiteral("PDFEditor/ySize");
const QString kSplitterLeftKey = QStringLiteral("PDFEditor/SplitterLeftSize");
const QString kSplitterRightKey = QStringLiteral("PDFEditor/SplitterRightSize");
const QString kLastFolderKey = QStringLiteral("PDFEditor/lastopenfolder");
// Default width in pixels of the layer pane, the splitter's second part. showEvent gives the rest
// to the view: with 1000 pixels to share, the view gets 849.
constexpr int kLayerPaneWidth = 151;
const QColor kCutLayerColour(224, 102, 3, 255);
// Alpha 0 makes this white invisible, so a row released from being the cut layer shows the list's
// own background again.
const QColor kNoLayerColour(255, 255, 255, 0);

// Gives the fallback both when the key has never been stored and when there is no settings store,
// so callers need no null check.
QVariant EditorSetting(const QString& key, const QVariant& fallback)
{
    const QSettings* settings = AppGlobals::Settings();
    return settings ? settings->value(key, fallback) : fallback;
}

// Without a settings store the value is dropped silently; EditorSetting then keeps returning its
// fallback.
void StoreEditorSetting(const QString& key, const QVariant& value)
{
    if (QSettings* settings = AppGlobals::Settings())
        settings->setValue(key, value);
}

// Each layer row keeps the position of its layer in the document's full layer list, so that rows
// after a group's closing entry still switch their own layer.
constexpr int kLayerIndexRole = Qt::UserRole;

// The hot spot is pixel (7, 3) of the image, the point that counts as the mouse position. A new
// cursor image drawn with its tip elsewhere would click beside the spot it points at.
QCursor EditorCursor(const QString& resource)
{
    return QCursor(QPixmap(resource), 7, 3);
}

} // namespace

// The labels are copied into the editor, and each tab later takes its own copy of a record. Edits
// therefore stay inside the window until they are sent to the document.
PDFEditor::PDFEditor(QSharedPointer<Document> document, const EditorLabelPacket& labels, QWidget* parent)
    : QDialog(parent)
    , form(std::make_unique<Ui::pdfEditorClass>())
    , document(std::move(document))
    , labels(labels)
    , saved(true)
    , cmykWhiteTransparent(labels.handleCMYK0WhiteAsTransparent)
{
    form->setupUi(this);
    setWindowFlags(Qt::Tool);
    if (const Oem* oem = AppGlobals::Branding())
        setWindowIcon(oem->Image(1));
    // The size comes from what resizeEvent last stored; 1000 x 706 applies to a first run.
    resize(EditorSetting(kEditorWidthKey, 1000).toInt(), EditorSetting(kEditorHeightKey, 706).toInt());

    auto* tools = new QButtonGroup(this);
    tools->setExclusive(true);
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(form->selectButton),
                                    static_cast<QAbstractButton*>(form->zoomAreaButton),
                                    static_cast<QAbstractButton*>(form->zoomButton),
                                    static_cast<QAbstractButton*>(form->panButton)})
        tools->addButton(button);

    selectCursor = EditorCursor(QStringLiteral(":/resource/selectpoint.png"));
    zoomInCursor = EditorCursor(QStringLiteral(":/resource/zoomincur.png"));
    zoomOutCursor = EditorCursor(QStringLiteral(":/resource/zoomoutcur.png"));
    form->statusLabel->clear();
    form->loadingProgressBar->hide();
    statusTimer = new QTimer(this);
    // Single shot: each start gives one clearing, and starting it again while it runs begins the
    // wait anew.
    statusTimer->setSingleShot(true);
    connect(statusTimer, &QTimer::timeout, this, &PDFEditor::clearStatus);

    // The form's numbers are lengths in the user's units.
    const bool inches = EditorSetting(QStringLiteral("Preferences/systemUnits"), 0).toInt() == 1;
    for (QDoubleSpinBox* box : {static_cast<QDoubleSpinBox*>(form->xPosSpinBox),
                                static_cast<QDoubleSpinBox*>(form->yPosSpinBox)}) {
        // Only the display follows the unit. The positions themselves stay metric and reach these
        // boxes through SetMetricValue.
        box->setSuffix(inches ? QStringLiteral(" in") : QStringLiteral(" mm"));
        // Three decimals in inches give a step of 0.001 in, about 0.025 mm, which is near the 0.01
        // mm step of the metric display.
        box->setDecimals(inches ? 3 : 2);
    }

    connect(form->splitter, &QSplitter::splitterMoved, this, &PDFEditor::localSplitterMoved);
    // Without this a pane could be dragged to zero width, and that zero would be stored as its
    // size.
    form->splitter->setChildrenCollapsible(false);

    // Comes last because it uses what is set up above: the form's widgets, the status timer for
    // unreadable PDFs and the select cursor for the first tool.
    BuildTabs();
}

PDFEditor::~PDFEditor()
{
    // The views and scenes go before the form; the scenes give their page items back first.
    ClearTabs();
}

void PDFEditor::SetDocument(QSharedPointer<Document> newDocument)
{
    document = std::move(newDocument);
}

// Null when no tab is open, so callers have to test it. The pointer goes straight into the tabs
// container: do not keep it across anything that adds or clears tabs.
PDFEditor::LabelTab* PDFEditor::CurrentTab()
{
    const int index = form->labelTabWidget->currentIndex();
    return index >= 0 && index < tabs.size() ? &tabs[index] : nullptr;
}

// Returns a reference into the tab's record, so assigning to the result replaces the stored PDF of
// that side.
std::vector<char>& PDFEditor::SideBytes(LabelTab& tab)
{
    return tab.isBack ? tab.record.backArtFile : tab.record.frontArtFile;
}

QPointF PDFEditor::SidePosition(const LabelTab& tab) const
{
    const EditorPdfRecord& pdf = tab.record.pdf;
    return tab.isBack ? QPointF(pdf.xBackPos, pdf.yBackPos) : QPointF(pdf.xPos, pdf.yPos);
}

// The record holds floats, so a position read back through SidePosition can differ slightly from
// the one passed in.
void PDFEditor::SetSidePosition(LabelTab& tab, const QPointF& pos)
{
    EditorPdfRecord& pdf = tab.record.pdf;
    (tab.isBack ? pdf.xBackPos : pdf.xPos) = float(pos.x());
    (tab.isBack ? pdf.yBackPos : pdf.yPos) = float(pos.y());
}

// Used when a side gets another PDF or loses its own, since layer states, the cut layer and
// positions describe the old file. With hasPdfMetaData off, ApplyStoredLayerStates leaves the new
// file's layers as the file sets them. Both sides' positions are zeroed, but in this tab's copy of
// the record, so the tab of the other side keeps its place.
void PDFEditor::ResetPdfSettings(LabelTab& tab)
{
    EditorPdfRecord& pdf = tab.record.pdf;
    pdf.pdfLayers.clear();
    pdf.overprintIsActive = false;
    pdf.mirrorOutput = false;
    pdf.xPos = pdf.yPos = pdf.xBackPos = pdf.yBackPos = 0.0f;
    pdf.cutLayerIndex = -1;
    pdf.hasPdfMetaData = false;
}

void PDFEditor::ShowStatus(const QString& text, bool lasting)
{
    form->statusLabel->setText(text);
    // Paints at once: slow work may follow in the same call, and an ordinary update would wait
    // until control returns to the event loop.
    form->statusLabel->repaint();
    // One timer for every status, so that an earlier one's cannot clear a later text; a refusal
    // waits for the user, who may have looked away while the page was drawn.
    if (lasting)
        statusTimer->stop();
    else
        statusTimer->start(3000);
}

void PDFEditor::clearStatus()
{
    form->statusLabel->clear();
}

// A label "Front" in a model named "Box" becomes "Box - Front". The bare label name is used when
// the label is not found or its model has no name.
QString PDFEditor::TabTitle(const EditorLabelRecord& record) const
{
    // Packs made from one template give their labels the same names: the pack tells the tabs
    // apart, as the label dock's list does.
    const QString name = QString::fromUtf8(record.name.c_str());
    int labelIndex = -1;
    int modelIndex = -1;
    if (document)
        document->LabelIndexById(uint(record.labelId), &labelIndex, &modelIndex);
    // Without a document modelIndex is still -1, so this test ends at its first part and never
    // reaches the null pointer. Keep that part first.
    if (modelIndex < 0 || modelIndex >= document->models.size() || document->models[modelIndex].metadata.name.isEmpty())
        return name;
    return document->models[modelIndex].metadata.name + QStringLiteral(" - ") + name;
}

// Makes one tab for each side: three records of which one is double-sided give four tabs. Existing
// entries in tabs are not removed here, and QTabWidget::clear does not delete its pages, so a
// rebuild has to call ClearTabs first.
void PDFEditor::BuildTabs()
{
    form->labelTabWidget->clear();
    QStringList unreadable;
    for (const EditorLabelRecord& record : labels.records) {
        for (int side = 0; side < (record.doubleSided ? 2 : 1); ++side) {
            LabelTab tab;
            tab.record = record;
            tab.isBack = side == 1;
            tab.record.isBack = tab.isBack;
            // Each tab keeps only the bytes of its own side.
            (tab.isBack ? tab.record.frontArtFile : tab.record.backArtFile).clear();
            auto* view = new QGraphicsView(this);
            auto* scene = new PDFEditorScene(this);
            scene->SetLayout(tab.record, tab.isBack);
            view->setScene(scene);
            const std::vector<char>& bytes = SideBytes(tab);
            if (!bytes.empty()) {
                // Bytes that do not parse (an outside editor's own format, damage) leave the side
                // without a PDF; they stay in the record until the user loads or deletes one.
                try {
                    tab.pdf = PdfDocument::OpenFromMemory(bytes.data(), int(bytes.size()));
                    tab.page = PdfPage::Get(tab.pdf, tab.pageNumber);
                    tab.loaded = !tab.page.isNull();
                } catch (const Exception& e) {
                    // The exception may come after the document has opened but before its page was
                    // had, so both are dropped: a tab has either both or neither.
                    tab.pdf.reset();
                    tab.page.reset();
                    unreadable.append(QString::fromStdString(record.name) + QLatin1String(": ") +
                                      e.Message());
                }
                if (!tab.loaded)
                    tab.pdf.reset();
            }
            tab.pagePos = SidePosition(tab);
            QString title = TabTitle(record);
            if (tab.isBack)
                title += tr(" - Back");
            // The list and the tab widget must grow in the same order, because CurrentTab uses the
            // widget's index to look up the list.
            tabs.append(tab);
            form->labelTabWidget->addTab(view, title);
        }
    }
    if (!unreadable.isEmpty())
        ShowStatus(tr("Unable to read the PDF of %1").arg(unreadable.join(QLatin1String("; "))));

    if (!tabs.isEmpty()) {
        // The signal is connected further down, so choosing the first tab does not run
        // labelIndexChanged; showEvent calls it once the window has its size.
        form->labelTabWidget->setCurrentIndex(0);
        ConnectCurrentView();
        // Unique connections let this method run again without a slot being called twice for one
        // signal. That matters for currentRowChanged, which ClearTabs leaves connected.
        connect(form->labelTabWidget, &QTabWidget::currentChanged, this, &PDFEditor::labelIndexChanged,
                Qt::UniqueConnection);
        connect(form->layersListWidget, &QListWidget::itemChanged, this, &PDFEditor::LayerItemChanged,
                Qt::UniqueConnection);
        connect(form->layersListWidget, &QListWidget::currentRowChanged, this, &PDFEditor::LayerRowChanged,
                Qt::UniqueConnection);
    }
    form->selectButton->setChecked(true);
    if (HasSceneAndView())
        SetTool(PDFEditorScene::MovePage, selectCursor);
}

void PDFEditor::ClearTabs()
{
    // Removing tabs changes the current index and emptying the list changes its items.
    // Disconnecting first keeps those slots from running on a half-emptied editor.
    disconnect(form->labelTabWidget, &QTabWidget::currentChanged, this, &PDFEditor::labelIndexChanged);
    disconnect(form->layersListWidget, &QListWidget::itemChanged, this, &PDFEditor::LayerItemChanged);
    for (LabelTab& tab : tabs) {
        tab.page.reset();
        tab.pdf.reset();
    }
    tabs.clear();
    // Goes from the last tab to the first, since removing one shifts the indexes of those behind
    // it.
    for (int i = form->labelTabWidget->count() - 1; i >= 0; --i) {
        QWidget* page = form->labelTabWidget->widget(i);
        form->labelTabWidget->removeTab(i);
        if (auto* view = qobject_cast<QGraphicsView*>(page)) {
            // removeTab leaves the page widget alive and a view does not own its scene, so both
            // are deleted by hand, the scene while its view still exists.
            delete view->scene();
            delete view;
        }
    }
    // These pointed at a scene and a view that have just been deleted.
    currentScene = nullptr;
    currentView = nullptr;
    form->layersListWidget->clear();
    repaint();
}

void PDFEditor::labelIndexChanged(int index)
{
    Q_UNUSED(index);
    if (suppressUpdates)
        return;
    ConnectCurrentView();
    if (!HasSceneAndView())
        return;
    FitToView();
    LabelTab* tab = CurrentTab();
    if (!tab)
        return;
    // The switches show the tab's own settings; that is no change of them.
    suppressUpdates = true;
    form->overprintButton->setChecked(tab->record.pdf.overprintIsActive);
    form->mirrorButton->setChecked(tab->record.pdf.mirrorOutput);
    ShowSidePosition(SidePosition(*tab));
    suppressUpdates = false;
    // A side drawn before needs its page put back in place and refreshed. One with a PDF not drawn
    // yet is prepared now, so the cost of a page falls on the first visit to its tab rather than
    // on opening the window.
    if (tab->rendered) {
        currentScene->Page().setPos(SidePosition(*tab));
        RequestVisibleAreaUpdate(false);
    } else if (!SideBytes(*tab).empty() && tab->page) {
        PrepareTabPage(*tab, currentScene, currentView);
    }
}

void PDFEditor::ShowSidePosition(const QPointF& pos)
{
    form->xPosSpinBox->SetMetricValue(pos.x());
    form->yPosSpinBox->SetMetricValue(pos.y());
}

// Rebuilds the rows from the current tab's PDF. A row number counts named layers, whereas
// SetLayerState wants the position in the full list, so rowLayers translates: for layers A,
// unknown, B it holds 0 and 2, and row 1 switches layer 2.
void PDFEditor::FillLayerList()
{
    form->layersListWidget->clear();
    LabelTab* tab = CurrentTab();
    if (!tab || !tab->pdf)
        return;
    EditorPdfRecord& settings = tab->record.pdf;
    const QVector<int> rowLayers = ApplyStoredLayerStates(*tab);
    // Read after the stored states have been applied, so that isOn, and with it the check marks,
    // shows those states.
    const QVector<PdfDocument::Layer> layers = tab->pdf->GetLayers();
    // The cut layer is a row number, with -1 for none. With three rows a stored 3 or more, or
    // anything below -1, falls back to none.
    if (settings.cutLayerIndex < -1 || settings.cutLayerIndex >= rowLayers.size())
        settings.cutLayerIndex = -1;
    for (int row = 0; row < rowLayers.size(); ++row) {
        const int index = rowLayers[row];
        auto* item = new QListWidgetItem(layers[index].name);
        item->setData(kLayerIndexRole, index);
        // The cut layer is kept out of the picture: its row cannot be ticked and its layer is
        // switched off.
        if (row == settings.cutLayerIndex) {
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            item->setBackground(kCutLayerColour);
            // The item is not in the list yet, so setting its check state sends no itemChanged.
            // The layer has to be switched off directly.
            tab->pdf->SetLayerState(index, false);
        } else {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(layers[index].isOn ? Qt::Checked : Qt::Unchecked);
        }
        form->layersListWidget->addItem(item);
    }
}

// Returns the full-list position of each layer that gets a row. FillLayerList and
// ApplyStoredLayerStates both depend on this one order, and so does the meaning of a stored cut
// layer row.
QVector<int> PDFEditor::NamedLayerIndices(const QVector<PdfDocument::Layer>& layers)
{
    QVector<int> indices;
    for (int i = 0; i < layers.size(); ++i) {
        if (layers[i].name != QLatin1String("unknown"))
            indices.append(i);
    }
    return indices;
}

QVector<int> PDFEditor::ApplyStoredLayerStates(LabelTab& tab)
{
    if (!tab.pdf)
        return {};
    const QVector<int> rowLayers = NamedLayerIndices(tab.pdf->GetLayers());
    // Stored entry j belongs to row j: the stored list has no "unknown" entries either.
    const EditorPdfRecord& settings = tab.record.pdf;
    // Without stored data the states set in the PDF itself stand.
    if (settings.hasPdfMetaData) {
        QVector<QPair<int, bool>> states;
        // Stops at the shorter of the two lists: five stored states for three rows apply the first
        // three, and two stored states leave the third row as the file has it.
        for (size_t j = 0; j < settings.pdfLayers.size() && int(j) < rowLayers.size(); ++j)
            states.append({rowLayers[int(j)], settings.pdfLayers[j].isOn});
        tab.pdf->SetLayerStates(states);
    }
    return rowLayers;
}

void PDFEditor::LayerItemChanged(QListWidgetItem* item)
{
    LabelTab* tab = CurrentTab();
    if (!tab || !tab->pdf || !item)
        return;
    // An item without a layer position fails the conversion. Without this check it would read as 0
    // and switch the first layer.
    bool ok = false;
    const int index = item->data(kLayerIndexRole).toInt(&ok);
    if (!ok)
        return;
    // The layer is switched even while updates are suppressed; just the redraw is held back.
    // SetCutLayer relies on this to change two layers and then redraw once.
    tab->pdf->SetLayerState(index, item->checkState() == Qt::Checked);
    if (!suppressUpdates)
        RequestVisibleAreaUpdate(true);
}

// Clearing the list reports row -1, which disables the cut layer button.
void PDFEditor::LayerRowChanged(int row)
{
    form->cutLayerButton->setEnabled(false);
    if (row == -1)
        return;
    form->cutLayerButton->setEnabled(true);
    const LabelTab* tab = CurrentTab();
    // setChecked does not emit clicked, so showing the state here does not set or release a cut
    // layer.
    form->cutLayerButton->setChecked(tab && tab->record.pdf.cutLayerIndex == row);
}

void PDFEditor::on_cutLayerButton_clicked()
{
    if (suppressUpdates)
        return;
    SetCutLayer(form->layersListWidget->currentRow());
    saved = false;
}

// Works as a toggle. With row 2 as the cut layer, choosing row 0 releases row 2 and marks row 0;
// choosing row 0 again leaves none. A row outside the list changes nothing but still causes a
// redraw.
void PDFEditor::SetCutLayer(int row)
{
    suppressUpdates = true;
    LabelTab* tab = CurrentTab();
    QListWidget* list = form->layersListWidget;
    if (tab && row >= 0 && row < list->count()) {
        // A reference into the record, so assigning to it below stores the choice.
        qint32& cut = tab->record.pdf.cutLayerIndex;
        auto release = [&](QListWidgetItem* item) {
            item->setBackground(kNoLayerColour);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // A released layer comes back switched on, whatever its state was before it became the
            // cut layer.
            item->setCheckState(Qt::Checked);
        };
        if (row == cut) {
            release(list->item(row));
            cut = -1;
            form->cutLayerButton->setChecked(false);
        } else {
            if (cut >= 0 && cut < list->count())
                release(list->item(cut));
            QListWidgetItem* item = list->item(row);
            item->setBackground(kCutLayerColour);
            item->setCheckState(Qt::Unchecked);
            cut = row;
            form->cutLayerButton->setChecked(true);
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        }
    }
    suppressUpdates = false;
    RequestVisibleAreaUpdate(true);
}

void PDFEditor::on_openButton_clicked()
{
    // Without a label side there is nothing to load into.
    if (!CurrentTab())
        return;
    const QString path = Prompt::OpenFileName(this, tr("Open PDF File"),
                                              EditorSetting(kLastFolderKey, QString()).toString(),
                                              tr("PDF Files (*.pdf *.ai)"));
    if (path.isEmpty())
        return;
    // Stored before loading, so the next file dialog starts in this folder even if the file is
    // refused.
    StoreEditorSetting(kLastFolderKey, QFileInfo(path).absolutePath());
    LoadPdfFile(path);
}

// Reads the file, cuts it down to one page if it has more, and then puts it on the current side.
// Bytes, document and page are local until all of that has worked, so a failure or a cancelled
// choice of page leaves the side's artwork as it was.
void PDFEditor::LoadPdfFile(const QString& path)
{
    LabelTab* tab = CurrentTab();
    if (!tab)
        return;
    tab->fileName = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowLoadError(path, QString());
        return;
    }
    // The PDF layer takes at most an int's worth of bytes; a bigger file is refused before it is read.
    if (file.size() > std::numeric_limits<int>::max()) {
        ShowLoadError(path, tr("The file is larger than 2 GB."));
        return;
    }
    std::vector<char> bytes = SideBytes(*tab);
    if (file.size() > 0) {
        const QByteArray content = file.readAll();
        bytes.assign(content.constBegin(), content.constEnd());
    }
    file.close();
    // The tab changes only once the new bytes have opened as a PDF.
    QSharedPointer<PdfDocument> pdf;
    QSharedPointer<PdfPage> page;
    try {
        pdf = PdfDocument::OpenFromMemory(bytes.data(), int(bytes.size()));
        const int pageCount = pdf->PageCount();
        if (pageCount > 1) {
            // A side shows one page: the one the user picks goes on it as a PDF of its own, so
            // that the label keeps what it shows.
            const QVector<int> pages = ChoosePdfPages(
                tr("\"%1\" has %2 pages. Tick the page to put on this side: the first page ticked is placed.")
                    .arg(QFileInfo(path).fileName())
                    .arg(pageCount),
                pageCount, this);
            // An empty choice means the user backed out, so the method ends without an error
            // message.
            if (pages.isEmpty())
                return;
            const QByteArray single = pdf->PageOnly(pages.first());
            bytes.assign(single.constBegin(), single.constEnd());
            // Opened again from the shortened bytes, so that the document, its page and the bytes
            // stored in the tab all describe the same one-page PDF.
            pdf = PdfDocument::OpenFromMemory(bytes.data(), int(bytes.size()));
        }
        page = PdfPage::Get(pdf, tab->pageNumber);
    } catch (const Exception& e) {
        ShowLoadError(path, e.Message());
        return;
    }
    // A missing page can also come without an exception, in which case there is no reason to show.
    if (!page) {
        ShowLoadError(path, QString());
        return;
    }
    SideBytes(*tab) = std::move(bytes);
    tab->pdf = pdf;
    tab->page = page;
    tab->loaded = true;
    // Marks the side as not drawn, so a picture of the previous PDF is not taken for this one.
    tab->rendered = false;
    ResetPdfSettings(*tab);
    // The order matters: NewPagePosition measures the page just put in the tab, and
    // ResetPdfSettings zeroes the positions, so it has to run before the new one is stored.
    tab->pagePos = NewPagePosition(*tab);
    SetSidePosition(*tab, tab->pagePos);
    // Showing the position changes the spin boxes, which is not an edit by the user.
    suppressUpdates = true;
    ShowSidePosition(tab->pagePos);
    suppressUpdates = false;
    PrepareTabPage(*tab, currentScene, currentView);
    saved = false;
}

// Returns the offset to give the page, not the place of its centre, which is why the page's own
// centre is subtracted. The target is the first of these that exists: the selected faces, the
// label's front, the middle of the sheet. Without a page, a scene or a readable page size the
// result is (0, 0).
QPointF PDFEditor::NewPagePosition(const LabelTab& tab) const
{
    if (!tab.page || !currentScene)
        return QPointF(0, 0);
    QRectF page;
    try {
        page = PdfPageMillimetres(*tab.page);
    } catch (const Exception&) {
        return QPointF(0, 0);
    }
    // Artwork made for the faces the user chose carries bleed past their edges: it is centred on
    // them even where it overhangs the sheet, as moving it would shift the design on the faces.
    const QRectF faces = SelectedFaceArea(tab);
    // An area with no faces in it has no width or height and is not valid, so the method goes on
    // to the front point.
    if (faces.isValid())
        return faces.center() - page.center();
    const QRectF sheet = currentScene->OutlineRect();
    const std::optional<QPointF> front = FrontPoint(tab);
    const QPointF target = front ? *front : sheet.center();
    // A wrap label's front may lie near an edge of its sheet: a page that fits goes as near to it
    // as the sheet allows, since what runs past the edge shows nowhere; one wider than the sheet
    // covers it evenly.
    const auto along = [](double wanted, double pageFrom, double pageTo, double sheetFrom, double sheetTo) {
        // A page 120 wide on a sheet 100 wide gets 50 - 60 = -10 and overhangs by 10 at each side.
        // This branch also keeps the clamp below in order, as its lower limit would exceed the
        // upper one for such a page.
        if (pageTo - pageFrom > sheetTo - sheetFrom)
            return (sheetFrom + sheetTo) / 2.0 - (pageFrom + pageTo) / 2.0;
        // With a page from 0 to 60, a sheet from 0 to 100 and the front at 90, the wanted offset
        // is 90 - 30 = 60. The limits are 0 and 40, so the page gets 40 and ends at the sheet's
        // edge.
        return std::clamp(wanted, sheetFrom - pageFrom, sheetTo - pageTo);
    };
    const QPointF wanted = target - page.center();
    return QPointF(along(wanted.x(), page.left(), page.right(), sheet.left(), sheet.right()),
                   along(wanted.y(), page.top(), page.bottom(), sheet.top(), sheet.bottom()));
}

// No value means that the caller should use the middle of the sheet: there is no document, the
// label is no longer in it, or the label has carton guides.
std::optional<QPointF> PDFEditor::FrontPoint(const LabelTab& tab) const
{
    if (!document)
        return std::nullopt;
    int labelIndex = -1;
    int modelIndex = -1;
    document->LabelIndexById(uint(tab.record.labelId), &labelIndex, &modelIndex);
    if (labelIndex < 0 || modelIndex < 0 || modelIndex >= document->models.size())
        return std::nullopt;
    const Model& model = document->models[modelIndex];
    // A carton's artwork is drawn for its die-line, which the sheet shows.
    if (!model.labels[labelIndex].cartonGuides.isEmpty())
        return std::nullopt;
    return LabelFrontPoint(model, labelIndex, tab.isBack);
}

// Gives the rectangle around the selected faces that carry this label, in the label's own
// coordinates with y running down from the top. It stays empty when nothing suitable is selected.
QRectF PDFEditor::SelectedFaceArea(const LabelTab& tab) const
{
    QRectF area;
    if (!document)
        return area;
    int labelIndex = -1;
    int modelIndex = -1;
    document->LabelIndexById(uint(tab.record.labelId), &labelIndex, &modelIndex);
    if (labelIndex < 0 || modelIndex < 0)
        return area;
    const Model& model = document->models[modelIndex];
    const float width = model.labels[labelIndex].width;
    const float height = model.labels[labelIndex].height;
    for (uint id : document->Selection()) {
        int kind = Document::NoObject;
        int owner = -1;
        int index = -1;
        document->FindObject(id, &kind, &owner, &index);
        // The selection may hold other kinds of object and nodes of other models, whose indexes
        // would mean nothing in this model's node list.
        if (kind != Document::NodeObject || owner != modelIndex)
            continue;
        const Node& node = model.nodes[index];
        // A face carries the label's artwork through its texture coordinates, which span the
        // label with its top at v = 1.
        if (node.baseArtworkIndex != labelIndex || node.meshes.isEmpty() || int(node.meshes[0]) >= model.meshes.size())
            continue;
        const Mesh& mesh = model.meshes[int(node.meshes[0])];
        if (mesh.textureCoords.isEmpty())
            continue;
        for (const QVector3D& uv : mesh.textureCoords[0]) {
            // The back is seen mirrored, so x runs the other way: on a label 100 wide, u = 0.25
            // lies at 25 on the front and at 75 on the back.
            const qreal x = tab.isBack ? (1.0 - qreal(uv.x())) * width : qreal(uv.x()) * width;
            // Uniting rectangles skips one with neither width nor height, so each point gets a
            // tiny size to be counted. Since v = 1 is the top, it gives y = 0.
            area |= QRectF(x, (1.0 - qreal(uv.y())) * height, 1e-6, 1e-6);
        }
    }
    return area;
}

void PDFEditor::ShowLoadError(const QString& path, const QString& reason)
{
    MessageRequest request;
    request.parent = this;
    request.icon = PromptIcon::Critical;
    request.title = tr("PDF Load Error");
    request.text = tr("Unable to open the file: %1").arg(path);
    request.informativeText = reason;
    Prompt::Show(request);
}

void PDFEditor::on_deleteArtworkButton_clicked()
{
    if (!HasSceneAndView())
        return;
    if (Prompt::Critical(this, tr("Delete Artwork"),
                         tr("Are you sure you want to delete the current labels artwork, this action cannot be "
                            "undone?"),
                         PromptButton::Yes | PromptButton::No, PromptButton::No) != PromptButton::Yes)
        return;
    // The scene lets go of the page before the tab's handles to it are reset.
    currentScene->RemovePage();
    if (LabelTab* tab = CurrentTab()) {
        SideBytes(*tab).clear();
        tab->page.reset();
        tab->pdf.reset();
        tab->fileName.clear();
        tab->artBox = tab->cropBox = tab->renderRect = tab->pageRect = QRectF();
        tab->pagePos = QPointF();
        tab->rendered = false;
        tab->loaded = false;
        ResetPdfSettings(*tab);
        // The removal goes to the document at once, while a loaded PDF waits in the tab until the
        // artwork is sent.
        if (document) {
            const uint labelId = uint(tab->record.labelId);
            const bool front = !tab->isBack;
            // The function captures the label's ID and side by value, so the command does not
            // depend on this tab, which may be gone when it runs.
            auto* command = new UpdateLabelArtwork(
                document, {labelId}, [labelId, front](Document& target) { target.ClearLabelArtworkFile(labelId, front); },
                tr("Remove Artwork"));
            DocCmd::PushOrRun(command);
        }
        // Covers the spin boxes and the layer list, whose changes here merely follow the deletion.
        suppressUpdates = true;
        ShowSidePosition(QPointF(0, 0));
        form->layersListWidget->clear();
        suppressUpdates = false;
        saved = false;
    }
}

// The question appears only when something has changed. Answering No closes the window and drops
// the edits still held in the tabs.
void PDFEditor::on_closeButton_clicked()
{
    if (!saved &&
        Prompt::Warning(this, tr("Unsaved Data Warning"),
                        tr("One or more of the artwork you are editing has been changed.\n\nDo you want to save the "
                           "changes before exiting."),
                        PromptButton::Yes | PromptButton::No) == PromptButton::Yes)
        SendArtworkToDocument();
    accept();
}

// QDialog brings both Escape and the title bar's close button here. The close path ends in accept,
// not in reject, so this does not call itself.
void PDFEditor::reject()
{
    // A window closed any other way would stay behind hidden, with tabs that no longer match the
    // labels: it closes as Close does.
    on_closeButton_clicked();
}

void PDFEditor::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    QSplitter* splitter = form->splitter;
    const QList<int> sizes = splitter->sizes();
    if (sizes.size() == 2) {
        const int total = sizes[0] + sizes[1];
        int left = EditorSetting(kSplitterLeftKey, total - kLayerPaneWidth).toInt();
        int right = EditorSetting(kSplitterRightKey, kLayerPaneWidth).toInt();
        // A missing or zero size is replaced by the default and written back. With 1000 pixels to
        // share that is 849 for the view and 151 for the layers.
        if (left == 0 || left == total - kLayerPaneWidth) {
            left = total - kLayerPaneWidth;
            StoreEditorSetting(kSplitterLeftKey, left);
        }
        if (right == 0 || right == kLayerPaneWidth) {
            right = kLayerPaneWidth;
            StoreEditorSetting(kSplitterRightKey, right);
        }
        // Stored sizes may come from a window of another width; QSplitter then shares out the
        // difference in proportion.
        splitter->setSizes({left, right});
    }
    // Run by hand because the first tab was chosen before the signal was connected: this fits the
    // view and prepares the first page.
    labelIndexChanged(form->labelTabWidget->currentIndex());
}

void PDFEditor::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // Stored on each resize, not on closing, so the constructor finds the latest size however the
    // window went away.
    StoreEditorSetting(kEditorWidthKey, width());
    StoreEditorSetting(kEditorHeightKey, height());
    RequestVisibleAreaUpdate(true);
}

void PDFEditor::localSplitterMoved(int pos, int index)
{
    Q_UNUSED(pos);
    Q_UNUSED(index);
    // Sizes from before the window is shown are not the user's choice and would overwrite the
    // stored ones that showEvent is about to read.
    if (!isVisible())
        return;
    const QList<int> sizes = form->splitter->sizes();
    if (sizes.size() >= 2) {
        StoreEditorSetting(kSplitterLeftKey, sizes[0]);
        StoreEditorSetting(kSplitterRightKey, sizes[1]);
    }
    if (HasSceneAndView())
        FitToView();
}

} // namespace ka
