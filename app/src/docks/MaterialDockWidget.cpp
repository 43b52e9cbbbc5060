/*
 * Lists the material files of the shared folder, and of an optional second folder, and adds,
 * edits, deletes or applies them. A scan fills m_entries, and RefreshList turns the entries that
 * pass the filter into list items that carry their position in it; the actions go back through
 * EntryIndex to reach the file. Applying reads the material from disk again and pushes undo
 * commands for the current document. The settings have to be read before a scan or a change of the
 * watched folders, since both depend on them.
 */
#include "docks/MaterialDockWidget.h"

#include "common/AppGlobals.h"
#include "common/AppSettings.h"
#include "common/LibraryDrag.h"
#include "common/SharedDataFolder.h"
#include "dialogs/prompt/Prompt.h"
#include "docks/MaterialEditor.h"
#include "formats/LibraryFolders.h"
#include "document/commands/ChangeLabelMaterial.h"
#include "document/commands/ChangeMaterial.h"
#include "model/Material.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"
#include "ui_materialDW.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QKeyEvent>
#include <QUndoStack>

namespace ka {

namespace {

// Embeds the icon as base64 PNG data in the tool tip's HTML, so the tip needs no image file on
// disk.
QString PictureToolTip(const QIcon& icon)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    icon.pixmap(128, 128).save(&buffer, "PNG", 100);
    return QStringLiteral("<img src='data:image/png;base64, %0'>").arg(QString::fromLatin1(bytes.toBase64()));
}

} // namespace

// The string argument is not used. The order matters: the settings come before the watcher and the
// first scan, and that scan runs inside iconSizeChanged, after SetDocument, so its message about
// unreadable files has a document to go through.
MaterialDockWidget::MaterialDockWidget(const QSharedPointer<Document>& document, const QString&, QWidget* parent,
                                       Qt::WindowFlags flags)
    : QDockWidget(parent, flags), m_ui(std::make_unique<Ui_materialDWClass>())
{
    m_ui->setupUi(this);
    ReadSettings();
    // Called when the list needs a payload, so it looks the entry up as it is at that moment. An
    // item that no longer matches an entry gives an empty payload.
    m_ui->materialListWidget->SetPayloadSource([this](QListWidgetItem* item) {
        LibraryListWidget::Payload payload;
        const QString path = MaterialPath(item);
        if (path.isEmpty())
            return payload;
        payload.text = QStringLiteral("Material::") + path;
        payload.pixmap = LibraryDrag::IconPixmap(EntryMetaData(item).icon, 64, 64);
        return payload;
    });
    m_ui->statusLabel->setText(QString());
    SetDocument(document);
    m_ui->applyBackButton->hide();
    connect(m_ui->largeIconButton, &QAbstractButton::toggled, this, &MaterialDockWidget::iconSizeChanged);
    connect(m_ui->smallIconButton, &QAbstractButton::toggled, this, &MaterialDockWidget::iconSizeChanged);
    connect(this, &QDockWidget::dockLocationChanged, this, &MaterialDockWidget::dockingChanged);
    m_iconSizeGroup.setExclusive(true);
    m_iconSizeGroup.addButton(m_ui->largeIconButton);
    m_iconSizeGroup.addButton(m_ui->smallIconButton);
    iconSizeChanged(true);
    if (m_altActive) {
        m_watcher = std::make_unique<QFileSystemWatcher>();
        // An empty list is held back because QFileSystemWatcher prints a warning when it is given
        // one.
        const QStringList folders = WatchedFolders();
        if (!folders.isEmpty())
            m_watcher->addPaths(folders);
        connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this, &MaterialDockWidget::dirDataChanged);
    }
    m_ui->materialListWidget->setStyleSheet(QStringLiteral("QToolTip { background: #ffffff; color: #ffffff; }"));
}

void MaterialDockWidget::SetDocument(const QSharedPointer<Document>& document)
{
    // The document of the window: a new or opened project replaces it, and what the dock does
    // (applying, drops, library updates) goes to the project the user sees.
    if (m_document)
        disconnect(m_document.data(), nullptr, this, nullptr);
    // The document may be null: the library is still listed, while Status and Apply check for it
    // and do nothing.
    m_document = document;
    if (m_document) {
        connect(m_document.data(), &Document::materialDrop, this, &MaterialDockWidget::userMaterialDrop);
        connect(m_document.data(), &Document::updateMaterialLibrary, this, &MaterialDockWidget::userUpdateMaterialLibrary);
        connect(m_document.data(), &Document::newEnvironmentAdded, this, &MaterialDockWidget::environmentAdded);
    }
}

