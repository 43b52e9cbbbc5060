#include "dialogs/Preferences.h"

#include "ui_Preferences.h"

#include "common/AppGlobals.h"
#include "common/AppSettings.h"
#include "common/CredentialStore.h"
#include "common/Language.h"
#include "common/SharedDataFolder.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/prompt/Prompt.h"
#include "lighting/image/CheckedImageReader.h"
#include "model/core/Hash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QSettings>
#include <QStandardPaths>

namespace ka {

const char* const Preferences::kDefaultVantryUrl = "https://vantry.invalid";
const char* const Preferences::kDefaultWarrowUrl = "https://warrow.invalid";

namespace {

const char* const kBuiltInLogo = ":/resource/zunopdflogo.png";
const char* const kPasswordItem = "Preferences/WarrowSSap";

RaytracerSetupRunner& RegisteredSetup()
{
    static RaytracerSetupRunner runner;
    return runner;
}

RaytracerNodeStore& RegisteredNodeStore()
{
    static RaytracerNodeStore store;
    return store;
}

QSettings& Store()
{
    return *AppGlobals::Settings();
}

QString LogoPath()
{
    return SharedDataFolder() + QStringLiteral("/Logos/pdflogo.png");
}

int TextureIndex(int size)
{
    return size == 2048 ? 1 : (size >= 4096 ? 2 : 0);
}

int IndexOfSize(int size, int first)
{
    return size == first * 2 ? 1 : (size == first * 4 ? 2 : 0);
}

int SizeOfIndex(int index, int first)
{
    return first << qBound(0, index, 2);
}

enum Chooser
{
    ChoosePackZ,
    ChooseModelFolder,
    ChooseMaterialFolder,
    ChooseHotFolder,
};

struct ChooserEntry
{
    const char* title;
    const char* startKey;
    bool storeParent;
    const char* key;
    const char* warningTitle;
    const char* warningText;
};

const char* const kSharedFolderText =
    QT_TRANSLATE_NOOP("ka::Preferences", "The selected folder does not have permissions for this application or user to "
                                         "write to it, so cannot be used as an shared folder.\n\nPlease try another folder.");

const ChooserEntry kChoosers[] = {
    {QT_TRANSLATE_NOOP("ka::Preferences", "Select the PackZ Application Folder"), "Preferences/PackZ/lastopenfolder", true,
     "Preferences/PackZ/location", QT_TRANSLATE_NOOP("ka::Preferences", "Invalid PackZ Path"),
     QT_TRANSLATE_NOOP("ka::Preferences", "PackZ was not found at the specified path. Please specify the directory "
                                          "containing PackZ executable")},
    {QT_TRANSLATE_NOOP("ka::Preferences", "Select a Shared Folder for Models"), "Preferences/AltModelPath/lastopenfolder",
     true, "Preferences/AltModelPath/location", QT_TRANSLATE_NOOP("ka::Preferences", "Shared Folder Selection Error"),
     kSharedFolderText},
    {QT_TRANSLATE_NOOP("ka::Preferences", "Select a Shared Folder for Materials"),
     "Preferences/AltMaterialPath/lastopenfolder", true, "Preferences/AltMaterialPath/location",
     QT_TRANSLATE_NOOP("ka::Preferences", "Shared Folder Selection Error"), kSharedFolderText},
    {QT_TRANSLATE_NOOP("ka::Preferences", "Select a Hot Folder for Raytracing Render Manager Jobs"),
     "Renderman/lasthotfolder", false, "Renderman/lasthotfolder",
     QT_TRANSLATE_NOOP("ka::Preferences", "Hot Folder Selection Error"),
     QT_TRANSLATE_NOOP("ka::Preferences", "The selected folder does not have permissions for this application or user "
                                          "to write to it, so cannot be used as an hot folder.\n\nPlease try another "
                                          "folder.")},
};

bool HoldsPackZ(const QString& folder)
{
    return QFileInfo::exists(folder + QStringLiteral("/PackZ.exe")) ||
           QFileInfo::exists(folder + QStringLiteral("/PackZ.app"));
}

bool WritableFolder(const QString& folder)
{
    const QFileInfo info(folder);
    return !folder.isEmpty() && info.isDir() && info.isWritable();
}

} // namespace

Preferences::Preferences(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui_preferencesClass>())
{
    m_ui->setupUi(this);
    PrepareDialogWindow(this);
    // Neither outside artwork editor exists on this platform: the built-in renderer is the only choice.
    const QString noEditor = tr("This renderer is not available on this system.");
    for (QRadioButton* outside : {m_ui->useAIRadio, m_ui->usePackzRadio}) {
        outside->setEnabled(false);
        outside->setToolTip(noEditor);
    }
    if (!RegisteredSetup())
        m_ui->configureRaytracerButton->setToolTip(tr("The Lumo ray tracer is not available in this build."));
    m_ui->configureRaytracerButton->setEnabled(static_cast<bool>(RegisteredSetup()));
    LoadSettings();
}

Preferences::~Preferences() = default;

void Preferences::SetRaytracerSetup(RaytracerSetupRunner runner)
{
    RegisteredSetup() = std::move(runner);
}

void Preferences::SetRaytracerNodeStore(RaytracerNodeStore store)
{
    RegisteredNodeStore() = std::move(store);
}

QString Preferences::DefaultHotFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Renderman");
}

