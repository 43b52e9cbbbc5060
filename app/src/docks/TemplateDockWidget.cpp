#include "docks/TemplateDockWidget.h"

#include "common/FaintIcon.h"
#include "common/SharedDataFolder.h"
#include "dialogs/prompt/Prompt.h"
#include "docks/TemplateDialogTable.h"
#include "docks/TemplateListWidget.h"
#include "model/core/Exception.h"
#include "model/SingleObjectFile.h"
#include "view/TemplateFactory.h"
#include "ui_templateDW.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ka {

namespace {

// Files older releases installed whose kinds are gone.
const char* const kObsoleteTemplates[] = {"/Templates/Groups/Shelf.tpm", "/Templates/Carton/Box (Flapped).tpm",
                                          "/Templates/Carton/Box (Hinged).tpm"};

} // namespace

TemplateDockWidget::TemplateDockWidget(const QSharedPointer<Document>& document, const QString& title,
                                       QWidget* parent, Qt::WindowFlags flags)
    : QDockWidget(title, parent, flags), m_ui(std::make_unique<Ui_templateDWClass>()), m_document(document)
{
    RegisterTemplateDialogs();
    m_ui->setupUi(this);
    m_ui->templateListWidget->setAlternatingRowColors(false);
    m_iconSizeGroup.setExclusive(true);
    m_iconSizeGroup.addButton(m_ui->largeIconButton);
    m_iconSizeGroup.addButton(m_ui->smallIconButton);
    connect(m_ui->largeIconButton, &QAbstractButton::toggled, this, &TemplateDockWidget::iconSizeChanged);
    connect(m_ui->smallIconButton, &QAbstractButton::toggled, this, &TemplateDockWidget::iconSizeChanged);
    connect(this, &QDockWidget::dockLocationChanged, this, &TemplateDockWidget::dockingChanged);
    m_ui->templateListWidget->SetPayloadSource([this](QListWidgetItem* item) {
        LibraryListWidget::Payload payload;
        const QString kind = KindName(item->text());
        if (!m_templates.contains(kind))
            return payload;
        payload.text = kind;
        payload.libraryItem = false;
        payload.pixmap = QPixmap(QStringLiteral(":/resource/draghelper.png"));
        return payload;
    });
    iconSizeChanged(true);
    const QString shared = SharedDataFolder();
    for (const char* obsolete : kObsoleteTemplates) {
        const QString path = shared + QLatin1String(obsolete);
        if (QFile::exists(path))
            QFile::remove(path);
    }
    UpdateTemplates(true, true);
}

TemplateDockWidget::~TemplateDockWidget() = default;

void TemplateDockWidget::UpdateTemplates(bool updateCategories, bool rescan)
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    if (rescan) {
        m_templatesFolder = SharedDataFolder() + QStringLiteral("/Templates");
        if (!QFileInfo::exists(m_templatesFolder))
            QDir().mkpath(m_templatesFolder);
        m_templates.clear();
        ScanTemplateFolder(m_templatesFolder, updateCategories);
    }
    if (updateCategories)
        FillCategoryCombo();
    if (m_templates.isEmpty()) {
        m_refreshing = false;
        return;
    }
    QListWidget* list = m_ui->templateListWidget;
    list->clear();
    const bool all = m_ui->catCombo->currentIndex() <= 0;
    const QString category = m_ui->catCombo->currentText();
    for (auto it = m_templates.cbegin(); it != m_templates.cend(); ++it) {
        if (!all && it->category != category)
            continue;
        list->addItem(new QListWidgetItem(WithFaintDisabledState(it->icon, QSize(128, 142)), DisplayName(it.key())));
    }
    m_refreshing = false;
}