MaterialDockWidget::~MaterialDockWidget() = default;

void MaterialDockWidget::ReadSettings()
{
    AppSettings settings;
    m_altActive = settings.value(QStringLiteral("Preferences/AltMaterialPath/active"), false).toBool();
    m_altFolder = settings.value(QStringLiteral("Preferences/AltMaterialPath/location"), QString()).toString();
}

// Follows the settings last read, so the folders to stop watching must be collected before
// ReadSettings runs again.
QStringList MaterialDockWidget::WatchedFolders() const
{
    return m_altActive ? LibraryFolders::FirstLevelFolders(m_altFolder) : QStringList();
}

// With rescan the folders are read again; without it the known entries are only filtered anew,
// which is enough while the user types. A call that arrives during a refresh is dropped, not
// queued.
void MaterialDockWidget::RefreshList(bool rebuildCategories, bool rescan)
{
    // Watcher notifications and the combo's own signals arrive while the list is rebuilt.
    if (m_refreshing)
        return;
    m_refreshing = true;
    m_materialsFolder = SharedDataFolder() + QStringLiteral("/Materials");
    if (rescan) {
        // Both folders append to the same list, so it starts empty. Clearing it also drops the
        // tool tips kept in the entries and makes positions stored in older items stale.
        m_entries.clear();
        m_skipped.clear();
        ScanFolder(m_materialsFolder);
        if (m_altActive && !m_altFolder.isEmpty())
            ScanFolder(m_altFolder);
    }
    const QString remembered = m_ui->catCombo->currentText();
    if (rebuildCategories)
        RebuildCategories();
    QListWidget* list = m_ui->materialListWidget;
    list->clear();
    const QString search = m_ui->searchLineEdit->text().toLower();
    const int index = m_ui->catCombo->currentIndex();
    const QString category = m_ui->catCombo->currentText();
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        // A search text overrides the category: "gold" finds "Rose Gold" whatever category is
        // chosen. Without a search, index 0 stands for all categories and filters nothing.
        if (search.isEmpty()) {
            if (index > 0 && category != entry.meta.category)
                continue;
        } else if (!entry.meta.name.toLower().contains(search)) {
            continue;
        }
        auto* item = new QListWidgetItem(entry.meta.icon, entry.meta.name);
        // The position in m_entries, not the row: if entries 0, 4 and 7 pass the filter, rows 0, 1
        // and 2 carry 0, 4 and 7.
        item->setData(Qt::UserRole + 1, i);
        // Made when the entry is first listed and then kept until the next rescan, so filtering
        // again does not encode the picture again.
        if (entry.toolTip.isEmpty())
            entry.toolTip = PictureToolTip(entry.meta.icon);
        item->setToolTip(entry.toolTip);
        list->addItem(item);
    }
    // Looked up by text, since a new category can shift the positions; index 0 is taken when the
    // name is gone. m_refreshing is still set here, so the index change does not start another
    // refresh.
    const int found = m_ui->catCombo->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_ui->catCombo->setCurrentIndex(found >= 0 ? found : 0);
    UpdateSelectionState();
    m_refreshing = false;
    if (rescan)
        ReportSkipped();
}

// Adds to m_entries without clearing it. The category is set after the metadata is loaded, so the
// one derived from the file's path wins over one stored in the file.
void MaterialDockWidget::ScanFolder(const QString& path)
{
    LibraryFolders::Scan(path, QStringLiteral("mat"), m_categories, m_skipped, [&](const QString& file) {
        MaterialMetaData meta;
        LoadMetaData(file, meta);
        meta.category = LibraryFolders::Category(file);
        meta.filename = file;
        m_entries.append({meta, file, QString()});
    });
}