void Preferences::LoadSettings()
{
    QSettings& settings = Store();
    m_previewTextureSize = settings.value(QStringLiteral("Preferences/textureSize"), 1024).toInt();
    m_textureSizeIndex = TextureIndex(m_previewTextureSize);
    m_ui->texSizeComboBox->setCurrentIndex(m_textureSizeIndex);
    const int units = settings.value(QStringLiteral("Preferences/systemUnits"), 0).toInt();
    const int updates = settings.value(QStringLiteral("Preferences/updatePolicy"), 1).toInt();
    m_hiResTextureSize = settings.value(QStringLiteral("Preferences/hiResTextureSize"), 4096).toInt();
    m_ui->hiResTextureSizeCombo->setCurrentIndex(IndexOfSize(m_hiResTextureSize, 4096));
    m_ui->backgroundQualityCombo->setCurrentIndex(
        IndexOfSize(settings.value(QStringLiteral("Preferences/maxBackgroundSize"), 1024).toInt(), 1024));
    m_ui->unitsComboBox->setCurrentIndex(units);
    m_ui->updatesComboBox->setCurrentIndex(updates);
    m_ui->welcomeScreenCheckBox->setChecked(settings.value(QStringLiteral("Welcome/showagain"), true).toBool());

    const QImage builtIn{QLatin1String(kBuiltInLogo)};
    const QImage stored = QFileInfo::exists(LogoPath()) ? QImage(LogoPath()) : QImage();
    const QImage logo = stored.isNull() ? builtIn : stored;
    m_builtInLogoHash = HashImage(builtIn);
    m_loadedLogoHash = HashImage(logo);
    SetPdfLogo(logo);

    // A stored outside renderer cannot be honoured here; the built-in one is shown and stored.
    m_ui->usePDFRadio->setChecked(true);
    m_ui->packZPacthLineEdit->setText(settings.value(QStringLiteral("Preferences/PackZ/location")).toString());
    on_usePackzRadio_toggled(m_ui->usePackzRadio->isChecked());

    m_modelActiveAtLoad = settings.value(QStringLiteral("Preferences/AltModelPath/active"), false).toBool();
    m_modelLocationAtLoad = settings.value(QStringLiteral("Preferences/AltModelPath/location")).toString();
    m_materialActiveAtLoad = settings.value(QStringLiteral("Preferences/AltMaterialPath/active"), false).toBool();
    m_materialLocationAtLoad = settings.value(QStringLiteral("Preferences/AltMaterialPath/location")).toString();
    m_ui->altModelPathGroup->setChecked(m_modelActiveAtLoad);
    m_ui->altModelPathLineEdit->setText(m_modelLocationAtLoad);
    m_ui->altMaterialPathGroup->setChecked(m_materialActiveAtLoad);
    m_ui->altMaterialPathLineEdit->setText(m_materialLocationAtLoad);

    m_languageAtLoad = qMax(0, ReadStartupLanguage(SharedDataFolder()));
    m_ui->languageCombo->setCurrentIndex(m_languageAtLoad);

    const struct
    {
        const char* key;
        const char* fallback;
        QLineEdit* edit;
    } addresses[] = {{"Preferences/VantryURL", kDefaultVantryUrl, m_ui->vantryURLLineEdit},
                     {"Preferences/WarrowURL", kDefaultWarrowUrl, m_ui->warrowURLLineEdit}};
    for (const auto& address : addresses) {
        QString url = settings.value(QLatin1String(address.key)).toString();
        if (url.isEmpty()) {
            url = QLatin1String(address.fallback);
            settings.setValue(QLatin1String(address.key), url);
        }
        address.edit->setText(url);
    }

    m_ui->warrowUsernameLineEdit->setText(settings.value(QStringLiteral("Preferences/WarrowUsername")).toString());
    ReadRememberedPassword(CredentialStore::Current(), settings, QLatin1String(kPasswordItem), &m_passwordAtLoad);
    m_ui->warrowPasswordLineEdit->setText(m_passwordAtLoad);

    m_ui->compressTexturesCheckBox->setChecked(
        settings.value(QStringLiteral("Preferences/3DOptions/CompressTextures"), true).toBool());
    m_ui->rendermanPathLineEdit->setText(
        settings.value(QStringLiteral("Renderman/lasthotfolder"), DefaultHotFolder()).toString());
    m_ui->ambientOccCheckBox->setChecked(
        settings.value(QStringLiteral("Preferences/AmbientOcclusionDefault"), true).toBool());
    m_ui->wheelZoomCheckBox->setChecked(settings.value(QLatin1String(kWheelUpZoomsInKey), true).toBool());

    const int renderer = settings.value(QStringLiteral("Preferences/lumoLocal"), 1).toInt();
    m_raytracer.rendererType = renderer >= 100 ? renderer : (renderer == 1 ? 101 : 102);
    m_raytracer.usage = settings.value(QStringLiteral("Preferences/usage"), 80).toInt();
    m_raytracer.textureSize = settings.value(QStringLiteral("Preferences/raytraceTextureSize"), 4096).toInt();
    m_raytracer.sampleStrategy = settings.value(QStringLiteral("Preferences/samplestrategy"), 2).toInt();
    if (RegisteredNodeStore().read)
        m_storedNodes = m_raytracer.nodes = RegisteredNodeStore().read();
    settings.sync();
}