void TemplateDockWidget::ScanTemplateFolder(const QString& path, bool collectCategories)
{
    const QDir folder(path);
    const QFileInfoList entries = folder.entryInfoList({QStringLiteral("*.tpm")},
                                                       QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            if (collectCategories && !m_categories.contains(entry.fileName(), Qt::CaseSensitive))
                m_categories.append(entry.fileName());
            ScanTemplateFolder(entry.filePath(), collectCategories);
        } else if (entry.suffix() == QLatin1String("tpm")) {
            // A file that cannot be read is left out; the others are still listed.
            try {
                ModelMetaData meta;
                LoadMetaData(entry.filePath(), meta);
                m_templates.insert(meta.name, meta);
            } catch (const Exception&) {
            }
        }
    }
}

void TemplateDockWidget::FillCategoryCombo()
{
    m_ui->catCombo->clear();
    m_categories.sort(Qt::CaseSensitive);
    m_ui->catCombo->addItem(tr("All Categories"));
    for (const QString& category : qAsConst(m_categories))
        m_ui->catCombo->addItem(category);
}

QString TemplateDockWidget::DisplayName(const QString& kind)
{
    if (TemplateFactory::KindNames().contains(kind))
        return tr(kind.toLatin1().constData());
    return kind;
}

QString TemplateDockWidget::KindName(const QString& text)
{
    for (const QString& kind : TemplateFactory::KindNames()) {
        if (tr(kind.toLatin1().constData()) == text)
            return kind;
    }
    return text;
}

void TemplateDockWidget::iconSizeChanged(bool)
{
    QListWidget* list = m_ui->templateListWidget;
    if (m_ui->largeIconButton->isChecked()) {
        list->setIconSize(QSize(128, 128));
        list->setViewMode(QListView::IconMode);
    } else {
        list->setIconSize(QSize(48, 48));
        list->setViewMode(QListView::ListMode);
    }
}

void TemplateDockWidget::on_catCombo_currentIndexChanged(int)
{
    UpdateTemplates(false, false);
}

void TemplateDockWidget::on_templateListWidget_itemSelectionChanged() {}

void TemplateDockWidget::on_templateListWidget_itemDoubleClicked(QListWidgetItem*)
{
    const QList<QListWidgetItem*> selected = m_ui->templateListWidget->selectedItems();
    if (selected.isEmpty())
        return;
    const QString kind = KindName(selected.first()->text());
    if (!m_templates.contains(kind)) {
        Prompt::Warning(this, tr("Model Error"), tr("Unable to find the selected template in the list of templates"));
        return;
    }
    // The interior and fill go into a container already in the scene, which the drop onto it names;
    // the bump displacement works on the bump sources of what the drop lands on.
    if (kind == QLatin1String("Interior & Fill")) {
        Prompt::Information(this, tr("Interior & Fill"),
                            tr("Please select the model or mesh you would like to create an interior or fill for, "
                               "then drag the Interior & Fill template into the scene."));
        return;
    }
    if (kind == QLatin1String("Bump Displacement")) {
        Prompt::Information(this, tr("Bump Displacement"),
                            tr("Please select a model, mesh or label you would like to create an bump displacement "
                               "for, then drag the Bump Displacement template into the scene."));
        return;
    }
    TemplateDialogRequest request;
    request.document = m_document;
    request.parent = this;
    // The shrink templates wrap packs already in the scene: from here they take the selected ones.
    const bool sealed = kind == QLatin1String("Sealed Shrink");
    if (sealed || kind == QLatin1String("Shrink Film")) {
        if (m_document)
            request.modelIndices = TemplateFactory::SelectedModels(*m_document);
        if (request.modelIndices.isEmpty()) {
            Prompt::Warning(this, tr("No Models Selected."),
                            sealed ? tr("Please select one or more models you would like to place into the sealed "
                                        "shrink, then open the sealed shrink template again.")
                                   : tr("Please select one or more models you would like to shrink on to, then "
                                        "open the shrink template again."));
            return;
        }
    }
    TemplateFactory::Open(kind, request);
}

void TemplateDockWidget::dockingChanged(Qt::DockWidgetArea area)
{
    if (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea) {
        setMinimumSize(100, 100);
        setMaximumSize(280, 524287);
    } else {
        setMinimumSize(150, 230);
        setMaximumSize(524287, 500);
    }
}

} // namespace ka