// m_skipped starts anew with each rescan while m_reported is kept. With nothing to report, the
// status text is left as it is.
void MaterialDockWidget::ReportSkipped()
{
    const QString skipped = LibraryFolders::NewlySkipped(m_skipped, m_reported);
    if (!skipped.isEmpty())
        Status(tr("Material library: could not read %1").arg(skipped));
}

void MaterialDockWidget::Status(const QString& text)
{
    if (m_document)
        Q_EMIT m_document->updateStatus(text, 0);
}

// The blocker keeps clearing and refilling the combo from emitting index changes. The sort is
// case-sensitive, so "Wood" comes before "metal"; "All Categories" is added ahead of the sorted
// names to hold index 0, which RefreshList treats as no filter.
void MaterialDockWidget::RebuildCategories()
{
    QSignalBlocker blocker(m_ui->catCombo);
    m_ui->catCombo->clear();
    m_categories.sort(Qt::CaseSensitive);
    m_ui->catCombo->addItem(tr("All Categories"));
    for (const QString& category : qAsConst(m_categories))
        m_ui->catCombo->addItem(category);
}

// Everything is reset first, so each case only switches on what it allows. Applying needs exactly
// one selected item, removing at least one: with two selected, only the remove button is enabled.
void MaterialDockWidget::UpdateSelectionState()
{
    m_ui->removeMatButton->setEnabled(false);
    m_ui->applyFrontButton->setEnabled(false);
    m_ui->statusLabel->setText(QString());
    const QList<QListWidgetItem*> selected = m_ui->materialListWidget->selectedItems();
    if (selected.size() == 1) {
        m_ui->applyFrontButton->setEnabled(true);
        const int index = EntryIndex(selected.first());
        if (index >= 0) {
            const MaterialMetaData& meta = m_entries[index].meta;
            m_ui->statusLabel->setText(tr("Selected Material: ") + meta.name + tr("  Category: ") + meta.category);
        }
    }
    if (!selected.isEmpty())
        m_ui->removeMatButton->setEnabled(true);
}

// Returns -1 unless the stored position is in range and the entry there still has the item's name.
// The name check catches items older than the last change of m_entries: after a removal, position
// 4 may hold another material.
int MaterialDockWidget::EntryIndex(QListWidgetItem* item) const
{
    if (!item)
        return -1;
    bool ok = false;
    const int index = item->data(Qt::UserRole + 1).toInt(&ok);
    if (!ok || index < 0 || index >= m_entries.size() || m_entries[index].meta.name != item->text())
        return -1;
    return index;
}

MaterialMetaData MaterialDockWidget::EntryMetaData(QListWidgetItem* item) const
{
    const int index = EntryIndex(item);
    return index >= 0 ? m_entries[index].meta : MaterialMetaData();
}

QString MaterialDockWidget::MaterialPath(QListWidgetItem* item) const
{
    const int index = EntryIndex(item);
    return index >= 0 ? m_entries[index].path : QString();
}

// Takes its targets from the document's SelectionBelow; without a document the list is empty and
// Apply returns before using it.
void MaterialDockWidget::ApplyToSelection()
{
    const QList<QListWidgetItem*> selected = m_ui->materialListWidget->selectedItems();
    if (selected.size() != 1)
        return;
    if (EntryIndex(selected.first()) < 0) {
        Prompt::Warning(this, tr("Material Error"), tr("unable to find the selected material in the list of materials"));
        return;
    }
    Apply(selected.first(), m_document ? m_document->SelectionBelow() : QVector<uint>(),
          QT_TR_NOOP("unable to find the selected material in the shared material list"));
}

