#include "docks/ModelLibraryDockWidget.h"

#include "common/AppGlobals.h"
#include "common/AppSettings.h"
#include "common/LibraryDrag.h"
#include "common/SharedDataFolder.h"
#include "dialogs/ModelUnits.h"
#include "dialogs/ProgressTask.h"
#include "dialogs/SaveAs.h"
#include "docks/FlexiEdit.h"
#include "dialogs/prompt/Prompt.h"
#include "formats/FileUtilities.h"
#include "formats/LibraryFolders.h"
#include "gl/OffscreenRenderer.h"
#include "document/commands/AddModel.h"
#include "model/Model.h"
#include "model/ModelFile.h"
#include "model/Progress.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"
#include "ui_modelLibDW.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPainter>
#include <QPainterPath>
#include <QUndoStack>

namespace ka {

namespace {

const char* const kUpdating = QT_TRANSLATE_NOOP("ka::ModelLibraryDockWidget", "Updating Model Library. Please Wait...");

} // namespace

ModelLibraryDockWidget::ModelLibraryDockWidget(const QSharedPointer<Document>& document, const QString&,
                                               QWidget* parent, Qt::WindowFlags flags)
    : QDockWidget(parent, flags), m_ui(std::make_unique<Ui_modelLibDWClass>())
{
    m_ui->setupUi(this);
    ReadSettings();
    m_ui->modelListWidget->SetPayloadSource([this](QListWidgetItem* item) {
        LibraryListWidget::Payload payload;
        const QString path = ModelPath(item);
        if (path.isEmpty())
            return payload;
        payload.text = QStringLiteral("Model000::") + path;
        payload.pixmap = LibraryDrag::IconPixmap(EntryMetaData(item).icon, 64, 71);
        return payload;
    });
    SetDocument(document);
    m_iconSizeGroup.setExclusive(true);
    m_iconSizeGroup.addButton(m_ui->largeIconButton);
    m_iconSizeGroup.addButton(m_ui->smallIconButton);
    m_ui->addModelButton->setEnabled(true);
    m_ui->addSelectedModelButton->setEnabled(false);
    m_ui->addTemplateButton->hide();
    connect(m_ui->largeIconButton, &QAbstractButton::toggled, this, &ModelLibraryDockWidget::iconSizeChanged);
    connect(m_ui->smallIconButton, &QAbstractButton::toggled, this, &ModelLibraryDockWidget::iconSizeChanged);
    connect(this, &QDockWidget::dockLocationChanged, this, &ModelLibraryDockWidget::dockingChanged);
    iconSizeChanged(true);
    RefreshList(true, true);
    if (m_altActive) {
        m_watcher = std::make_unique<QFileSystemWatcher>();
        const QStringList folders = WatchedFolders();
        if (!folders.isEmpty())
            m_watcher->addPaths(folders);
        connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this, &ModelLibraryDockWidget::dirDataChanged);
    }
}

void ModelLibraryDockWidget::SetDocument(const QSharedPointer<Document>& document)
{
    // The document of the window: a new or opened project replaces it, and what the dock does
    // (applying, drops, library updates) goes to the project the user sees.
    if (m_document)
        disconnect(m_document.data(), nullptr, this, nullptr);
    m_document = document;
    if (m_document) {
        connect(m_document.data(), &Document::selectionChanged, this, &ModelLibraryDockWidget::externalSelectionChanged);
        connect(m_document.data(), &Document::modelDrop, this, &ModelLibraryDockWidget::userModelDrop);
        connect(m_document.data(), &Document::updateModelLibrary, this, &ModelLibraryDockWidget::userUpdateModelLibrary);
        connect(m_document.data(), &Document::newEnvironmentAdded, this, &ModelLibraryDockWidget::environmentAdded);
    }
}

ModelLibraryDockWidget::~ModelLibraryDockWidget()
{
    AppSettings settings;
    settings.setValue(QStringLiteral("ModelLibrary/lastCategory"), m_ui->catCombo->currentText());
}

