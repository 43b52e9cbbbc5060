#include "dialogs/Screenshot.h"

#include "ui_Screenshot.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/prompt/Prompt.h"
#include "lighting/image/ImageFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace ka {

namespace {
const char* const kProfileKey = "ScreenShot/ICCProfile";
const char* const kExtensionKey = "ScreenShot/LastSelectedExtension";
const char* const kFolderKey = "ScreenShot/lastopenfolder";

/// The extension a file-type filter such as "PNG Files (*.png)" writes, without the dot.
QString FilterExtension(const QString& filter)
{
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}
} // namespace

Screenshot::Screenshot(const QImage& picture, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui_screenshotClass>())
    , m_image(picture)
{
    m_ui->setupUi(this);
    PrepareDialogWindow(this);
    Initialise();
}

Screenshot::~Screenshot() = default;

void Screenshot::Initialise()
{
    m_profileFolder = SharedDataFolder() + QStringLiteral("/ICCProfiles");
    m_noProfileText = tr("No Embedded Profile");
    UpdateProfiles();
}

void Screenshot::UpdateProfiles()
{
    m_profileNames.clear();
    m_profilePaths.clear();
    FindProfiles(m_profileFolder);
    QString remembered = m_noProfileText;
    if (QSettings* settings = AppGlobals::Settings())
        remembered = settings->value(QLatin1String(kProfileKey), m_noProfileText).toString();
    m_ui->profileComboBox->clear();
    m_ui->profileComboBox->addItem(m_noProfileText);
    m_ui->profileComboBox->addItems(m_profileNames);
    const int found = m_ui->profileComboBox->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_ui->profileComboBox->setCurrentIndex(found >= 0 ? found : 0);
}

void Screenshot::FindProfiles(const QString& folder)
{
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QStringList{QStringLiteral("*.icc")}, QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot,
                          QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            FindProfiles(entry.absoluteFilePath());
        } else if (entry.suffix() == QLatin1String("icc")) {
            m_profileNames.append(entry.baseName());
            m_profilePaths.append(entry.absoluteFilePath());
        }
    }
}

QByteArray Screenshot::ChosenProfile() const
{
    const int entry = m_ui->profileComboBox->currentIndex() - 1;
    if (entry < 0 || entry >= m_profilePaths.size())
        return QByteArray();
    // A profile gone since the list was made is left out, as is one that cannot be read.
    QFile file(m_profilePaths.at(entry));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Screenshot::accept()
{
    QSettings* settings = AppGlobals::Settings();
    const QString defaultFilter = tr("JPEG Files (*.jpg)");
    QString filter = settings ? settings->value(QLatin1String(kExtensionKey), defaultFilter).toString() : defaultFilter;
    const QString folder =
        settings ? settings->value(QLatin1String(kFolderKey), QDir::homePath()).toString() : QDir::homePath();
    const QString preselected = filter;
    QString path = Prompt::SaveFileName(
        this, tr("Save Image"), folder,
        tr("JPEG Files (*.jpg);;PNG Files (*.png);;TIFF Files(*.tif);;TARGA Files(*.tga)"), &filter);
    if (path.isEmpty())
        return;

    // The file gets the type the user picked: a name without it (".jpeg", ".tiff", none) would be
    // written as nothing at all.
    QString extension = FilterExtension(filter);
    if (extension.isEmpty()) {
        filter = preselected;
        extension = FilterExtension(filter);
    }
    if (!extension.isEmpty() && QFileInfo(path).suffix().compare(extension, Qt::CaseInsensitive) != 0)
        path += QLatin1Char('.') + extension;

    const QImage upright = m_image.mirrored(false, true);
    const int result = SaveImageFile(path, upright, ChosenProfile(), ImageFileKind::FromSuffix);
    if (result != ImageFileResult::Done) {
        const QString reason = result == ImageFileResult::UnknownKind ? tr("The file type is not one that can be written.")
                               : result == ImageFileResult::NoImage  ? tr("There is no picture to save.")
                                                                      : tr("The file could not be written.");
        Prompt::Critical(this, tr("Save Image"), tr("Unable to save file %1.  %2").arg(QDir::toNativeSeparators(path), reason));
        return;
    }
    m_fileName = path;
    if (settings) {
        settings->setValue(QLatin1String(kProfileKey), m_ui->profileComboBox->currentText());
        settings->setValue(QLatin1String(kExtensionKey), filter);
        settings->setValue(QLatin1String(kFolderKey), QFileInfo(path).absolutePath());
    }
    QDialog::accept();
}

} // namespace ka