// Shared by the apply buttons and by drops. missingText is a literal marked with QT_TR_NOOP and is
// translated only here, when shown. A stale item has an empty path, which fails the file check and
// ends in the same warning as a deleted file.
void MaterialDockWidget::Apply(QListWidgetItem* item, const QVector<uint>& ids, const char* missingText)
{
    const QString path = MaterialPath(item);
    if (!QFileInfo(path).isFile()) {
        Prompt::Warning(this, tr("Material Error"), tr(missingText));
        return;
    }
    if (!m_document)
        return;
    // Loaded before the undo macro is opened, so an unreadable file leaves the undo stack
    // untouched.
    Material material;
    try {
        LoadSingleObject(path, material);
    } catch (const Exception& e) {
        Status(tr("Material library: could not read %1").arg(e.Message()));
        return;
    }
    material.meta.category = LibraryFolders::Category(path);
    QVector<uint> objects;
    QVector<uint> labels;
    for (uint id : ids)
        (m_document->ObjectType(id) == Document::LabelObject ? labels : objects).append(id);
    // Checked before beginMacro, since a macro without commands would still leave an undo step
    // that does nothing.
    if (objects.isEmpty() && labels.isEmpty())
        return;
    QUndoStack* stack = AppGlobals::UndoStack();
    if (!stack)
        return;
    // The macro makes the whole change one undo step. Three objects and two labels give five
    // commands: one for all the objects and two for each label.
    stack->beginMacro(QCoreApplication::translate("QApplication", "Change Materials"));
    if (!objects.isEmpty())
        stack->push(new ChangeMaterial(m_document, objects, material, true));
    // A label takes one command per value of the last flag, so both are pushed to give it the
    // material completely.
    for (uint label : qAsConst(labels)) {
        stack->push(new ChangeLabelMaterial(m_document, label, material, true));
        stack->push(new ChangeLabelMaterial(m_document, label, material, false));
    }
    stack->endMacro();
}

// Reads the state of the large icon button instead of the argument, so either button's signal, or
// the constructor's direct call, gives the same result.
void MaterialDockWidget::iconSizeChanged(bool)
{
    QListWidget* list = m_ui->materialListWidget;
    if (m_ui->largeIconButton->isChecked()) {
        list->setIconSize(QSize(64, 64));
        list->setViewMode(QListView::IconMode);
    } else {
        list->setIconSize(QSize(16, 16));
        list->setViewMode(QListView::ListMode);
    }
    // Icon mode lets the user move items about by default, so static movement is set after the
    // view mode.
    list->setMovement(QListView::Static);
    RefreshList(true, true);
}

void MaterialDockWidget::on_catCombo_currentIndexChanged(int)
{
    RefreshList(false, true);
}

// Filters in memory only, so typing does not read the disk for every character.
void MaterialDockWidget::on_searchLineEdit_textEdited(const QString&)
{
    RefreshList(false, false);
}

void MaterialDockWidget::on_materialListWidget_itemSelectionChanged()
{
    UpdateSelectionState();
}

void MaterialDockWidget::on_addMatButton_clicked()
{
    // Prepared as a plain white material: the editor only paints its swatches for a new one, so
    // channels left unset would show (and be saved) as black.
    Material material(false, false);
    material.SetSource(Material::Diffuse, Material::ColourSource(QColor(255, 255, 255)));
    material.SetSource(Material::Specular, Material::ColourSource(QColor(255, 255, 255)));
    material.SetSource(Material::Shininess, Material::ColourSource(0.0f));
    // The editor works on this local material through a pointer, so the material is declared first
    // and outlives it. After an accept the folders are scanned again, with the categories, since
    // the result may belong to a new one.
    MaterialEditor editor(m_document, &material, m_materialsFolder, true, false, false, this);
    if (Prompt::Exec(editor) == QDialog::Accepted)
        RefreshList(true, true);
}

void MaterialDockWidget::on_editMatButton_clicked()
{
    const QList<QListWidgetItem*> selected = m_ui->materialListWidget->selectedItems();
    if (!selected.isEmpty())
        EditMaterial(selected.first());
}

void MaterialDockWidget::on_materialListWidget_itemDoubleClicked(QListWidgetItem* item)
{
    EditMaterial(item);
}

// An entry holds only metadata, so the full material is loaded from its file. A file that cannot
// be read gives a warning and no editor opens.
void MaterialDockWidget::EditMaterial(QListWidgetItem* item)
{
    const QString path = MaterialPath(item);
    if (path.isEmpty())
        return;
    Material material(false, false);
    try {
        LoadSingleObject(path, material);
    } catch (const Exception& error) {
        Prompt::Warning(this, tr("Material Library"), error.Message());
        return;
    }
    material.meta.category = LibraryFolders::Category(path);
    MaterialEditor editor(m_document, &material, m_materialsFolder, false, false, false, this);
    if (Prompt::Exec(editor) == QDialog::Accepted)
        RefreshList(true, true);
}