void ModelLibraryDockWidget::ReadSettings()
{
    AppSettings settings;
    m_altActive = settings.value(QStringLiteral("Preferences/AltModelPath/active"), false).toBool();
    m_altFolder = settings.value(QStringLiteral("Preferences/AltModelPath/location"), QString()).toString();
}

QStringList ModelLibraryDockWidget::WatchedFolders() const
{
    return m_altActive ? LibraryFolders::FirstLevelFolders(m_altFolder) : QStringList();
}

void ModelLibraryDockWidget::RefreshList(bool rebuildCategories, bool rescan)
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    if (rescan) {
        m_modelsFolder = SharedDataFolder() + QStringLiteral("/Models");
        if (!QFileInfo::exists(m_modelsFolder))
            QDir().mkpath(m_modelsFolder);
        m_entries.clear();
        m_skipped.clear();
        ScanFolder(m_modelsFolder, rebuildCategories);
        if (m_altActive && !m_altFolder.isEmpty())
            ScanFolder(m_altFolder, rebuildCategories);
    }
    QString remembered = m_ui->catCombo->currentText();
    {
        QSignalBlocker blocker(m_ui->catCombo);
        if (rebuildCategories) {
            m_ui->catCombo->clear();
            m_categories.sort(Qt::CaseSensitive);
            m_ui->catCombo->addItem(tr("All Categories"));
            for (const QString& category : qAsConst(m_categories))
                m_ui->catCombo->addItem(category);
        }
        if (m_firstRefresh) {
            const QString last = AppSettings().value(QStringLiteral("ModelLibrary/lastCategory")).toString();
            const int index = m_ui->catCombo->findText(last, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (index >= 0) {
                m_ui->catCombo->setCurrentIndex(index);
                remembered = last;
            }
        }
        const int found = m_ui->catCombo->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
        m_ui->catCombo->setCurrentIndex(found >= 0 ? found : 0);
    }
    QListWidget* list = m_ui->modelListWidget;
    list->clear();
    const QString search = m_ui->searchLineEdit->text().toLower();
    const int index = m_ui->catCombo->currentIndex();
    const QString category = m_ui->catCombo->currentText();
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        const ModelMetaData& meta = it->meta;
        const bool include = search.isEmpty() ? (index <= 0 || category == meta.category)
                                              : meta.name.toLower().contains(search);
        if (!include)
            continue;
        auto* item = new QListWidgetItem(meta.icon, meta.name);
        item->setData(Qt::UserRole, it.key());
        list->addItem(item);
    }
    UpdateSelectionState();
    m_refreshing = false;
    m_firstRefresh = false;
    if (rescan) {
        const QString skipped = LibraryFolders::NewlySkipped(m_skipped, m_reported);
        if (!skipped.isEmpty())
            Status(tr("Model library: could not read %1").arg(skipped));
    }
}

void ModelLibraryDockWidget::ScanFolder(const QString& path, bool addCategories)
{
    LibraryFolders::Scan(
        path, QStringLiteral("mdl"), m_categories, m_skipped,
        [&](const QString& file) {
            ModelMetaData meta;
            LoadMetaData(file, meta);
            meta.category = LibraryFolders::Category(file);
            meta.filename = file;
            m_entries.insert(meta.name + QLatin1Char('@') + meta.category, {meta, file});
        },
        addCategories);
}

void ModelLibraryDockWidget::Status(const QString& text)
{
    if (m_document)
        Q_EMIT m_document->updateStatus(text, 0);
}

void ModelLibraryDockWidget::UpdateSelectionState()
{
    m_ui->removeModelButton->setEnabled(false);
    m_ui->addSelectedModelButton->setEnabled(false);
    if (!m_ui->modelListWidget->selectedItems().isEmpty())
        m_ui->removeModelButton->setEnabled(true);
}

QString ModelLibraryDockWidget::EntryKey(QListWidgetItem* item) const
{
    if (!item)
        return {};
    const QString key = item->data(Qt::UserRole).toString();
    return m_entries.contains(key) ? key : QString();
}

