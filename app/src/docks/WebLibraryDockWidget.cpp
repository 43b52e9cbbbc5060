#include "docks/WebLibraryDockWidget.h"

#include "common/AppSettings.h"
#include "common/CredentialStore.h"
#include "common/SharedDataFolder.h"
#include "dialogs/Preferences.h"
#include "dialogs/SplitProgressDialog.h"
#include "dialogs/prompt/Prompt.h"
#include "docks/WarrowUploadOptions.h"
#include "docks/online/WarrowDataRequester.h"
#include "docks/online/WarrowDeleter.h"
#include "docks/online/WarrowDownloader.h"
#include "docks/online/WarrowNetwork.h"
#include "lighting/image/CheckedImageReader.h"
#include "docks/online/WarrowProtocol.h"
#include "docks/online/WarrowUploader.h"
#include "docks/online/settings/WarrowAdmin.h"
#include "document/Document.h"
#include "gl/OffscreenContext.h"
#include "gl/OffscreenRenderer.h"
#include "model/Model.h"
#include "model/Progress.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"
#include "scene/Environment.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

#include <utility>

namespace ka {

namespace {

const char* const kSession = "webLibrarySession";
const char* const kUserKey = "Preferences/WarrowUsername";
const char* const kPasswordItem = "Preferences/WarrowSSap";
const char* const kSupportAddress = "support@warrow.invalid";
constexpr int kThumbnailWidth = 128;
constexpr int kThumbnailHeight = 142;
constexpr int kPreviewSide = 200;
/// Icons larger than this are no icons of the service.
constexpr int kMaxIconSide = 4096;

QIcon Picture(const char* resource)
{
    return QIcon(QString::fromLatin1(resource));
}

const WebLibraryItem* FindSerial(const QVector<WebLibraryItem>& records, unsigned int serial)
{
    for (const WebLibraryItem& record : records) {
        if (record.serial == serial)
            return &record;
    }
    return nullptr;
}

void AppendUnlessKnown(QVector<WebLibraryItem>& cache, const WebLibraryItem& record)
{
    if (FindSerial(cache, record.serial) == nullptr)
        cache.push_back(record);
}

QString CategoryOfUpload(int category)
{
    switch (category) {
    case UploadOptionEntry::Models: return QStringLiteral("Models");
    case UploadOptionEntry::Meshes: return QStringLiteral("Meshes");
    case UploadOptionEntry::Materials: return QStringLiteral("Materials");
    default: return QStringLiteral("Lighting");
    }
}

QPen BadgePen(const QColor& colour)
{
    return QPen(colour, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

void DrawBadge(QPainter& painter, const QRectF& circle, const QRectF& letter, int points)
{
    painter.setPen(BadgePen(QColor(62, 35, 0)));
    painter.setBrush(QColor(255, 172, 58));
    painter.drawEllipse(circle);
    painter.setPen(BadgePen(Qt::black));
    painter.setFont(QFont(QStringLiteral("Arial"), points, QFont::Bold));
    painter.drawText(letter, Qt::AlignCenter, QStringLiteral("W"));
}

/// An icon the service sent (its ".png" file), decoded only as a PNG whose header promises a sane
/// size.
QImage DecodeIcon(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    CheckedImageReader reader(bytes, "png");
    reader.Offer(QStringLiteral("*.png"));
    const QSize size = reader.Size();
    if (!size.isValid() || size.width() > kMaxIconSide || size.height() > kMaxIconSide)
        return {};
    return reader.Read();
}

} // namespace

WebLibraryDockWidget::WebLibraryDockWidget(const QSharedPointer<Document>& document, const QString& title,
                                           QWidget* parent, Qt::WindowFlags flags)
    : QDockWidget(title, parent, flags), m_document(document)
{
    setupUi(this);
    m_kindToDatabase = {{2, QStringLiteral("modeldata")},
                        {3, QStringLiteral("meshdata")},
                        {4, QStringLiteral("materialdata")},
                        {5, QStringLiteral("lightdata")},
                        {6, QStringLiteral("backdata")}};
    downloadProgressBar->hide();
    uploadButton->hide();
    deleteButton->hide();
    adminButton->hide();

    m_server = AppSettings().value(QStringLiteral("Preferences/WarrowURL"), QLatin1String(Preferences::kDefaultWarrowUrl))
                   .toString();
    m_iconSizeGroup.addButton(largeIconButton);
    m_iconSizeGroup.addButton(smallIconButton);
    m_iconSizeGroup.setExclusive(true);
    connect(largeIconButton, &QPushButton::toggled, this, &WebLibraryDockWidget::iconSizeChanged);
    connect(smallIconButton, &QPushButton::toggled, this, &WebLibraryDockWidget::iconSizeChanged);
    connect(this, &QDockWidget::dockLocationChanged, this, &WebLibraryDockWidget::dockingChanged);
    connect(itemListWidget, &QListWidget::itemDoubleClicked, this, &WebLibraryDockWidget::changeLevel);
    connect(itemListWidget, &QListWidget::itemSelectionChanged, this, &WebLibraryDockWidget::webItemSelectionChanged);
    ApplyIconSize();
}

WebLibraryDockWidget::~WebLibraryDockWidget() = default;

// --- Signing in and out ---------------------------------------------------------------------------

void WebLibraryDockWidget::on_loginButton_clicked()
{
    if (m_signedIn) {
        SignOut();
        return;
    }
    if (m_level != 0)
        return;
    AppSettings settings;
    // The address may have changed in the preferences since the dock was made.
    m_server = settings.value(QStringLiteral("Preferences/WarrowURL"), m_server).toString();
    m_userName = settings.value(QLatin1String(kUserKey)).toString();
    m_password.clear();
    // Without a keyring the password typed in the preferences is kept until the program closes.
    const CredentialStore::Result read =
        ReadRememberedPassword(CredentialStore::Current(), settings, QLatin1String(kPasswordItem), &m_password);
    if (m_userName.isEmpty() || m_password.isEmpty()) {
        const QString where =
            read == CredentialStore::Result::Unavailable
                ? tr("No keyring of your desktop could be reached, so the password cannot be remembered between "
                     "runs: enter it in the 'Web' section of your preferences and it is used until Zuno closes.")
                : tr("If you have valid login credentials, check they have been correctly entered in the 'Web' "
                     "section of your preferences.");
        Prompt::Warning(this, tr("Warrow Login Error"),
                        tr("No valid Username or Password found.") + QStringLiteral("\n\n") + where
                            + QStringLiteral("\n\n") + tr("If you do not have a valid login, please contact ")
                            + QLatin1String(kSupportAddress)
                            + tr(" or your Warrow Account Administrator to obtain one."));
        return;
    }
    SendBrowse(1);
}

void WebLibraryDockWidget::SignOut()
{
    // A new session: whatever the old one still has under way is abandoned, and anything of it that
    // arrives later is dropped, so it can neither sign back in nor refill a cache.
    ++m_session;
    for (WarrowDataRequester* requester : findChildren<WarrowDataRequester*>(QString(), Qt::FindDirectChildrenOnly)) {
        requester->disconnect(this);
        delete requester;
    }
    // Deleting a transfer aborts its reply, which reports at once: nothing of it may reach us.
    for (WarrowDownloader* fetch : std::exchange(m_iconFetches, {})) {
        fetch->disconnect(this);
        delete fetch;
    }
    itemListWidget->clear();
    m_level = 0;
    m_accounts.clear();
    m_variants.clear();
    m_items.clear();
    ClearOpen();
    m_role = 0;
    m_signedIn = false;
    m_password.clear();
    loginButton->setIcon(Picture(":/resource/login.png"));
    UpdateButtons();
}

void WebLibraryDockWidget::ClearOpen()
{
    m_openAccountName.clear();
    m_openAccountId.clear();
    m_openVariantId.clear();
    m_openVariantName.clear();
}

bool WebLibraryDockWidget::IsCurrent(const QObject* transfer) const
{
    return transfer->property(kSession).toInt() == m_session;
}

void WebLibraryDockWidget::SendBrowse(int kind, const QString& accountId, const QString& variantId,
                                      const QString& variantName, const QString& databaseName)
{
    auto* requester = new WarrowDataRequester(this);
    requester->setProperty(kSession, m_session);
    // The reply belongs to what the request named, whatever the list shows when it comes.
    requester->setProperty("accountId", accountId);
    requester->setProperty("accountName", m_openAccountName);
    requester->setProperty("variantId", variantId);
    requester->setProperty("variantName", variantName);
    connect(requester, &WarrowDataRequester::dataRequestRetValue, this, &WebLibraryDockWidget::dataRetValue);
    const QUrl url(m_server + QStringLiteral("/datarequest.php"));
    if (!requester->SendRequest(url, m_userName, m_password, accountId, variantId, databaseName, kind)) {
        const QString reason = requester->ErrorText();
        delete requester;
        Prompt::Warning(this, tr("Warrow Web Library"), reason);
    }
}

void WebLibraryDockWidget::dataRetValue(WarrowDataRequester* requester, const QString& text, int kind)
{
    const bool current = IsCurrent(requester);
    const QString accountId = requester->property("accountId").toString();
    const QString accountName = requester->property("accountName").toString();
    const QString variantId = requester->property("variantId").toString();
    const QString variantName = requester->property("variantName").toString();
    const QString failure = requester->ErrorText();
    requester->deleteLater();
    // Replies of a session the user ended, and a sign-in reply after the dock moved on, are not
    // shown: the user no longer waits for them.
    if (!current || (kind == 1 && (m_signedIn || m_level != 0)))
        return;
    if (!failure.isEmpty()) {
        Prompt::Warning(this, kind == 1 ? tr("Warrow Login Error") : tr("Warrow Web Library"), failure);
        return;
    }
    if (text.isEmpty() && kind != 1)
        return;
    switch (kind) {
    case 1: {
        const WarrowProtocol::SignIn signIn = WarrowProtocol::ParseSignIn(text);
        if (!signIn.ok) {
            Prompt::Warning(this, tr("Warrow Login Error"),
                            tr("The Warrow Web Library refused the user name or password.") + QStringLiteral("\n\n")
                                + tr("Check they have been correctly entered in the 'Web' section of your "
                                     "preferences."));
            return;
        }
        AppSettings settings;
        settings.setValue(QStringLiteral("Warrow/user"), m_userName);
        // The password stays where the preferences keep it: no second copy.
        ForgetRetiredPasswords(CredentialStore::Current(), settings);
        m_root = signIn.root;
        changeLevel(nullptr);
        m_signedIn = true;
        loginButton->setIcon(Picture(":/resource/logout.png"));
        UpdateButtons();
        return;
    }
    case 2:
        for (const WebLibraryItem& account : WarrowProtocol::ParseAccounts(text, false))
            AddWebItem(account);
        return;
    case 3:
        for (const WebLibraryItem& variant : WarrowProtocol::ParseVariants(text, accountId))
            AddWebItem(variant);
        return;
    case 4:
        for (WebLibraryItem item : WarrowProtocol::ParseItems(text, variantName)) {
            if (item.type < 2 || item.type > 6)
                continue;
            item.accountId = accountId;
            item.accountName = accountName;
            item.variantId = variantId;
            item.variantName = variantName;
            AddWebItem(item);
        }
        return;
    default: return;
    }
}

// --- Browsing ----------------------------------------------------------------------------------------

void WebLibraryDockWidget::AddWebItem(WebLibraryItem item)
{
    if (item.level == 2) {
        item.icon = Picture(":/resource/webfolder.png");
        if (m_level == 2 && item.accountId == m_openAccountId)
            ShowRecord(item);
        AppendUnlessKnown(m_variants, item);
        return;
    }
    const QUrl url = item.level == 1
                         ? WarrowNetwork::FileUrl(m_server, QStringLiteral("accounts"), {item.name}, QStringLiteral(".png"))
                         : WarrowNetwork::FileUrl(m_server, QStringLiteral("data"),
                                                  {item.accountId, item.variantId, item.objectId, item.name},
                                                  QStringLiteral(".png"));
    auto* fetch = new WarrowDownloader(item, this);
    fetch->setProperty(kSession, m_session);
    m_iconFetches.append(fetch);
    connect(fetch, &WarrowDownloader::downloadedBuffer, this, &WebLibraryDockWidget::iconDownloadFinished);
    if (url.isEmpty()) {
        // A name that may not become part of an address gets the placeholder picture.
        iconDownloadFinished(fetch);
        return;
    }
    fetch->DownloadToBuffer(url);
}

void WebLibraryDockWidget::iconDownloadFinished(WarrowDownloader* downloader)
{
    m_iconFetches.removeOne(downloader);
    downloader->deleteLater();
    if (!IsCurrent(downloader))
        return;
    WebLibraryItem record = downloader->Item();
    const QImage image = DecodeIcon(downloader->Buffer());
    if (image.isNull())
        record.icon = Picture(record.level == 1 ? ":/resource/webfolder.png" : ":/resource/webmissingitemicon.png");
    else
        record.icon = QIcon(QPixmap::fromImage(image));
    const bool shown = record.level == m_level
                       && (record.level != 3
                           || (record.variantId == m_openVariantId && record.variantName == m_openVariantName
                               && searchLineEdit->text().isEmpty()));
    if (shown)
        ShowRecord(record);
    AppendUnlessKnown(record.level == 1 ? m_accounts : m_items, record);
}

void WebLibraryDockWidget::ShowRecord(const WebLibraryItem& record)
{
    auto* entry = new QListWidgetItem(record.icon, record.name);
    entry->setData(Qt::UserRole, record.serial);
    if (record.type >= 2 && record.type <= 6)
        entry->setToolTip(MetaDataToolTip(record.metadata));
    itemListWidget->addItem(entry);
}

void WebLibraryDockWidget::ShowAccounts()
{
    itemListWidget->clear();
    m_level = 1;
    if (m_accounts.isEmpty()) {
        SendBrowse(2);
        return;
    }
    for (const WebLibraryItem& account : qAsConst(m_accounts))
        ShowRecord(account);
}

int WebLibraryDockWidget::AccountRole(unsigned int serial) const
{
    const WebLibraryItem* account = FindSerial(m_accounts, serial);
    if (account == nullptr)
        return 1;
    return m_root ? 4 : WarrowProtocol::LevelFromAccountRole(account->roleWord);
}

void WebLibraryDockWidget::OpenAccount(unsigned int serial)
{
    const WebLibraryItem* account = FindSerial(m_accounts, serial);
    if (account == nullptr)
        return;
    itemListWidget->clear();
    m_level = 2;
    m_role = AccountRole(serial);
    m_openAccountId = account->accountId;
    m_openAccountName = account->name;
    bool listed = false;
    for (const WebLibraryItem& variant : qAsConst(m_variants)) {
        if (variant.accountId == m_openAccountId) {
            ShowRecord(variant);
            listed = true;
        }
    }
    if (!listed)
        SendBrowse(3, m_openAccountId);
}

void WebLibraryDockWidget::OpenVariant(unsigned int serial)
{
    const WebLibraryItem* variant = FindSerial(m_variants, serial);
    if (variant == nullptr)
        return;
    itemListWidget->clear();
    m_level = 3;
    m_openVariantId = variant->variantId;
    m_openVariantName = variant->name;
    const QString database = m_kindToDatabase.value(WarrowProtocol::CategoryType(m_openVariantName));
    bool listed = false;
    for (const WebLibraryItem& item : qAsConst(m_items)) {
        if (item.variantId == m_openVariantId && item.accountId == m_openAccountId) {
            ShowRecord(item);
            listed = true;
        }
    }
    if (!listed)
        SendBrowse(4, m_openAccountId, m_openVariantId, m_openVariantName, database);
}

void WebLibraryDockWidget::changeLevel(QListWidgetItem* item)
{
    const unsigned int serial = item != nullptr ? item->data(Qt::UserRole).toUInt() : 0;
    switch (m_level) {
    case 0: ShowAccounts(); break;
    case 1: OpenAccount(serial); break;
    case 2: OpenVariant(serial); break;
    default: break;
    }
    UpdateButtons();
}

void WebLibraryDockWidget::on_backButton_clicked()
{
    if (m_level == 3) {
        m_searchSuppressed = true;
        searchLineEdit->clear();
        m_searchSuppressed = false;
        m_level = 2;
        itemListWidget->clear();
        for (const WebLibraryItem& variant : qAsConst(m_variants)) {
            if (variant.accountId == m_openAccountId)
                ShowRecord(variant);
        }
    } else if (m_level == 2) {
        m_level = 1;
        itemListWidget->clear();
        for (const WebLibraryItem& account : qAsConst(m_accounts))
            ShowRecord(account);
    }
    UpdateButtons();
}

void WebLibraryDockWidget::on_refreshButton_clicked()
{
    itemListWidget->clear();
    switch (m_level) {
    case 1:
        m_accounts.clear();
        m_variants.clear();
        m_items.clear();
        ClearOpen();
        ShowAccounts();
        break;
    case 2: {
        m_variants.clear();
        m_items.clear();
        m_openVariantId.clear();
        m_openVariantName.clear();
        for (const WebLibraryItem& account : qAsConst(m_accounts)) {
            if (account.name == m_openAccountName && account.accountId == m_openAccountId) {
                OpenAccount(account.serial);
                break;
            }
        }
        break;
    }
    case 3: {
        m_items.clear();
        for (const WebLibraryItem& variant : qAsConst(m_variants)) {
            if (variant.name == m_openVariantName && variant.variantId == m_openVariantId) {
                OpenVariant(variant.serial);
                break;
            }
        }
        break;
    }
    default: break;
    }
    UpdateButtons();
}

void WebLibraryDockWidget::webItemSelectionChanged()
{
    UpdateButtons();
}

void WebLibraryDockWidget::UpdateButtons()
{
    for (QPushButton* button : {backButton, refreshButton, downloadButton, deleteButton, uploadButton, adminButton})
        button->setEnabled(false);
    uploadButton->hide();
    deleteButton->hide();
    adminButton->hide();
    const bool selected = !itemListWidget->selectedItems().isEmpty();
    refreshButton->setEnabled(m_level >= 1);
    backButton->setEnabled(m_level >= 2);
    uploadButton->setEnabled(m_level >= 2);
    downloadButton->setEnabled(m_level == 3 && selected);
    if (m_role >= 2) {
        uploadButton->show();
        deleteButton->show();
        uploadButton->setEnabled(true);
        deleteButton->setEnabled(m_level == 3 && selected);
    }
    if (m_role >= 3) {
        adminButton->show();
        adminButton->setEnabled(true);
    }
}

void WebLibraryDockWidget::on_searchLineEdit_textChanged(const QString& text)
{
    if (m_searchSuppressed || (text.isEmpty() && m_level != 3))
        return;
    m_level = 3;
    itemListWidget->clear();
    downloadProgressBar->setMaximum(int(m_items.size()));
    downloadProgressBar->show();
    for (int i = 0; i < m_items.size(); ++i) {
        const WebLibraryItem& item = m_items[i];
        downloadProgressBar->setValue(i);
        const bool hit = text.isEmpty()
                             ? item.accountId == m_openAccountId && item.variantId == m_openVariantId
                             : item.accountId == m_openAccountId
                                   && (item.name.contains(text, Qt::CaseInsensitive)
                                       || item.metadata.contains(text, Qt::CaseInsensitive));
        if (hit)
            ShowRecord(item);
    }
    downloadProgressBar->hide();
}

QString WebLibraryDockWidget::MetaDataToolTip(const QString& metadata)
{
    const QString labels[] = {tr("Brand : %1"), tr("SKU ID : %1"), tr("Type : %1"), tr("Structure ID : %1"),
                              tr("Other Info ID : %1")};
    const QStringList pieces = metadata.split(QLatin1Char('%'));
    QString tip;
    for (int i = 0; i < 5 && i < pieces.size(); ++i) {
        if (!pieces[i].isEmpty())
            tip += labels[i].arg(pieces[i]) + QLatin1Char('\n');
    }
    return tip;
}

void WebLibraryDockWidget::iconSizeChanged(bool)
{
    ApplyIconSize();
}

void WebLibraryDockWidget::ApplyIconSize()
{
    if (largeIconButton->isChecked()) {
        itemListWidget->setIconSize(QSize(128, 128));
        itemListWidget->setViewMode(QListView::IconMode);
    } else {
        itemListWidget->setIconSize(QSize(48, 48));
        itemListWidget->setViewMode(QListView::ListMode);
    }
}

void WebLibraryDockWidget::dockingChanged(Qt::DockWidgetArea area)
{
    if (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea) {
        setMinimumSize(100, 100);
        setMaximumSize(280, QWIDGETSIZE_MAX);
        iconLayout->setDirection(QBoxLayout::TopToBottom);
        horizontalSpacer->changeSize(1, 20, QSizePolicy::Fixed, QSizePolicy::Fixed);
        horizontalLayout->setAlignment(Qt::AlignRight);
    } else {
        setMinimumSize(300, 230);
        setMaximumSize(QWIDGETSIZE_MAX, 500);
        iconLayout->setDirection(QBoxLayout::LeftToRight);
        horizontalSpacer->changeSize(2000, 20, QSizePolicy::Expanding, QSizePolicy::Fixed);
        horizontalLayout->setAlignment(Qt::AlignLeft);
    }
    iconLayout->invalidate();
}

// --- Administration ------------------------------------------------------------------------------------

void WebLibraryDockWidget::on_adminButton_clicked()
{
    WarrowAdmin admin(m_server, m_userName, m_password, m_role, m_openAccountId, m_openAccountName, m_accounts, this);
    connect(&admin, &WarrowAdmin::adminAccountAdded, this, &WebLibraryDockWidget::webAdminAccountAdded);
    connect(&admin, &WarrowAdmin::adminUserAdded, this, &WebLibraryDockWidget::webAdminUserAdded);
    Prompt::Exec(admin);
}

void WebLibraryDockWidget::webAdminAccountAdded(const WebAdminAccountData& account)
{
    WebLibraryItem record;
    record.name = account.name;
    record.icon = account.icon.isNull() ? Picture(":/resource/webfolder.png") : account.icon;
    record.accountId = account.accountId;
    record.accountName = account.name;
    record.roleWord = QStringLiteral("administrator");
    record.level = 1;
    m_accounts.push_back(record);
    m_level = 1;
    itemListWidget->clear();
    for (const WebLibraryItem& cached : qAsConst(m_accounts))
        ShowRecord(cached);
}

void WebLibraryDockWidget::webAdminUserAdded(const WebAdminUserData& user)
{
    Prompt::Information(this, tr("New User Added"),
                        tr("User: %1 added to Account: %2").arg(user.userName, m_openAccountName));
}

// --- Progress ---------------------------------------------------------------------------------------------

void WebLibraryDockWidget::StepProgress(const QString& label)
{
    if (m_progress)
        m_progress->Step(label);
}

void WebLibraryDockWidget::FinishProgress()
{
    if (m_progress && m_progress->Sections().size() > 1)
        m_progress->EndSection();
}

// --- Pictures ---------------------------------------------------------------------------------------------

QImage WebLibraryDockWidget::DecorateThumbnail(const QImage& picture, bool badge)
{
    QImage result(picture.size().isEmpty() ? QSize(kThumbnailWidth, kThumbnailHeight) : picture.size(),
                  QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(BadgePen(QColor(33, 62, 84)));
    painter.setBrush(QColor(128, 128, 128));
    painter.drawRoundedRect(QRectF(1, 1, result.width() - 2, result.height() - 2), 20, 20);
    painter.drawImage(0, 0, picture);
    if (badge)
        DrawBadge(painter, QRectF(99, 111, 20, 20), QRectF(100, 111, 20, 20), 10);
    return result;
}

void WebLibraryDockWidget::StampBadge(QImage& picture)
{
    if (picture.isNull())
        return;
    if (picture.format() != QImage::Format_ARGB32_Premultiplied && picture.format() != QImage::Format_ARGB32
        && picture.format() != QImage::Format_RGB32)
        picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = picture.width();
    const int h = picture.height();
    DrawBadge(painter, QRectF(w - 31, h - 31, 20, 20), QRectF(w - 28, h - 28, 20, 20), 14);
}

Model WebLibraryDockWidget::ModelFromMesh(const Mesh& mesh, const Material& material, const QString& name)
{
    Model model;
    model.metadata.filename = name;
    model.metadata.name = name;
    Mesh only = mesh;
    only.materialIndex = 0;
    model.meshes = {only};
    model.materials = {material};
    Node root;
    root.name = name;
    root.children = {1};
    Node holder;
    holder.name = name;
    holder.parent = 0;
    holder.meshes = {0};
    model.nodes = {root, holder};
    model.rootNode = 0;
    model.RebuildMeshTrees();
    return model;
}

Model WebLibraryDockWidget::MaterialSphereModel(const Material& material)
{
    Model model;
    try {
        LoadSingleObject(QStringLiteral(":/resource/matsphere.mdl"), model);
    } catch (const Exception&) {
        // Without the sphere the material still gets a model, with nothing to draw.
    }
    if (model.materials.isEmpty())
        model.materials.push_back(Material(false, false));
    if (!model.meshes.isEmpty())
        model.meshes[0].materialIndex = 0;
    model.materials[0] = material;
    return model;
}

QImage WebLibraryDockWidget::RenderThumbnail(Model& model, int width, int height)
{
    if (!m_document)
        return {};
    try {
        return OffscreenRenderer::ModelPicture(model, m_document->CurrentFrame(), width, height,
                                               m_thumbnailContext.get());
    } catch (const Exception& e) {
        Q_EMIT m_document->updateStatus(tr("Warrow: no thumbnail drawn (%1)").arg(e.Message()), 0);
    }
    return {};
}

void WebLibraryDockWidget::OpenThumbnailContext()
{
    try {
        m_thumbnailContext = std::make_unique<OffscreenContext>();
    } catch (const Exception&) {
        m_thumbnailContext.reset();
    }
}

// --- Upload -------------------------------------------------------------------------------------------------

QVector<UploadOptionEntry> WebLibraryDockWidget::UploadEntries(const QVector<Model>& models, Progress& progress)
{
    int meshes = 0;
    int materials = 0;
    for (const Model& model : models) {
        meshes += int(model.meshes.size());
        materials += int(model.materials.size());
    }
    progress.BeginSection(1 + 2 * int(models.size()) + meshes + materials, QString());
    OpenThumbnailContext();
    QVector<UploadOptionEntry> entries;
    const auto header = [&entries](const QString& name, int category) {
        UploadOptionEntry entry;
        entry.name = name;
        entry.header = true;
        entry.category = category;
        entries.push_back(entry);
    };
    const auto candidate = [&entries, &progress](const QString& name, int category, int model, int sub,
                                                 const QImage& thumbnail) {
        UploadOptionEntry entry;
        entry.name = name;
        entry.selectable = true;
        entry.checked = true;
        entry.category = category;
        entry.modelIndex = model;
        entry.subIndex = sub;
        entry.thumbnail = thumbnail;
        entries.push_back(entry);
        progress.Step();
    };
    header(tr("Models"), UploadOptionEntry::Models);
    for (int i = 0; i < models.size(); ++i) {
        Model copy = models[i];
        candidate(models[i].metadata.name, UploadOptionEntry::Models, i, -1,
                  RenderThumbnail(copy, kPreviewSide, kPreviewSide));
    }
    header(tr("Meshes"), UploadOptionEntry::Meshes);
    for (int i = 0; i < models.size(); ++i) {
        const Model& model = models[i];
        for (int j = 0; j < model.meshes.size(); ++j) {
            const Mesh& mesh = model.meshes[j];
            const QString name = mesh.name.isEmpty() ? model.metadata.name + QStringLiteral(" Mesh ") + QString::number(j)
                                                     : mesh.name;
            const Material material = int(mesh.materialIndex) < model.materials.size()
                                          ? model.materials[int(mesh.materialIndex)]
                                          : Material(false, false);
            Model single = ModelFromMesh(mesh, material, name);
            candidate(name, UploadOptionEntry::Meshes, i, j, RenderThumbnail(single, kThumbnailWidth, kThumbnailHeight));
        }
    }
    header(tr("Materials"), UploadOptionEntry::Materials);
    for (int i = 0; i < models.size(); ++i) {
        for (int k = 0; k < models[i].materials.size(); ++k) {
            Model sphere = MaterialSphereModel(models[i].materials[k]);
            candidate(models[i].materials[k].Name(), UploadOptionEntry::Materials, i, k,
                      RenderThumbnail(sphere, kThumbnailWidth, kThumbnailHeight));
        }
    }
    header(tr("Environments"), UploadOptionEntry::Environments);
    const QString environmentName = m_document ? m_document->environmentName : QString();
    const QString environmentFile = SharedDataFolder() + QStringLiteral("/Maps/") + environmentName + QStringLiteral(".env");
    QImage preview;
    try {
        Environment environment;
        if (QFileInfo(environmentFile).isFile() && LoadSingleObject(environmentFile, environment))
            preview = environment.metadata.preview;
    } catch (const Exception&) {
        // The entry stays without a picture; the upload reports the file if it is still unreadable.
    }
    m_thumbnailContext.reset();
    candidate(environmentName, UploadOptionEntry::Environments, -1, -1, preview);
    entries.back().filePath = environmentFile;
    progress.EndSection();
    return entries;
}

void WebLibraryDockWidget::on_uploadButton_clicked()
{
    const QVector<Model> models = m_document ? m_document->models : QVector<Model>();
    m_progress.reset();
    if (models.isEmpty()) {
        Prompt::Warning(this, tr("Warrow Web Library Upload Error"), tr("Error: No Model Data was found to upload."));
        return;
    }
    QVector<UploadOptionEntry> entries;
    {
        SplitProgressDialog scan(tr("Finding Scene Components..."), tr("Finding Scene Components... Please Wait"),
                                 false, true, nullptr);
        entries = UploadEntries(models, scan);
    }
    WarrowUploadOptions options(tr("Warrow Upload"), &entries, this);
    if (Prompt::Exec(options) != QDialog::Accepted)
        return;
    QVector<UploadOptionEntry> chosen;
    for (const UploadOptionEntry& entry : qAsConst(entries)) {
        if (entry.checked && entry.selectable)
            chosen.push_back(entry);
    }
    if (!chosen.isEmpty())
        UploadSelection(chosen, options.MetaData());
}

void WebLibraryDockWidget::UploadSelection(const QVector<UploadOptionEntry>& entries, const QString& metaData)
{
    // A private folder of our own (random name, owner only), removed with everything in it once the
    // queue has ended; each item lies in a sub-folder that its uploader removes after sending.
    if (!m_uploadFolder || m_uploaders.isEmpty())
        m_uploadFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/webupload-XXXXXX"));
    if (!m_uploadFolder->isValid()) {
        m_uploadFolder.reset();
        Prompt::Warning(this, tr("Warrow Export Error"), tr("Failed to create a export folder. "));
        return;
    }
    m_progress = std::make_unique<SplitProgressDialog>(tr("Warrow Uploader"), tr("Uploading files to Warrow"), false,
                                                       true, nullptr);
    m_progress->setLabel(tr("Creating WarRow Upload Data.... Please Wait"));
    m_progress->BeginSection(2 * int(entries.size()), QString());
    const bool idle = m_uploaders.isEmpty();
    const QVector<Model> models = m_document ? m_document->models : QVector<Model>();
    static int s_itemFolder = 0;
    OpenThumbnailContext();
    for (const UploadOptionEntry& entry : entries) {
        if (entry.header || !entry.checked)
            continue;
        const QString category = CategoryOfUpload(entry.category);
        const WebLibraryItem* folder = nullptr;
        for (const WebLibraryItem& variant : qAsConst(m_variants)) {
            if (variant.accountId == m_openAccountId && variant.name == category) {
                folder = &variant;
                break;
            }
        }
        if (folder == nullptr || folder->variantId.isEmpty() || folder->name.isEmpty() || m_openAccountId.isEmpty()) {
            m_progress->Step();
            continue;
        }
        const QString name = entry.name.trimmed();
        const QString itemFolder = m_uploadFolder->filePath(QString::number(++s_itemFolder));
        try {
            if (!WarrowNetwork::IsSafeName(name))
                KA_THROW(tr("%1 cannot be a file name of the online library.").arg(name), 0);
            if (!QDir().mkpath(itemFolder))
                KA_THROW(tr("Unable to write to %1").arg(itemFolder), 0);
            const bool inModel = entry.modelIndex >= 0 && entry.modelIndex < models.size();
            switch (entry.category) {
            case UploadOptionEntry::Models:
                if (inModel)
                    UploadModel(name, models[entry.modelIndex], *folder, metaData, itemFolder);
                break;
            case UploadOptionEntry::Meshes:
                if (inModel && entry.subIndex >= 0 && entry.subIndex < models[entry.modelIndex].meshes.size()) {
                    const Model& model = models[entry.modelIndex];
                    const Mesh& mesh = model.meshes[entry.subIndex];
                    const Material material = int(mesh.materialIndex) < model.materials.size()
                                                  ? model.materials[int(mesh.materialIndex)]
                                                  : Material(false, false);
                    UploadMesh(name, mesh, material, *folder, metaData, itemFolder);
                }
                break;
            case UploadOptionEntry::Materials:
                if (inModel && entry.subIndex >= 0 && entry.subIndex < models[entry.modelIndex].materials.size())
                    UploadMaterial(name, models[entry.modelIndex].materials[entry.subIndex], *folder, metaData,
                                   itemFolder);
                break;
            default: {
                Environment environment;
                LoadSingleObject(entry.filePath, environment);
                UploadEnvironment(name, environment, *folder, metaData, itemFolder);
                break;
            }
            }
        } catch (const Exception& e) {
            QDir(itemFolder).removeRecursively();
            Prompt::Warning(this, tr("Warrow Upload Error"), tr("%1 is not uploaded:\n\n%2").arg(name, e.Message()));
        }
        m_progress->Step();
    }
    m_thumbnailContext.reset();
    if (idle && !m_uploaders.isEmpty()) {
        StartNextUpload();
    } else if (m_uploaders.isEmpty()) {
        FinishProgress();
        m_uploadFolder.reset();
    }
}

template <typename Write>
void WebLibraryDockWidget::QueueUpload(const QString& name, int type, const QImage& icon, const QString& extension,
                                       const WebLibraryItem& folder, const QString& metaData,
                                       const QString& uploadFolder, const Write& write)
{
    const QString file = QDir(uploadFolder).filePath(name + extension);
    const QString iconFile = QDir(uploadFolder).filePath(name + QStringLiteral(".png"));
    write(file);
    if (!icon.save(iconFile, "PNG"))
        KA_THROW(tr("Unable to write to %1").arg(iconFile), 0);
    WebLibraryItem record;
    record.name = name;
    record.level = 3;
    record.type = type;
    record.icon = QIcon(QPixmap::fromImage(icon));
    record.variantId = folder.variantId;
    record.variantName = folder.name;
    record.accountId = m_openAccountId;
    record.accountName = m_openAccountName;
    record.metadata = metaData;
    record.dataSize = quint64(QFileInfo(file).size());
    auto* uploader = new WarrowUploader(record, this);
    connect(uploader, &WarrowUploader::fileUploaded, this, &WebLibraryDockWidget::fileUploadedFinished);
    m_uploaders.append(uploader);
    m_pending.insert(uploader, PendingTransfer{uploader, uploadFolder, file, iconFile, {}});
}

void WebLibraryDockWidget::UploadModel(const QString& name, Model model, const WebLibraryItem& folder,
                                       const QString& metaData, const QString& uploadFolder)
{
    const QImage icon = DecorateThumbnail(RenderThumbnail(model, kThumbnailWidth, kThumbnailHeight), true);
    model.metadata.icon = QIcon(QPixmap::fromImage(icon));
    model.metadata.name = name;
    QueueUpload(name, 2, icon, QStringLiteral(".mdl"), folder, metaData, uploadFolder,
                [&model](const QString& file) { SaveSingleObject(file, model, {}, 4); });
}

void WebLibraryDockWidget::UploadMesh(const QString& name, const Mesh& mesh, const Material& material,
                                      const WebLibraryItem& folder, const QString& metaData,
                                      const QString& uploadFolder)
{
    Model model = ModelFromMesh(mesh, material, name);
    const QImage icon = DecorateThumbnail(RenderThumbnail(model, kThumbnailWidth, kThumbnailHeight), true);
    model.metadata.icon = QIcon(QPixmap::fromImage(icon));
    QueueUpload(name, 3, icon, QStringLiteral(".mdl"), folder, metaData, uploadFolder,
                [&model](const QString& file) { SaveSingleObject(file, model, {}, 4); });
}

void WebLibraryDockWidget::UploadMaterial(const QString& name, Material material, const WebLibraryItem& folder,
                                          const QString& metaData, const QString& uploadFolder)
{
    material.SetName(name);
    QImage icon = material.Icon().pixmap(kThumbnailWidth, kThumbnailHeight).toImage();
    if (icon.isNull()) {
        Model sphere = MaterialSphereModel(material);
        icon = DecorateThumbnail(RenderThumbnail(sphere, kThumbnailWidth, kThumbnailHeight), false);
    }
    QueueUpload(name, 4, icon, QStringLiteral(".mat"), folder, metaData, uploadFolder,
                [&material](const QString& file) { SaveSingleObject(file, material, {}, 4); });
}

void WebLibraryDockWidget::UploadEnvironment(const QString& name, Environment environment,
                                             const WebLibraryItem& folder, const QString& metaData,
                                             const QString& uploadFolder)
{
    QImage picture(kThumbnailWidth, kThumbnailHeight, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 39, 128, 64), environment.metadata.preview, QRectF(0, 0, 220, 110));
    }
    const QImage icon = DecorateThumbnail(picture, true);
    StampBadge(environment.metadata.preview);
    QueueUpload(name, 5, icon, QStringLiteral(".env"), folder, metaData, uploadFolder,
                [&environment](const QString& file) { SaveSingleObject(file, environment, {}, 4); });
}

void WebLibraryDockWidget::StartNextUpload()
{
    while (!m_uploaders.isEmpty()) {
        WarrowUploader* uploader = m_uploaders.first();
        const PendingTransfer pending = m_pending.value(uploader);
        // The files are opened only now, so a long queue holds two open files at a time.
        if (uploader->PrepareUpload(QUrl(m_server + QStringLiteral("/dataupload.php")), m_userName, m_password,
                                    pending.folder, pending.file, pending.icon)) {
            if (m_progress)
                m_progress->setLabel(tr("Uploading : %1").arg(uploader->Item().name));
            uploader->StartUpload();
            return;
        }
        const QString name = uploader->Item().name;
        const QString reason = uploader->ErrorText();
        m_uploaders.removeFirst();
        m_pending.remove(uploader);
        uploader->deleteLater();
        QDir(pending.folder).removeRecursively();
        StepProgress(QString());
        Prompt::Warning(this, tr("Warrow Upload Error"), tr("%1 is not uploaded:\n\n%2").arg(name, reason));
    }
    FinishProgress();
    m_uploadFolder.reset();
}

void WebLibraryDockWidget::fileUploadedFinished(WarrowUploader* uploader, const QString&, const QString& reply)
{
    WebLibraryItem record = uploader->Item();
    const QString failure = uploader->ErrorText();
    const bool wasQueued = m_uploaders.removeOne(uploader);
    m_pending.remove(uploader);
    uploader->deleteLater();
    if (wasQueued && !m_uploaders.isEmpty()) {
        StepProgress(QString());
        StartNextUpload();
    } else if (m_uploaders.isEmpty()) {
        FinishProgress();
        m_uploadFolder.reset();
    }
    if (WarrowProtocol::UploadSucceeded(reply)) {
        record.objectId = WarrowProtocol::UploadedObjectId(reply);
        if (!record.objectId.isEmpty())
            AddUploadedItem(record);
        return;
    }
    Prompt::Warning(this, tr("Warrow Upload Error"),
                    tr("%1 was not uploaded:\n\n%2").arg(record.name, reply.isEmpty() ? failure : reply));
}

void WebLibraryDockWidget::AddUploadedItem(const WebLibraryItem& record)
{
    m_items.push_back(record);
    if (m_level == 3 && record.variantId == m_openVariantId && record.variantName == m_openVariantName) {
        ShowRecord(record);
        itemListWidget->update();
    }
}

// --- Download -----------------------------------------------------------------------------------------------

QString WebLibraryDockWidget::DownloadPath(const WebLibraryItem& record) const
{
    if (!WarrowNetwork::IsSafeName(record.name) || !WarrowNetwork::IsSafeName(record.accountName))
        return {};
    const QString shared = SharedDataFolder();
    QString root;
    QString path;
    switch (record.type) {
    case 2:
    case 3:
        root = shared + QStringLiteral("/Models");
        path = root + QLatin1Char('/') + record.accountName + QLatin1Char('/') + record.name + QStringLiteral(".mdl");
        break;
    case 4:
        root = shared + QStringLiteral("/Materials");
        path = root + QLatin1Char('/') + record.accountName + QLatin1Char('/') + record.name + QStringLiteral(".mat");
        break;
    case 5:
        root = shared + QStringLiteral("/Maps");
        path = root + QLatin1Char('/') + record.name + QStringLiteral(" (") + record.accountName + QStringLiteral(").env");
        break;
    default: return {};
    }
    const QString cleanRoot = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    const QString cleanPath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return cleanPath.startsWith(cleanRoot + QLatin1Char('/')) ? cleanPath : QString();
}

void WebLibraryDockWidget::on_downloadButton_clicked()
{
    if (Prompt::Information(this, tr("Download"), tr("Are you sure you want to download the selected files to your system."),
                            PromptButton::Yes | PromptButton::No)
        != PromptButton::Yes)
        return;
    const QList<QListWidgetItem*> selected = itemListWidget->selectedItems();
    m_progress = std::make_unique<SplitProgressDialog>(tr("Warrow Downloader"), tr("Downloading files from Warrow"),
                                                       false, true, nullptr);
    m_progress->setLabel(tr("Creating WarRow DownloadData Data.... Please Wait"));
    m_progress->BeginSection(2 * int(selected.size()), QString());
    // A forgotten download writes nothing: its temporary file goes with it.
    for (WarrowDownloader* downloader : std::exchange(m_downloaders, {})) {
        m_pending.remove(downloader);
        downloader->disconnect(this);
        delete downloader;
    }
    QStringList refused;
    for (QListWidgetItem* entry : selected) {
        const WebLibraryItem* record = FindSerial(m_items, entry->data(Qt::UserRole).toUInt());
        if (record == nullptr || record->type < 2 || record->type > 5)
            continue;
        const QString extension = WarrowProtocol::FileExtension(
            record->type == 2 ? QStringLiteral("Models")
                              : record->type == 3 ? QStringLiteral("Meshes")
                                                  : record->type == 4 ? QStringLiteral("Materials") : QStringLiteral("Lighting"));
        const QString path = DownloadPath(*record);
        const QUrl url = WarrowNetwork::FileUrl(m_server, QStringLiteral("data"),
                                                {record->accountId, record->variantId, record->objectId, record->name},
                                                extension);
        if (path.isEmpty() || url.isEmpty()) {
            refused << record->name;
            continue;
        }
        if (record->type != 5)
            QDir().mkpath(QFileInfo(path).absolutePath());
        auto* downloader = new WarrowDownloader(*record, this);
        connect(downloader, &WarrowDownloader::downloadedFileToDisk, this, &WebLibraryDockWidget::downloadOfFileFinished);
        connect(downloader, &WarrowDownloader::downloadFailed, this,
                [this](WarrowDownloader* d, const QString& message) { DownloadEnded(d, QString(), message); });
        m_downloaders.append(downloader);
        m_pending.insert(downloader, PendingTransfer{downloader, {}, path, {}, url});
        m_progress->Step();
    }
    if (!refused.isEmpty())
        Prompt::Warning(this, tr("Warrow Download Error"),
                        tr("These items have names that cannot be library files and are not downloaded:\n\n%1")
                            .arg(refused.join(QLatin1Char('\n'))));
    StartNextDownload();
}

void WebLibraryDockWidget::StartNextDownload()
{
    while (!m_downloaders.isEmpty()) {
        WarrowDownloader* downloader = m_downloaders.first();
        const PendingTransfer pending = m_pending.value(downloader);
        // The temporary file beside the destination is made only when the download starts.
        if (downloader->PrepareDownloadToFile(pending.url, pending.file)) {
            if (m_progress)
                m_progress->setLabel(tr("Downloading : %1").arg(downloader->Item().name));
            downloader->StartDownloadToFile();
            return;
        }
        const QString name = downloader->Item().name;
        const QString reason = downloader->ErrorText();
        m_downloaders.removeFirst();
        m_pending.remove(downloader);
        downloader->deleteLater();
        StepProgress(QString());
        Prompt::Warning(this, tr("Warrow Download Error"), tr("%1 is not downloaded:\n\n%2").arg(name, reason));
    }
    FinishProgress();
}

void WebLibraryDockWidget::downloadOfFileFinished(WarrowDownloader* downloader, const QString& path)
{
    DownloadEnded(downloader, path, QString());
}

void WebLibraryDockWidget::DownloadEnded(WarrowDownloader* downloader, const QString& path, const QString& failure)
{
    WebLibraryItem record = downloader->Item();
    const bool wasQueued = m_downloaders.removeOne(downloader);
    m_pending.remove(downloader);
    downloader->deleteLater();
    if (!wasQueued)
        return;
    if (!m_downloaders.isEmpty()) {
        StepProgress(QString());
        StartNextDownload();
    } else {
        FinishProgress();
    }
    if (!failure.isEmpty()) {
        Prompt::Warning(this, tr("Warrow Download Error"), tr("%1 is not downloaded:\n\n%2").arg(record.name, failure));
        return;
    }
    if (!QFileInfo(path).isFile())
        return;
    try {
        if (record.type == 2) {
            Model model;
            LoadSingleObject(path, model);
            model.metadata.filename = path;
            model.metadata.category = record.accountName;
            model.metadata.icon = record.icon;
            SaveSingleObject(path, model, {}, 4);
        } else if (record.type == 4) {
            Material material;
            LoadSingleObject(path, material);
        } else if (record.type == 5) {
            Environment environment;
            LoadSingleObject(path, environment);
        }
    } catch (const Exception& e) {
        // A file that passed the download's checks but does not read is no library item.
        QFile::remove(path);
        Prompt::Warning(this, tr("Warrow Download Error"), tr("%1 is not downloaded:\n\n%2").arg(record.name, e.Message()));
        return;
    }
    AnnounceDownload(record);
}

void WebLibraryDockWidget::AnnounceDownload(const WebLibraryItem& record)
{
    if (!m_document)
        return;
    if (record.type == 2 || record.type == 3)
        Q_EMIT m_document->updateModelLibrary();
    else if (record.type == 4)
        Q_EMIT m_document->updateMaterialLibrary();
    else if (record.type == 5)
        Q_EMIT m_document->newEnvironmentAdded(record.name, false);
}

// --- Delete -------------------------------------------------------------------------------------------------

void WebLibraryDockWidget::on_deleteButton_clicked()
{
    const QList<QListWidgetItem*> selected = itemListWidget->selectedItems();
    if (selected.isEmpty())
        return;
    const QString question =
        selected.size() > 1
            ? tr(" Deleting files from Warrow cannot be undone.") + QStringLiteral("\n\n")
                  + tr("Are you sure you want to delete the %1 selected file(s)? ").arg(selected.size())
            : tr("Deleting a file from Warrow cannot be undone.") + QStringLiteral("\n\n")
                  + tr("Are you sure you want to delete the selected file? ");
    if (Prompt::Warning(this, tr("File Deletion Warning"), question, PromptButton::Yes | PromptButton::No, PromptButton::No)
        != PromptButton::Yes)
        return;
    const bool idle = m_deleters.isEmpty();
    for (QListWidgetItem* entry : selected) {
        const unsigned int serial = entry->data(Qt::UserRole).toUInt();
        const WebLibraryItem* record = serial != 0 ? FindSerial(m_items, serial) : nullptr;
        if (record == nullptr)
            continue;
        // The entry waits, greyed, for the service's answer: it leaves only when the service
        // confirms the removal.
        entry->setFlags(entry->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        auto* deleter = new WarrowDeleter(*record, this);
        connect(deleter, &WarrowDeleter::deleterFinished, this, &WebLibraryDockWidget::fileDeleterFinished);
        m_deleters.append(deleter);
    }
    if (idle)
        StartNextDelete();
}

void WebLibraryDockWidget::StartNextDelete()
{
    while (!m_deleters.isEmpty()) {
        WarrowDeleter* deleter = m_deleters.first();
        const WebLibraryItem& record = deleter->Item();
        if (deleter->PrepareDelete(QUrl(m_server + QStringLiteral("/dataremove.php")), m_userName, m_password,
                                   record.accountId, record.variantId, record.objectId)) {
            deleter->StartDelete();
            return;
        }
        m_deleters.removeFirst();
        deleter->deleteLater();
        fileDeleterFinished(deleter, QString());
    }
}

void WebLibraryDockWidget::fileDeleterFinished(WarrowDeleter* deleter, const QString& reply)
{
    const WebLibraryItem record = deleter->Item();
    const QString failure = deleter->ErrorText();
    const bool wasQueued = m_deleters.removeOne(deleter);
    deleter->deleteLater();
    const QString removedId = WarrowProtocol::DeletedObjectId(reply);
    const bool removed = WarrowProtocol::DeleteSucceeded(reply) && !removedId.isEmpty();
    if (removed) {
        QVector<unsigned int> gone;
        for (int i = m_items.size() - 1; i >= 0; --i) {
            if (m_items[i].objectId == removedId) {
                gone.push_back(m_items[i].serial);
                m_items.remove(i);
            }
        }
        for (int row = itemListWidget->count() - 1; row >= 0; --row) {
            if (gone.contains(itemListWidget->item(row)->data(Qt::UserRole).toUInt()))
                delete itemListWidget->takeItem(row);
        }
    } else {
        for (int row = 0; row < itemListWidget->count(); ++row) {
            QListWidgetItem* entry = itemListWidget->item(row);
            if (entry->data(Qt::UserRole).toUInt() == record.serial)
                entry->setFlags(entry->flags() | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
    }
    if (wasQueued && !m_deleters.isEmpty())
        StartNextDelete();
    if (!removed)
        Prompt::Warning(this, tr("Warrow Delete Error"),
                        tr("%1 was not deleted:\n\n%2").arg(record.name, reply.isEmpty() ? failure : reply));
}

} // namespace ka