void MaterialDockWidget::on_removeMatButton_clicked()
{
    const QList<QListWidgetItem*> selected = m_ui->materialListWidget->selectedItems();
    if (selected.isEmpty())
        return;
    // No is the default button, so pressing Enter by habit deletes nothing.
    if (Prompt::Question(this, tr("Delete Material(s)"), tr("Are you sure you want to delete the selected materials?"),
                         PromptButton::Yes | PromptButton::No, PromptButton::No) != PromptButton::Yes)
        return;
    const int index = EntryIndex(selected.first());
    if (index < 0)
        return;
    const QString path = m_entries[index].path;
    QString reason;
    // The entry is dropped only once its file is gone; on failure the list stays as it was and the
    // user sees the path and the reason.
    if (!LibraryFolders::RemoveItemFile(path, &reason)) {
        Prompt::Warning(this, tr("Material Deletion Error"),
                        tr("Failed to delete material: %1\n%2").arg(QDir::toNativeSeparators(path), reason));
        return;
    }
    m_entries.removeAt(index);
    RefreshList(false, true);
}

void MaterialDockWidget::on_applyFrontButton_clicked()
{
    ApplyToSelection();
}

// Has the same effect as the front button; the constructor hides this one.
void MaterialDockWidget::on_applyBackButton_clicked()
{
    ApplyToSelection();
}

// The drop supplies only the target ids, from its second argument. The material is the first one
// selected in the list, not one read from the dropped text.
void MaterialDockWidget::userMaterialDrop(const QVector<uint>&, const QVector<uint>& selectionHierachy, const QString&)
{
    const QList<QListWidgetItem*> selected = m_ui->materialListWidget->selectedItems();
    if (selected.isEmpty() || EntryIndex(selected.first()) < 0)
        return;
    Apply(selected.first(), selectionHierachy, QT_TR_NOOP("Unable to find the selected material in the materials on disk"));
}

// The old folders are unwatched while the old settings still apply; after ReadSettings they could
// no longer be determined. Watching resumes after the scan, with the folders of the new settings.
void MaterialDockWidget::userUpdateMaterialLibrary()
{
    Status(tr("Updating Material Library. Please Wait..."));
    if (m_watcher) {
        const QStringList old = WatchedFolders();
        if (!old.isEmpty())
            m_watcher->removePaths(old);
    }
    ReadSettings();
    RefreshList(true, true);
    if (m_altActive && m_watcher) {
        const QStringList folders = WatchedFolders();
        if (!folders.isEmpty())
            m_watcher->addPaths(folders);
    }
    Status(QString());
}

// Rescans with the settings already read and leaves the watched folders as they are, unlike
// userUpdateMaterialLibrary.
void MaterialDockWidget::dirDataChanged(const QString&)
{
    Status(tr("Updating Material Library. Please Wait..."));
    RefreshList(true, true);
    Status(QString());
}

// An environment that comes from a project does not trigger the rescan.
void MaterialDockWidget::environmentAdded(const QString&, bool fromProject)
{
    if (!fromProject)
        userUpdateMaterialLibrary();
}

// At the left or right the list is a single column that does not wrap, with a minimum size of 225
// x 100. Elsewhere the items run left to right and wrap, with a minimum of 300 x 230.
void MaterialDockWidget::dockingChanged(Qt::DockWidgetArea area)
{
    const bool side = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
    setMinimumSize(side ? QSize(225, 100) : QSize(300, 230));
    setMaximumSize(524287, 524287);
    m_ui->iconLayout->setDirection(side ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_ui->iconSpacer->changeSize(side ? 10 : 1, 20, side ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                                 QSizePolicy::Minimum);
    QListWidget* list = m_ui->materialListWidget;
    list->setFlow(side ? QListView::TopToBottom : QListView::LeftToRight);
    list->setWrapping(!side);
    list->setMovement(QListView::Static);
    // A layout does not notice changeSize on a spacer it already holds, so it has to be
    // invalidated to use the new size.
    m_ui->iconLayout->invalidate();
}

// Sees the keys that the focused child did not accept. Delete and Backspace act like the remove
// button, question included, and the event still goes on to the base class.
void MaterialDockWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
        on_removeMatButton_clicked();
    QDockWidget::keyPressEvent(event);
}

} // namespace ka