ModelMetaData ModelLibraryDockWidget::EntryMetaData(QListWidgetItem* item) const
{
    const QString key = EntryKey(item);
    return key.isEmpty() ? ModelMetaData() : m_entries.value(key).meta;
}

QString ModelLibraryDockWidget::ModelPath(QListWidgetItem* item) const
{
    const QString key = EntryKey(item);
    if (key.isEmpty())
        return {};
    const QString path = m_entries.value(key).path;
    return QFileInfo(path).isFile() ? path : QString();
}

void ModelLibraryDockWidget::iconSizeChanged(bool)
{
    QListWidget* list = m_ui->modelListWidget;
    if (m_ui->largeIconButton->isChecked()) {
        list->setIconSize(QSize(128, 128));
        list->setViewMode(QListView::IconMode);
    } else {
        list->setIconSize(QSize(48, 48));
        list->setViewMode(QListView::ListMode);
    }
    list->setMovement(QListView::Static);
}

void ModelLibraryDockWidget::on_catCombo_currentIndexChanged(int)
{
    RefreshList(false, false);
}

void ModelLibraryDockWidget::on_searchLineEdit_textEdited(const QString&)
{
    RefreshList(false, false);
}

void ModelLibraryDockWidget::on_modelListWidget_itemSelectionChanged()
{
    UpdateSelectionState();
}

void ModelLibraryDockWidget::externalSelectionChanged(const QVector<uint>& first, const QVector<uint>&)
{
    m_ui->addSelectedModelButton->setEnabled(false);
    if (m_document && first.size() == 1 && m_document->ObjectType(first.first()) == Document::ModelObject)
        m_ui->addSelectedModelButton->setEnabled(true);
}

void ModelLibraryDockWidget::on_removeModelButton_clicked()
{
    const QList<QListWidgetItem*> selected = m_ui->modelListWidget->selectedItems();
    if (selected.isEmpty())
        return;
    if (Prompt::Question(this, tr("Delete Model(s)"),
                         tr("Are you sure you want to delete the selected model(s) from the model library.\nThese "
                            "model(s) will be permanently removed from disk?"),
                         PromptButton::Yes | PromptButton::No, PromptButton::No) != PromptButton::Yes)
        return;
    for (QListWidgetItem* item : selected) {
        const QString key = EntryKey(item);
        if (key.isEmpty())
            continue;
        const QString path = m_entries.value(key).path;
        QString reason;
        if (!LibraryFolders::RemoveItemFile(path, &reason)) {
            // A model whose file stays (a folder the user may not write, say) stays listed.
            Prompt::Warning(this, tr("Model Deletion Error"),
                            tr("Failed to delete the selected model from disk: %1\n%2")
                                .arg(QDir::toNativeSeparators(path), reason));
            continue;
        }
        m_entries.remove(key);
        delete m_ui->modelListWidget->takeItem(m_ui->modelListWidget->row(item));
    }
}

void ModelLibraryDockWidget::userModelDrop(const QString& path)
{
    if (!m_document)
        return;
    if (!m_document->AnyModelHasFlags()) {
        Model model;
        try {
            LoadSingleObject(path, model);
        } catch (const Exception& e) {
            Status(tr("Model library: could not read %1").arg(e.Message()));
            return;
        }
        model.metadata.category = LibraryFolders::Category(path);
        if (QUndoStack* stack = AppGlobals::UndoStack())
            stack->push(new AddModel(m_document, model));
        return;
    }
    if (Prompt::Question(this, tr("Add Model To Shelf"),
                         tr("Models cannot not be dragged to scenes which contain a shelf.\n\nWould you like to add "
                            "this model to the shelf in your scene?"),
                         PromptButton::Yes | PromptButton::No) != PromptButton::Yes)
        return;
    m_document->SelectShelfModels();
    m_document->RequestAddModelToShelf(path);
}

