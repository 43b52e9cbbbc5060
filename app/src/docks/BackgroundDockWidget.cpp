#include "docks/BackgroundDockWidget.h"

#include "common/AppGlobals.h"
#include "common/LibraryItemName.h"
#include "common/SharedDataFolder.h"
#include "dialogs/ColorSet.h"
#include "dialogs/SaveAsNoCat.h"
#include "dialogs/prompt/Prompt.h"
#include "document/commands/ChangeEnvironment.h"
#include "document/commands/SetBackgroundColour.h"
#include "document/commands/SetBackgroundImage.h"
#include "document/commands/SetBackgroundImageAlignment.h"
#include "document/commands/SetForegroundImage.h"
#include "document/commands/SetUseEnvironmentAsBackground.h"
#include "lighting/editors/BackgroundEditor.h"
#include "lighting/editors/DynamicBackgroundApply.h"
#include "model/SingleObjectFile.h"
#include "scene/DynamicBackground.h"

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QSettings>
#include <QUndoStack>

namespace ka {

namespace {

const QString kDynamicPrefix = QStringLiteral("Dynamic-");

// A library listing: the folder's files of the pattern whose suffix is exactly suffix, in the
// folder's own order.
QList<QFileInfo> ListLibrary(const QString& folder, const QString& suffix)
{
    QList<QFileInfo> files;
    const QFileInfoList entries = QDir(folder).entryInfoList(QStringList{QStringLiteral("*.") + suffix},
                                                             QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries)
        if (entry.suffix() == suffix)
            files << entry;
    return files;
}

QString MapsFolder()
{
    return SharedDataFolder() + QStringLiteral("/Maps");
}

} // namespace

BackgroundDockWidget::BackgroundDockWidget(const QSharedPointer<Document>& document, const QString&, QWidget* parent,
                                           Qt::WindowFlags flags)
    : QDockWidget(parent, flags)
{
    setupUi(this);
    m_none = tr("None");
    m_custom = tr("Custom");
    m_customColorSet = tr("Custom");
    m_newColorSet = tr("New Color Set");
    m_backgroundsFolder = SharedDataFolder() + QStringLiteral("/Backgrounds");
    QDir().mkpath(m_backgroundsFolder);
    FillColorSets(QString());
    SetDocument(document);
    m_updating = true;
    SetColourLabels();
    m_updating = false;
}

void BackgroundDockWidget::SetColourLabels()
{
    TopColorWidget->SetText(tr("Top"));
    BottomColorWidget->SetText(tr("Bottom"));
}

void BackgroundDockWidget::BeginMacro(const QString& text)
{
    if (QUndoStack* stack = AppGlobals::UndoStack())
        stack->beginMacro(text);
}

void BackgroundDockWidget::EndMacro()
{
    if (QUndoStack* stack = AppGlobals::UndoStack())
        stack->endMacro();
}

void BackgroundDockWidget::Push(QUndoCommand* command)
{
    if (QUndoStack* stack = AppGlobals::UndoStack())
        stack->push(command);
    else
        delete command;
}

QString BackgroundDockWidget::LibraryPath(const QString& folder, const QString& name, const QString& suffix) const
{
    // Names also come from projects and packages (the remembered environment, "Dynamic-" names),
    // not only from the listing, so each is checked before it becomes a path.
    if (!IsSafeLibraryItemName(name)) {
        Prompt::Warning(const_cast<BackgroundDockWidget*>(this), tr("Background Library"),
                        tr("The name '%1' is not a file of the library folder %2; it is ignored.").arg(name, folder));
        return QString();
    }
    return folder + QLatin1Char('/') + name + QLatin1Char('.') + suffix;
}

template <typename T>
bool BackgroundDockWidget::ReadLibraryFile(const QString& path, T& record) const
{
    try {
        LoadSingleObject(path, record);
        return true;
    } catch (const Exception& e) {
        Prompt::Warning(const_cast<BackgroundDockWidget*>(this), tr("Background Library"),
                        tr("The file %1 could not be read and is skipped:\n%2").arg(path, e.Message()));
        return false;
    }
}

void BackgroundDockWidget::SetDocument(const QSharedPointer<Document>& document)
{
    m_updating = true;
    m_document = document;
    if (!m_document) {
        m_updating = false;
        return;
    }
    Background& background = m_document->background;
    TopColorWidget->SetColor(background.topcolour);
    BottomColorWidget->SetColor(background.bottomcolour);
    SelectMatchingColorSet(background.topcolour, background.bottomcolour);

    if (m_document->useEnvironmentAsBackground) {
        // A project that shows its environment draws style 1 whatever it stored.
        if (background.backgroundStyle != 1)
            background.backgroundStyle = 1;
        environmentRadioButton->setChecked(true);
    } else if (background.backgroundStyle == 0) {
        colorRadioButton->setChecked(true);
    } else if (background.backgroundStyle != 1) {
        dynamicRadioButton->setChecked(true);
    }

    m_programmaticChange = true;
    alignmentComboBox->setCurrentIndex(background.alignment);
    fitImageCheckBox->setChecked(background.imageFitToScreen);
    lockCheckBox->setChecked(background.imageLocked);
    m_programmaticChange = false;

    connect(m_document.data(), &Document::backgroundColourChanged, this, &BackgroundDockWidget::BackgroundColourChanged,
            Qt::UniqueConnection);
    connect(m_document.data(), &Document::backgroundImageAlignmentChanged, this,
            &BackgroundDockWidget::BackgroundImageAlignmentChanged, Qt::UniqueConnection);
    UpdateControls();
    FillDynamicBackgrounds(background.defaultBackgroundName);

    if (dynamicRadioButton->isChecked()) {
        if (dynamicBackComboBox->currentIndex() >= 2) {
            ApplyDynamicBackground();
        } else if (!background.image.isNull()) {
            BeginMacro(tr("Apply Dynamic Background"));
            Push(new SetBackgroundImage(m_document, background.image));
            Push(new SetBackgroundImageAlignment(m_document, background.alignment, true, background.imageLocked));
            Push(new SetForegroundImage(m_document, background.hasForeground ? background.foreimage : QImage()));
            EndMacro();
        }
    }
    m_updating = false;
}

void BackgroundDockWidget::UpdateControls()
{
    dbEditButton->setEnabled(false);
    dbDelButton->setEnabled(false);
    delColorSetButton->setEnabled(false);
    colourGroup->setEnabled(colorRadioButton->isChecked());
    dynamicGroup->setEnabled(dynamicRadioButton->isChecked());
    const bool named = ShowsNamedDynamicBackground();
    dbEditButton->setEnabled(named);
    dbDelButton->setEnabled(named);
    delColorSetButton->setEnabled(colorSetCombo->currentText() != m_customColorSet);
}

bool BackgroundDockWidget::ShowsNamedDynamicBackground() const
{
    const QString text = dynamicBackComboBox->currentText();
    return !text.isEmpty() && text != m_none && text != m_custom;
}

QSize BackgroundDockWidget::CentralViewSize() const
{
    auto* window = qobject_cast<QMainWindow*>(parentWidget());
    if (!window || !window->centralWidget())
        return QSize(-1, -1);
    const QRect rect = window->centralWidget()->geometry();
    return QSize(rect.right() - rect.left(), rect.bottom() - rect.top());
}

// Style choices ----------------------------------------------------------------------------------

void BackgroundDockWidget::on_colorRadioButton_clicked()
{
    ClearDynamicBackground();
    Push(new SetUseEnvironmentAsBackground(m_document, false));
    UpdateControls();
}

void BackgroundDockWidget::on_dynamicRadioButton_clicked()
{
    Push(new SetUseEnvironmentAsBackground(m_document, false));
    if (ShowsNamedDynamicBackground())
        ApplyDynamicBackground();
    UpdateControls();
}

void BackgroundDockWidget::on_environmentRadioButton_clicked()
{
    ClearDynamicBackground();
    Push(new SetUseEnvironmentAsBackground(m_document, true));
    if (colorSetCombo->currentText() != m_customColorSet)
        ApplyColorSet();
    UpdateControls();
}

// Dynamic backgrounds ----------------------------------------------------------------------------

void BackgroundDockWidget::ClearDynamicBackground()
{
    if (!m_document)
        return;
    if (!m_document->background.image.isNull()) {
        Push(new SetBackgroundImage(m_document, QImage()));
        Push(new SetForegroundImage(m_document, QImage()));
    }
    if (!m_document->environmentName.startsWith(kDynamicPrefix)) {
        m_rememberedEnvironmentName = m_document->environmentName;
        return;
    }
    RestoreRememberedEnvironment();
}

void BackgroundDockWidget::RestoreRememberedEnvironment()
{
    if (m_rememberedEnvironmentName.isEmpty()) {
        const QSettings* settings = AppGlobals::Settings();
        m_rememberedEnvironmentName =
            settings ? settings->value(QStringLiteral("Lighting/DefaultMapName"), m_document->environmentName).toString()
                     : m_document->environmentName;
    }
    const QString path = LibraryPath(MapsFolder(), m_rememberedEnvironmentName, QStringLiteral("env"));
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    if (!ReadLibraryFile(path, m_rememberedEnvironment))
        return;
    Push(new ChangeEnvironment(m_document, m_rememberedEnvironmentName, m_rememberedEnvironment));
}

void BackgroundDockWidget::ApplyDynamicBackground()
{
    if (!m_document)
        return;
    const QString name = dynamicBackComboBox->currentText();
    if (!m_document->environmentName.startsWith(kDynamicPrefix))
        m_rememberedEnvironmentName = m_document->environmentName;
    const QString path = m_backgroundsFolder + QLatin1Char('/') + name + QStringLiteral(".bkg");
    if (name.isEmpty() || !QFileInfo(path).isFile())
        return;
    DynamicBackground package;
    if (!ReadLibraryFile(path, package) || !package.hasBackground)
        return;
    // The environment a package brings is named after it, and that name must stay a plain file name.
    if (package.hasEnvironment && !IsSafeLibraryItemName(kDynamicPrefix + name))
        return;

    if (QUndoStack* stack = AppGlobals::UndoStack())
        PushDynamicBackground(*stack, m_document, package, name, CentralViewSize());
}

void BackgroundDockWidget::ListDynamicBackgroundFiles()
{
    m_dynamicBackgroundFiles = ListLibrary(m_backgroundsFolder, QStringLiteral("bkg"));
}

void BackgroundDockWidget::FillDynamicBackgrounds(const QString& name)
{
    ListDynamicBackgroundFiles();
    dynamicBackComboBox->clear();
    dynamicBackComboBox->addItem(m_none);
    dynamicBackComboBox->addItem(m_custom);
    for (const QFileInfo& file : m_dynamicBackgroundFiles)
        dynamicBackComboBox->addItem(file.baseName());

    int fallback = 0;
    if (m_document && m_document->background.backgroundStyle == 2) {
        fallback = 1;
        const QString& dynamicName = m_document->background.dynamicBackgroundName;
        for (int i = 0; i < m_dynamicBackgroundFiles.size(); ++i)
            if (!dynamicName.isEmpty() && m_dynamicBackgroundFiles[i].baseName() == dynamicName)
                fallback = i + 2;
    }
    const int row = dynamicBackComboBox->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    dynamicBackComboBox->setCurrentIndex(row >= 0 ? row : fallback);
}

void BackgroundDockWidget::on_dynamicBackComboBox_currentIndexChanged(int)
{
    if (m_updating || m_programmaticChange)
        return;
    if (dynamicBackComboBox->currentText() == m_none)
        ClearDynamicBackground();
    else
        ApplyDynamicBackground();
    UpdateControls();
}

void BackgroundDockWidget::OpenBackgroundEditor(const QString& path, bool createNew, const QString& select)
{
    const QSize view = CentralViewSize();
    BackgroundEditor editor(m_document, path, createNew, QRect(0, 0, view.width(), view.height()), this);
    if (Prompt::Exec(editor) == QDialog::Accepted)
        FillDynamicBackgrounds(select.isNull() ? editor.SavedName() : select);
}

void BackgroundDockWidget::on_dbNewButton_clicked()
{
    OpenBackgroundEditor(QString(), true, QString());
}

void BackgroundDockWidget::on_dbEditButton_clicked()
{
    if (ShowsNamedDynamicBackground()) {
        const QString name = dynamicBackComboBox->currentText();
        OpenBackgroundEditor(m_backgroundsFolder + QLatin1Char('/') + name + QStringLiteral(".bkg"), false, name);
    }
    UpdateControls();
}

void BackgroundDockWidget::on_dbDelButton_clicked()
{
    if (!ShowsNamedDynamicBackground())
        return;
    const QString path = m_backgroundsFolder + QLatin1Char('/') + dynamicBackComboBox->currentText() + QStringLiteral(".bkg");
    // A deleted package cannot be undone, so the user confirms first.
    if (Prompt::Warning(this, tr("Delete Dynamic Background"),
                        tr("Do you really want to delete the dynamic background '%1'?").arg(dynamicBackComboBox->currentText()),
                        PromptButton::Yes | PromptButton::No, PromptButton::No) != PromptButton::Yes)
        return;
    QFile::remove(path);
    if (QFileInfo::exists(path))
        Prompt::Warning(this, tr("File Deletion Warning"), tr("Error: Failed to delete the file %1.").arg(path));
    FillDynamicBackgrounds(m_none);
    UpdateControls();
}

// Gradient colours and image placement -----------------------------------------------------------

void BackgroundDockWidget::SwatchChanged(int which, ColorWidget* swatch, const QColor& documentColour)
{
    if (m_document && swatch->Color() != documentColour)
        Push(new SetBackgroundColour(m_document, which, swatch->Color()));
    m_programmaticChange = true;
    colorSetCombo->setCurrentIndex(0);
    m_programmaticChange = false;
    UpdateControls();
}

void BackgroundDockWidget::on_TopColorWidget_colorChanged()
{
    SwatchChanged(0, TopColorWidget, m_document ? m_document->background.topcolour : QColor());
}

void BackgroundDockWidget::on_BottomColorWidget_colorChanged()
{
    SwatchChanged(1, BottomColorWidget, m_document ? m_document->background.bottomcolour : QColor());
}

void BackgroundDockWidget::BackgroundColourChanged()
{
    if (!m_document)
        return;
    if (TopColorWidget->Color() != m_document->background.topcolour)
        TopColorWidget->SetColor(m_document->background.topcolour);
    if (BottomColorWidget->Color() != m_document->background.bottomcolour)
        BottomColorWidget->SetColor(m_document->background.bottomcolour);
}

void BackgroundDockWidget::BackgroundImageAlignmentChanged()
{
    if (!m_document)
        return;
    const Background& background = m_document->background;
    if (alignmentComboBox->currentIndex() == background.alignment &&
        fitImageCheckBox->isChecked() == background.imageFitToScreen && lockCheckBox->isChecked() == background.imageLocked)
        return;
    m_programmaticChange = true;
    alignmentComboBox->setCurrentIndex(background.alignment);
    fitImageCheckBox->setChecked(background.imageFitToScreen);
    lockCheckBox->setChecked(background.imageLocked);
    m_programmaticChange = false;
}

void BackgroundDockWidget::on_alignmentComboBox_currentIndexChanged(int index)
{
    if (m_programmaticChange || !m_document)
        return;
    if (index != m_document->background.alignment)
        Push(new SetBackgroundImageAlignment(m_document, index, fitImageCheckBox->isChecked(), lockCheckBox->isChecked()));
}

void BackgroundDockWidget::on_fitImageCheckBox_toggled(bool checked)
{
    if (m_programmaticChange || !m_document)
        return;
    m_programmaticChange = true;
    lockCheckBox->setEnabled(checked);
    if (!checked)
        lockCheckBox->setChecked(false);
    m_programmaticChange = false;
    if (checked != m_document->background.imageFitToScreen)
        Push(new SetBackgroundImageAlignment(m_document, alignmentComboBox->currentIndex(), checked,
                                             lockCheckBox->isChecked()));
}

void BackgroundDockWidget::on_lockCheckBox_toggled(bool checked)
{
    if (m_programmaticChange || !m_document)
        return;
    if (checked != m_document->background.imageLocked)
        Push(new SetBackgroundImageAlignment(m_document, alignmentComboBox->currentIndex(),
                                             fitImageCheckBox->isChecked(), checked));
}

// Colour sets ------------------------------------------------------------------------------------

void BackgroundDockWidget::ListColorSetFiles()
{
    m_colorSetFiles = ListLibrary(m_backgroundsFolder, QStringLiteral("bcs"));
}

void BackgroundDockWidget::FillColorSets(const QString& name)
{
    m_colorSetFiles.clear();
    ListColorSetFiles();
    colorSetCombo->clear();
    colorSetCombo->addItem(m_customColorSet);
    for (const QFileInfo& file : m_colorSetFiles)
        colorSetCombo->addItem(file.baseName());
    const int row = colorSetCombo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    colorSetCombo->setCurrentIndex(row >= 0 ? row : 0);
}

QString BackgroundDockWidget::SelectMatchingColorSet(const QColor& top, const QColor& bottom)
{
    for (int row = 1; row < colorSetCombo->count(); ++row) {
        const QString path = m_backgroundsFolder + QLatin1Char('/') + colorSetCombo->itemText(row) + QStringLiteral(".bcs");
        ColorSet set;
        if (!QFileInfo(path).isFile() || !ReadLibraryFile(path, set))
            continue;
        if (set.topColor == top && set.bottomColor == bottom) {
            m_programmaticChange = true;
            colorSetCombo->setCurrentIndex(row);
            m_programmaticChange = false;
            return colorSetCombo->itemText(row);
        }
    }
    m_programmaticChange = true;
    colorSetCombo->setCurrentIndex(0);
    m_programmaticChange = false;
    return m_customColorSet;
}

void BackgroundDockWidget::ApplyColorSet()
{
    const QString path = m_backgroundsFolder + QLatin1Char('/') + colorSetCombo->currentText() + QStringLiteral(".bcs");
    ColorSet set;
    if (!m_document || !QFileInfo(path).isFile() || !ReadLibraryFile(path, set))
        return;
    TopColorWidget->SetColor(set.topColor);
    BottomColorWidget->SetColor(set.bottomColor);
    BeginMacro(tr("Change Color Set"));
    Push(new SetBackgroundColour(m_document, 0, set.topColor));
    Push(new SetBackgroundColour(m_document, 1, set.bottomColor));
    EndMacro();
}

void BackgroundDockWidget::on_colorSetCombo_currentIndexChanged(int)
{
    if (m_updating || m_programmaticChange)
        return;
    if (colorSetCombo->currentText() != m_customColorSet)
        ApplyColorSet();
    UpdateControls();
}

void BackgroundDockWidget::on_saveColorSetButton_clicked()
{
    ColorSet set;
    set.topColor = TopColorWidget->Color();
    set.bottomColor = BottomColorWidget->Color();
    QString name;
    if (!SaveAsNoCat::AskFileName(this, m_newColorSet, &name))
        return;
    const QString path = LibraryPath(m_backgroundsFolder, name, QStringLiteral("bcs"));
    if (path.isEmpty())
        return;
    if (QFileInfo::exists(path) &&
        Prompt::Warning(this, tr("Overwrite Warning"),
                        tr("Warning the color set '%1' already exists. Do you want to continue?").arg(name),
                        PromptButton::Yes | PromptButton::No, PromptButton::No) != PromptButton::Yes)
        return;
    try {
        SaveSingleObject(path, set);
    } catch (const Exception& e) {
        Prompt::Critical(this, tr("Save Color Set"), e.Message());
        return;
    }
    FillColorSets(name);
}

void BackgroundDockWidget::on_delColorSetButton_clicked()
{
    const QString name = colorSetCombo->currentText();
    if (name.isEmpty() || name == m_customColorSet)
        return;
    const QString path = m_backgroundsFolder + QLatin1Char('/') + name + QStringLiteral(".bcs");
    if (Prompt::Warning(this, tr("Delete Color Set"), tr("Do you really want to delete the color set '%1'?").arg(name),
                        PromptButton::Yes | PromptButton::No, PromptButton::No) != PromptButton::Yes)
        return;
    QFile::remove(path);
    if (QFileInfo::exists(path))
        Prompt::Warning(this, tr("File Deletion Warning"), tr("Error: Failed to delete the color set %1.").arg(path));
    FillColorSets(m_customColorSet);
    UpdateControls();
}

// Defaults ---------------------------------------------------------------------------------------

void BackgroundDockWidget::on_setBackDefaultButton_clicked()
{
    QSettings* settings = AppGlobals::Settings();
    if (!settings)
        return;
    const QString environmentName = m_document ? m_document->environmentName : QString();
    const QString mapName = settings->value(QStringLiteral("Lighting/DefaultMapName"), environmentName).toString();
    int type = 0;
    QString name;
    if (dynamicRadioButton->isChecked() && ShowsNamedDynamicBackground()) {
        type = 2;
        name = dynamicBackComboBox->currentText();
    } else if (environmentRadioButton->isChecked()) {
        type = 1;
        name = mapName;
    } else if (colorSetCombo->currentText() != m_customColorSet) {
        name = colorSetCombo->currentText();
    }
    const QColor top = TopColorWidget->Color();
    const QColor bottom = BottomColorWidget->Color();
    settings->setValue(QStringLiteral("Background/DefaultBackgroundType"), type);
    settings->setValue(QStringLiteral("Background/DefaultBackgroundName"), name);
    settings->setValue(QStringLiteral("Background/DefaultTopColorR"), top.red());
    settings->setValue(QStringLiteral("Background/DefaultTopColorG"), top.green());
    settings->setValue(QStringLiteral("Background/DefaultTopColorB"), top.blue());
    settings->setValue(QStringLiteral("Background/DefaultBottomColorR"), bottom.red());
    settings->setValue(QStringLiteral("Background/DefaultBottomColorG"), bottom.green());
    settings->setValue(QStringLiteral("Background/DefaultBottomColorB"), bottom.blue());
    Prompt::Information(this, tr("Background Defaults"),
                        tr("Your current background has been successfully saved as the default background."));
}

} // namespace ka