void Preferences::SetPdfLogo(const QImage& image)
{
    QPixmap pixmap = QPixmap::fromImage(image);
    const QRect area = m_ui->pdfLogoPreview->contentsRect();
    const int width = area.width();
    const int height = area.height();
    if (!pixmap.isNull()) {
        QSize target;
        if (pixmap.width() < pixmap.height())
            target = QSize(int(float(pixmap.width()) / float(pixmap.height()) * float(height)), height);
        else
            target = QSize(width, int(float(pixmap.height()) / float(pixmap.width()) * float(width)));
        if (image.size() != target)
            pixmap = pixmap.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    QPixmap shown(width, height);
    shown.fill(QColor(0, 0, 0, 0));
    {
        QPainter painter(&shown);
        painter.drawPixmap((width - pixmap.width()) / 2, (height - pixmap.height()) / 2, pixmap);
    }
    m_ui->pdfLogoPreview->setPixmap(shown);
    m_ui->pdfLogoPreview->setText(QString());
    m_logo = image;
    m_ui->pdfImageDelButton->setEnabled(HashImage(image) != m_builtInLogoHash);
}

void Preferences::on_pdfImageOpenButton_clicked()
{
    QSettings& settings = Store();
    const QString filter = tr("Image files (*.jpg *.png *.jpeg)");
    const QString path = Prompt::OpenFileName(
        this, tr("Add PDF Logo"), settings.value(QStringLiteral("Preferences/pdf/lastopenfolder")).toString(), filter);
    if (path.isEmpty())
        return;
    settings.setValue(QStringLiteral("Preferences/pdf/lastopenfolder"), QFileInfo(path).absolutePath());
    CheckedImageReader reader(path);
    reader.Offer(filter);
    const QImage image = reader.Read();
    if (image.isNull()) {
        Prompt::Critical(this, tr("Image Load Error"), tr("Unable to load image file %1").arg(path));
        return;
    }
    SetPdfLogo(image);
}

void Preferences::on_pdfImageDelButton_clicked()
{
    SetPdfLogo(QImage(QLatin1String(kBuiltInLogo)));
}

void Preferences::on_packZBrowseButton_clicked()
{
    ChooseFolder(ChoosePackZ);
}

void Preferences::on_altModelPathButton_clicked()
{
    ChooseFolder(ChooseModelFolder);
}

void Preferences::on_altMaterialPathButton_clicked()
{
    ChooseFolder(ChooseMaterialFolder);
}

void Preferences::on_rendermanBrowseButton_clicked()
{
    ChooseFolder(ChooseHotFolder);
}

void Preferences::ChooseFolder(int chooser)
{
    const ChooserEntry& entry = kChoosers[chooser];
    QSettings& settings = Store();
    QString folder = Prompt::ExistingDirectory(this, tr(entry.title), settings.value(QLatin1String(entry.startKey)).toString());
    if (folder.isEmpty())
        return;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (entry.storeParent) {
        QDir parent(folder);
        parent.cdUp();
        settings.setValue(QLatin1String(entry.startKey), parent.path());
    }
    const bool passes = chooser == ChoosePackZ ? HoldsPackZ(folder) : WritableFolder(folder);
    if (!passes) {
        settings.sync();
        Prompt::Warning(this, tr(entry.warningTitle), tr(entry.warningText));
        return;
    }
    QLineEdit* edits[] = {m_ui->packZPacthLineEdit, m_ui->altModelPathLineEdit, m_ui->altMaterialPathLineEdit,
                          m_ui->rendermanPathLineEdit};
    edits[chooser]->setText(folder);
    settings.setValue(QLatin1String(entry.key), folder);
    settings.sync();
}

void Preferences::on_usePackzRadio_toggled(bool checked)
{
    m_ui->packZPacthLineEdit->setEnabled(checked);
    m_ui->packZBrowseButton->setEnabled(checked);
}

void Preferences::on_configureRaytracerButton_clicked()
{
    RaytracerSetupValues values = m_raytracer;
    if (RegisteredSetup() && RegisteredSetup()(this, values))
        m_raytracer = values;
}

QString Preferences::CheckedHotFolder()
{
    const QString folder = m_ui->rendermanPathLineEdit->text();
    if (folder == DefaultHotFolder() && !QFileInfo::exists(folder)) {
        // Job files may name the user's artwork: the folder is the user's own.
        if (QDir().mkpath(folder))
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (!QFileInfo::exists(folder)) {
        Prompt::Warning(this, tr("Folder Error"),
                        tr("The Specified Raytracing Render Manager Hot Folder, does not exist. Please specify an "
                           "valid hot folder."));
        return QString();
    }
    return folder;
}

bool Preferences::SaveLogo()
{
    const quint32 hash = HashImage(m_logo);
    if (hash == m_loadedLogoHash)
        return true;
    const QString path = LogoPath();
    bool done = true;
    if (hash == m_builtInLogoHash) {
        done = !QFileInfo::exists(path) || QFile::remove(path);
    } else {
        done = QDir().mkpath(QFileInfo(path).absolutePath()) && m_logo.save(path);
    }
    if (!done) {
        Prompt::Warning(this, tr("PDF Logo Error"), tr("The PDF branding image could not be stored in %1.").arg(path));
        return false;
    }
    m_loadedLogoHash = hash;
    return true;
}

void Preferences::SaveSharedPath(bool model)
{
    QGroupBox* group = model ? m_ui->altModelPathGroup : m_ui->altMaterialPathGroup;
    const QString path = (model ? m_ui->altModelPathLineEdit : m_ui->altMaterialPathLineEdit)->text();
    const QString prefix = QLatin1String(model ? "Preferences/AltModelPath/" : "Preferences/AltMaterialPath/");
    QSettings& settings = Store();
    if (WritableFolder(path)) {
        settings.setValue(prefix + QStringLiteral("active"), group->isChecked());
        settings.setValue(prefix + QStringLiteral("location"), path);
    } else if (group->isChecked()) {
        if (model)
            Prompt::Warning(this, tr("Invalid Shared Model Path"),
                            tr("The specified shared model path is either inaccessible or not writable by this "
                               "application or user. This option will be disabled."));
        else
            Prompt::Warning(this, tr("Invalid Shared Material Path"),
                            tr("The specified shared material path is either inaccessible or not writable by this "
                               "application or user. This option will be disabled."));
        settings.setValue(prefix + QStringLiteral("active"), false);
    }
}

bool Preferences::KeepPassword(QWidget* parent, const QString& item, const QString& password, bool remember)
{
    const QString kept = remember ? password : QString();
    if (RememberPassword(CredentialStore::Current(), Store(), item, kept) == CredentialStore::Result::Done)
        return true;
    if (!kept.isEmpty())
        Prompt::Warning(parent, tr("Password Not Remembered"),
                        tr("No keyring of your desktop could be reached, so the password cannot be remembered. "
                           "It was not stored anywhere; Zuno uses it until it closes."));
    return false;
}

void Preferences::SavePassword()
{
    ForgetRetiredPasswords(CredentialStore::Current(), Store());
    const QString password = m_ui->warrowPasswordLineEdit->text();
    if (password == m_passwordAtLoad)
        return;
    if (KeepPassword(this, QLatin1String(kPasswordItem), password))
        m_passwordAtLoad = password;
}

void Preferences::accept()
{
    // What can fail is checked (and the logo file written) before any key is stored.
    const QString hotFolder = CheckedHotFolder();
    if (hotFolder.isEmpty() || !SaveLogo())
        return;
    QSettings& settings = Store();

    m_textureSizeIndex = m_ui->texSizeComboBox->currentIndex();
    bool texturesChanged = false;
    const int preview = 1024 << qBound(0, m_textureSizeIndex, 2);
    if (preview != m_previewTextureSize) {
        m_previewTextureSize = preview;
        texturesChanged = true;
    }
    const int hiRes = SizeOfIndex(m_ui->hiResTextureSizeCombo->currentIndex(), 4096);
    settings.setValue(QStringLiteral("Preferences/hiResTextureSize"), hiRes);
    if (hiRes != m_hiResTextureSize) {
        m_hiResTextureSize = hiRes;
        texturesChanged = true;
    }
    m_textureSizeChanged = m_textureSizeChanged || texturesChanged;
    settings.setValue(QStringLiteral("Preferences/maxBackgroundSize"),
                      SizeOfIndex(m_ui->backgroundQualityCombo->currentIndex(), 1024));
    settings.setValue(QStringLiteral("Preferences/systemUnits"), m_ui->unitsComboBox->currentIndex());
    settings.setValue(QStringLiteral("Preferences/updatePolicy"), m_ui->updatesComboBox->currentIndex());
    settings.setValue(QStringLiteral("Welcome/showagain"), m_ui->welcomeScreenCheckBox->isChecked());

    settings.setValue(QStringLiteral("MainWin/ArtworkRendererType"), m_ui->usePDFRadio->isChecked() ? 1 : 0);

    m_altModelPathChanged = m_ui->altModelPathLineEdit->text() != m_modelLocationAtLoad ||
                            m_ui->altModelPathGroup->isChecked() != m_modelActiveAtLoad;
    m_altMaterialPathChanged = m_ui->altMaterialPathLineEdit->text() != m_materialLocationAtLoad ||
                               m_ui->altMaterialPathGroup->isChecked() != m_materialActiveAtLoad;
    SaveSharedPath(true);
    SaveSharedPath(false);

    const int language = m_ui->languageCombo->currentIndex();
    if (language != m_languageAtLoad) {
        WriteStartupLanguage(SharedDataFolder(), language);
        m_languageAtLoad = language;
        Prompt::Warning(this, tr("Restart Required"),
                        tr("You will need to restart for the newly selected language to take effect."));
    }

    settings.setValue(QStringLiteral("Preferences/WarrowURL"), m_ui->warrowURLLineEdit->text());
    settings.setValue(QStringLiteral("Preferences/WarrowUsername"), m_ui->warrowUsernameLineEdit->text());
    SavePassword();
    settings.setValue(QStringLiteral("Preferences/VantryURL"), m_ui->vantryURLLineEdit->text());

    const bool compressed = settings.value(QStringLiteral("Preferences/3DOptions/CompressTextures"), true).toBool();
    settings.setValue(QStringLiteral("Preferences/3DOptions/CompressTextures"), m_ui->compressTexturesCheckBox->isChecked());
    const bool compressionChanged = compressed != m_ui->compressTexturesCheckBox->isChecked();

    settings.setValue(QStringLiteral("Renderman/lasthotfolder"), hotFolder);
    settings.setValue(QStringLiteral("Preferences/AmbientOcclusionDefault"), m_ui->ambientOccCheckBox->isChecked());
    settings.setValue(QLatin1String(kWheelUpZoomsInKey), m_ui->wheelZoomCheckBox->isChecked());

    const struct
    {
        const char* key;
        int fallback;
        int held;
    } raytracer[] = {{"Preferences/lumoLocal", 1, m_raytracer.rendererType},
                     {"Preferences/usage", 80, m_raytracer.usage},
                     {"Preferences/raytraceTextureSize", 4096, m_raytracer.textureSize},
                     {"Preferences/samplestrategy", 2, m_raytracer.sampleStrategy}};
    for (const auto& value : raytracer) {
        if (settings.value(QLatin1String(value.key), value.fallback).toInt() != value.held) {
            settings.setValue(QLatin1String(value.key), value.held);
            m_raytracerSettingsChanged = true;
        }
    }
    const RaytracerNodeStore& nodes = RegisteredNodeStore();
    if (nodes.differ && nodes.write && nodes.differ(m_storedNodes, m_raytracer.nodes)) {
        nodes.write(m_raytracer.nodes);
        if (m_raytracer.rendererType == 102)
            m_raytracerSettingsChanged = true;
    }
    settings.sync();

    if (texturesChanged || compressionChanged)
        Prompt::Warning(this, tr("Restart Required"), tr("You will need to restart to affect your selected changes."));
    QDialog::accept();
}

} // namespace ka