void ModelLibraryDockWidget::userUpdateModelLibrary()
{
    Status(tr(kUpdating));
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

void ModelLibraryDockWidget::dirDataChanged(const QString&)
{
    if (m_saving)
        return;
    Status(tr(kUpdating));
    RefreshList(true, true);
    Status(QString());
}

void ModelLibraryDockWidget::environmentAdded(const QString&, bool fromProject)
{
    if (!fromProject)
        userUpdateModelLibrary();
}

void ModelLibraryDockWidget::dockingChanged(Qt::DockWidgetArea area)
{
    const bool side = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
    if (side) {
        setMinimumSize(100, 100);
        setMaximumSize(1024, 524287);
    } else {
        setMinimumSize(300, 230);
        setMaximumSize(524287, 500);
    }
    m_ui->iconLayout->setDirection(side ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_ui->buttonSpacer1->changeSize(side ? 10 : 1, 20, side ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                                    QSizePolicy::Minimum);
    m_ui->buttonSpacer2->changeSize(side ? 1 : 10, 20, side ? QSizePolicy::Fixed : QSizePolicy::Expanding,
                                    QSizePolicy::Minimum);
    m_ui->iconLayout->invalidate();
}

// --- Adding models ------------------------------------------------------------------------------

LoadModelResult ModelLibraryDockWidget::ImportModel(const QString& path)
{
    if (ProgressDialog* progress = AppGlobals::ProgressDriver()) {
        progress->SetTitle(tr("Add Model"));
        progress->SetLabelText(tr("Importing model"));
    }
    return ImportModelFile(path, true);
}

QImage ModelLibraryDockWidget::DecorateIcon(const QImage& image, bool flexible, bool asTemplate)
{
    QImage icon(128, 142, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!asTemplate) {
        painter.setPen(QPen(QColor(33, 62, 84), 1));
        painter.setBrush(QColor(188, 208, 223));
    }
    painter.drawRoundedRect(QRectF(1, 1, icon.width() - 2, icon.height() - 2), 20, 20);
    painter.drawImage(0, 0, image);
    if (flexible) {
        painter.setPen(QColor(33, 62, 84));
        painter.setBrush(QColor(140, 187, 223));
        painter.drawEllipse(QRectF(99, 111, 20, 20));
        painter.setPen(Qt::white);
        painter.setFont(QFont(QStringLiteral("Arial"), 10, QFont::Bold));
        painter.drawText(QRectF(100, 111, 20, 20), Qt::AlignCenter, QStringLiteral("F"));
    }
    return icon;
}

QString ModelLibraryDockWidget::TargetPath(const QString& name, const QString& category) const
{
    const QString root = LibraryFolders::WriteRoot(SharedDataFolder() + QStringLiteral("/Models"), m_altActive, m_altFolder);
    return root + QLatin1Char('/') + category + QLatin1Char('/') + name + QStringLiteral(".mdl");
}

QImage ModelLibraryDockWidget::RenderIcon(Model& model, bool flexible)
{
    QImage picture;
    if (m_document) {
        try {
            picture = OffscreenRenderer::ModelPicture(model, m_document->CurrentFrame(), 128, 142);
        } catch (const Exception& e) {
            // Without a drawing the model still goes into the library, with a bare frame.
            Status(tr("Model library: no icon drawn (%1)").arg(e.Message()));
        }
    }
    return DecorateIcon(picture, flexible, false);
}

bool ModelLibraryDockWidget::InsideLibrary(const QString& path) const
{
    QStringList roots{SharedDataFolder() + QStringLiteral("/Models"), SharedDataFolder() + QStringLiteral("/Templates")};
    if (m_altActive && !m_altFolder.isEmpty())
        roots.append(m_altFolder);
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (const QString& root : qAsConst(roots))
        if (clean.startsWith(QDir::cleanPath(QFileInfo(root).absoluteFilePath()) + QLatin1Char('/')))
            return true;
    return false;
}

QString ModelLibraryDockWidget::TemplatePath(const QString& name, const QString& category, bool variant)
{
    return SharedDataFolder() + QStringLiteral("/Templates/") + category + QLatin1Char('/') + name
           + (variant ? QStringLiteral(".var") : QStringLiteral(".tpm"));
}

QIcon ModelLibraryDockWidget::FlexibleIcon(const Model& model, bool asTemplate)
{
    const QImage picture = model.metadata.icon.pixmap(128, 142).toImage();
    return QIcon(QPixmap::fromImage(DecorateIcon(picture, true, asTemplate)));
}

void ModelLibraryDockWidget::SaveToLibrary(Model& model, const QString& name, const QString& category,
                                           const QString& target, const QString& overwriteTitle, bool selectCategory)
{
    // The save dialog refuses names that are no file names; the target must still lie below its
    // library root before anything is written.
    if (!InsideLibrary(target)) {
        Prompt::Warning(this, tr("Model Save Error"), tr("Unable to save %1 outside the model library").arg(target));
        return;
    }
    model.metadata.filename = target;
    model.metadata.name = name;
    model.metadata.category = category;
    const QString folder = QFileInfo(target).absolutePath();
    if (!QFileInfo::exists(folder))
        QDir().mkpath(folder);
    if (!overwriteTitle.isEmpty() && QFileInfo::exists(target)
        && Prompt::Warning(this, overwriteTitle, tr("A model this name already exists.\n\nWould you like to overwrite?"),
                           PromptButton::Yes | PromptButton::No, PromptButton::No)
               != PromptButton::Yes)
        return;
    m_saving = true;
    try {
        SaveModel(target, model);
    } catch (const Exception& e) {
        Prompt::Warning(this, tr("Model Save Error"), e.Message());
    }
    RefreshList(true, true);
    const int index = m_ui->catCombo->findText(category, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (selectCategory && index >= 0)
        m_ui->catCombo->setCurrentIndex(index);
    m_saving = false;
}

void ModelLibraryDockWidget::on_addModelButton_clicked()
{
    if (!m_document)
        return;
    AppSettings settings;
    const QString path =
        Prompt::OpenFileName(this, tr("Open File"), settings.value(QStringLiteral("MainWin/lastimportfolder")).toString(),
                             MakeFileDialogFilter(Document::ImportFilters()));
    if (path.isEmpty())
        return;
    settings.setValue(QStringLiteral("MainWin/lastimportfolder"), QFileInfo(path).absolutePath());

    QSharedPointer<Model> model;
    const bool fromProject = QFileInfo(path).suffix().toLower() == QLatin1String("zun");
    try {
        if (fromProject) {
            Document project(false);
            project.Load(path, false);
            if (project.models.size() == 1)
                model = QSharedPointer<Model>::create(project.models.first());
            else if (project.models.size() > 1)
                model = QSharedPointer<Model>::create(project.models, QFileInfo(path).completeBaseName(),
                                                      project.models.first().metadata.icon, nullptr);
        } else {
            // The progress window waits for the task even after Cancel: the reader does not stop
            // half way, and its model is only taken once it has finished.
            const LoadModelResult result = RunWithProgressWindow<LoadModelResult>(
                tr("Add Model"), tr("Importing model into library"), [path]() { return ImportModel(path); });
            if (!result.model)
                Prompt::Critical(this, tr("Unable to Open"),
                                 tr("Unable to open file %1.  %2").arg(path, result.error ? result.error->Message() : QString()));
            model = result.model;
        }
    } catch (const Exception& e) {
        Prompt::Critical(this, tr("Unable to Open"), tr("Unable to open file %1.  %2").arg(path, e.Message()));
        model.reset();
    }
    if (!model) {
        Prompt::Warning(this, tr("Import Model Error"), tr("Failed to open the selected model: ") + path);
        return;
    }
    // A project's models are in millimetres already; only a 3D file may leave its unit open.
    if (!fromProject && model->unitScale == 0.0f) {
        ModelUnits units(model->BoundingBox(), 0, this);
        Prompt::Exec(units);
        ModelUnits::ScaleModel(*model, units.BaseUnits());
    }
    const QString name = QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0);
    model->metadata.icon = QIcon(QPixmap::fromImage(RenderIcon(*model, false)));
    SaveAs dialog(name, tr("General"), m_categories, this);
    if (Prompt::Exec(dialog) != QDialog::Accepted)
        return;
    SaveToLibrary(*model, dialog.Name(), dialog.Category(), TargetPath(dialog.Name(), dialog.Category()),
                  tr("Import Model Error"));
}

void ModelLibraryDockWidget::on_addSelectedModelButton_clicked()
{
    if (!m_document || m_document->Selection().isEmpty())
        return;
    const uint id = m_document->Selection().first();
    if (m_document->ObjectType(id) != Document::ModelObject)
        return;
    const Model* selected = m_document->ModelById(id);
    if (!selected) {
        Prompt::Warning(this, tr("Add Model Error"), tr("Failed to add the selected model to the library"));
        return;
    }
    Model model = *selected;
    model.metadata.icon =
        QIcon(QPixmap::fromImage(RenderIcon(model, model.metadata.modelType == ModelMetaData::Flexible)));
    SaveAs dialog(model.metadata.name, tr("General"), m_categories, this);
    if (Prompt::Exec(dialog) != QDialog::Accepted)
        return;
    SaveToLibrary(model, dialog.Name(), dialog.Category(), TargetPath(dialog.Name(), dialog.Category()),
                  tr("Import Model Error"));
}

void ModelLibraryDockWidget::on_addFlexiButton_clicked()
{
    Model model;
    FlexiEdit editor(m_document, &model, this);
    if (Prompt::Exec(editor) != QDialog::Accepted)
        return;
    model.metadata.icon = FlexibleIcon(model, editor.SaveAsTemplate());
    SaveAs dialog(model.metadata.name, tr("General"), m_categories, this);
    if (Prompt::Exec(dialog) != QDialog::Accepted)
        return;
    const QString target = editor.SaveAsTemplate()
                               ? TemplatePath(dialog.Name(), dialog.Category(), editor.SaveAsVariable())
                               : TargetPath(dialog.Name(), dialog.Category());
    if (editor.AddBaseArtwork()) {
        auto node = std::find_if(model.nodes.begin(), model.nodes.end(),
                                 [](const Node& candidate) { return candidate.meshes.contains(0u); });
        if (node == model.nodes.end()) {
            Prompt::Warning(this, tr("Base Artwork Error"),
                            tr("Unable to add base artwork for this model as could not find a valid node for Mesh 0."));
        } else {
            Label label(tr("Base Artwork"), Label::BaseArtwork, editor.ArtworkWidth(), editor.ArtworkHeight());
            label.SetValidNodes({uint(node->Id())});
            node->baseArtworkIndex = model.labels.size();
            model.labels.append(label);
        }
    }
    SaveToLibrary(model, dialog.Name(), dialog.Category(), target, tr("Model Overwrite Warning"), false);
}

void ModelLibraryDockWidget::on_modelListWidget_itemDoubleClicked(QListWidgetItem* item)
{
    const QString key = EntryKey(item);
    if (m_entries.isEmpty() || key.isEmpty()) {
        Prompt::Warning(this, tr("Model Error"), tr("Unable to find the selected model in the list of models"));
        return;
    }
    const Entry entry = m_entries.value(key);
    if (entry.meta.modelType != ModelMetaData::Flexible)
        return;
    // The file the entry was listed from, so that a model of the alternative folder is edited
    // there and not in a namesake under "/Models".
    const QString path = ModelPath(item);
    if (path.isEmpty()) {
        Prompt::Warning(this, tr("Model Error"), tr("Unable to find the selected model in the list of models"));
        return;
    }
    Model model;
    try {
        LoadModel(path, model);
    } catch (const Exception& e) {
        Prompt::Warning(this, tr("Model Error"), e.Message());
        return;
    }
    FlexiEdit editor(m_document, &model, this);
    if (Prompt::Exec(editor) != QDialog::Accepted)
        return;
    model.metadata.icon = FlexibleIcon(model, editor.SaveAsTemplate());
    const QString target = editor.SaveAsTemplate()
                               ? TemplatePath(entry.meta.name, entry.meta.category, editor.SaveAsVariable())
                               : path;
    SaveToLibrary(model, entry.meta.name, entry.meta.category, target, QString(), false);
}

} // namespace ka
