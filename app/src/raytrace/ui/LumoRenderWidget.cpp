#include "raytrace/ui/LumoRenderWidget.h"

#include "raytrace/LumoRenderer.h"
#include "raytrace/SheepNode.h"
#include "raytrace/loader/LibraryInfo.h"
#include "raytrace/loader/Loader.h"
#include "raytrace/loader/Messages.h"
#include "raytrace/ui/RaytraceView.h"
#include "raytrace/ui/RenderNodeSecret.h"

#include "common/AppGlobals.h"
#include "common/CustomEvents.h"
#include "dialogs/Screenshot.h"
#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QSettings>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <vector>

namespace ka {

namespace {

constexpr int kPanelStartDelayMs = 500;
const QString kPanelSamplesKey = QStringLiteral("LumoRenderer/SamplesIndex");

int StoredRenderer()
{
    QSettings* settings = AppGlobals::Settings();
    return LumoRenderWidget::ConfiguredRenderer(
        settings ? settings->value(QStringLiteral("Preferences/lumoLocal"), 1).toInt() : 1);
}

} // namespace

int LumoRenderWidget::ConfiguredRenderer(int stored)
{
    if (stored >= 100)
        return stored;
    return stored == 1 ? 101 : 102;
}

QString LumoRenderWidget::RendererDisplayName(int identifier)
{
    switch (identifier) {
    case 102: return QStringLiteral("Intel CPU Distributed");
    case 103: return QStringLiteral("NVidia GPU");
    case 104: return QStringLiteral("NVidia GPU Distributed");
    case 105: return QStringLiteral("AMD GPU");
    case 106: return QStringLiteral("AMD GPU Distributed");
    default: return QStringLiteral("Intel CPU");
    }
}

LumoRenderWidget::LumoRenderWidget(QSharedPointer<Document> document, QWidget* parent)
    : QWidget(parent), m_parent(parent)
{
    lu::AddMessageFunction(&LumoRenderWidget::AppendRendererMessage, this);
    setupUi(this);
    lumoMessagesEdit->hide();
    pauseButton->setText(tr("Start"));
    statusLabel->clear();
    // The status is one line whatever it says, so that it never takes height from the picture
    // (whose new size would start a render). The short ones show whole in the dock's first-layout
    // width; a longer one (a task, the nodes a picture went without) is cut at the label's edge and
    // shows whole as its tip.
    int room = 0;
    for (const QString& text : {tr("Initializing..."), tr("Rendering %1%").arg(100), tr("Finished")})
        room = std::max(room, statusLabel->fontMetrics().horizontalAdvance(text));
    statusLabel->setMinimumWidth(room + statusLabel->contentsMargins().left() + statusLabel->contentsMargins().right() +
                                 statusLabel->fontMetrics().averageCharWidth());
    // Room the row has beyond its controls goes to the status rather than the spacer beside it, so
    // that a wider dock shows more of a long one.
    horizontalLayout->setStretchFactor(statusLabel, 1);

    auto* menu = new QMenu(this);
    m_hideRearFacing = menu->addAction(tr("Hide Rear Facing Labels and Displacement"));
    m_hideRearFacing->setCheckable(true);
    connect(m_hideRearFacing, &QAction::triggered, this, &LumoRenderWidget::enableHideRearFacingActionTriggered);
    m_snapshot = menu->addAction(tr("Take a Snapshot"));
    connect(m_snapshot, &QAction::triggered, this, &LumoRenderWidget::takeSnapShotTriggered);
    optionsButton->setMenu(menu);

    m_startTimer.setSingleShot(true);
    m_startTimer.setInterval(kPanelStartDelayMs);
    connect(&m_startTimer, &QTimer::timeout, this, &LumoRenderWidget::startRaytracer);

    SetDocument(std::move(document));
    CreateRenderer();
    SetRunning(false);
}

LumoRenderWidget::~LumoRenderWidget()
{
    lu::RemoveMessageFunction(&LumoRenderWidget::AppendRendererMessage);
}

void LumoRenderWidget::AppendRendererMessage(const char* source, const char* text, void* user)
{
    auto* panel = static_cast<LumoRenderWidget*>(user);
    const QString line = QStringLiteral("%1 : %2").arg(QString::fromUtf8(source ? source : ""),
                                                        QString::fromUtf8(text ? text : ""));
    QPointer<QPlainTextEdit> box(panel->lumoMessagesEdit);
    QMetaObject::invokeMethod(
        panel,
        [box, line] {
            if (box)
                box->appendPlainText(line);
        },
        Qt::AutoConnection);
}

RaytraceView* LumoRenderWidget::View() const
{
    if (previewLayout->count() == 0)
        return nullptr;
    return qobject_cast<RaytraceView*>(previewLayout->itemAt(0)->widget());
}

void LumoRenderWidget::SetDocument(QSharedPointer<Document> document)
{
    m_document = std::move(document);
    if (m_document)
        m_hideRearFacing->setChecked(m_document->hideRearFacingRTElements);
    if (RaytraceView* view = View())
        view->SetDocument(m_document);
}

void LumoRenderWidget::CreateRenderer()
{
    const int configured = StoredRenderer();
    int chosen = -1;
    const int count = lu::EnumerateLibraries(nullptr);
    if (count > 0) {
        std::vector<lu::LibraryInfo> libraries(static_cast<std::size_t>(count));
        const int filled = std::min(count, lu::EnumerateLibraries(libraries.data()));
        for (int i = 0; i < filled; ++i)
            if (libraries[static_cast<std::size_t>(i)].identifier == configured)
                chosen = configured;
    }
    if (LumoRenderer::RendererName(chosen).isEmpty())
        return;
    if (lu::GetLibraryFlags(chosen) & 1) {
        if (QSettings* settings = AppGlobals::Settings())
            SendSheepToRenderer(ReadSheepSettings(*settings));
        SendSheepSecret(RenderNodeSecret::Read());
    }
    auto* view = new RaytraceView(m_document, chosen, this);

    const bool quality = chosen == 103 || chosen == 104;
    m_refilling = true;
    samplesComboBox->clear();
    if (quality)
        samplesComboBox->addItems({tr("Fastest"), tr("Fast Quality"), tr("Highest Quality")});
    else
        samplesComboBox->addItems({QStringLiteral("32"), QStringLiteral("64"), QStringLiteral("128"),
                                   QStringLiteral("256"), QStringLiteral("512"), QStringLiteral("1024")});
    m_refilling = false;
    samplesComboBox->show();
    samplesLabel->show();
    if (!quality)
        view->SetNumSamples(RaytraceView::SampleCount(samplesComboBox->currentIndex()));

    connect(view, &RaytraceView::intermediateRenderAvailable, this, &LumoRenderWidget::on_intermediateRenderAvailable);
    connect(view, &RaytraceView::finalRenderAvailable, this, &LumoRenderWidget::on_finalRenderAvailable);
    connect(view, &RaytraceView::renderError, this, &LumoRenderWidget::on_renderError);
    connect(view, &RaytraceView::currentTaskChanged, this, &LumoRenderWidget::on_currentTaskChanged);
    previewLayout->addWidget(view);
    previewGroup->setTitle(tr("Preview - ") + RendererDisplayName(chosen));
    // The refilled list goes back to the stored sample count, so a renderer made again (another
    // renderer chosen in the preferences) renders with the count the user chose.
    QSettings* settings = AppGlobals::Settings();
    const int stored = settings ? settings->value(kPanelSamplesKey, 0).toInt() : 0;
    if (stored != samplesComboBox->currentIndex())
        samplesComboBox->setCurrentIndex(stored);
}

void LumoRenderWidget::RecreateRenderer()
{
    RaytraceView* view = View();
    if (!view)
        return;
    StopRaytracer();
    previewLayout->removeWidget(view);
    delete view;
    CreateRenderer();
}

void LumoRenderWidget::SetRunning(bool running)
{
    m_running = running;
    pauseButton->setText(running ? tr("Pause") : tr("Start"));
    // Whatever stops the panel stops a Start that has not reached the view yet, or the view would
    // start rendering under "Start" once the delay is over.
    if (!running)
        m_startTimer.stop();
}

void LumoRenderWidget::SetStatus(const QString& text)
{
    statusLabel->setText(text);
    statusLabel->setToolTip(text);
    statusLabel->repaint();
}

void LumoRenderWidget::StopRaytracer()
{
    SetRunning(false);
    SetStatus(QString());
    if (RaytraceView* view = View())
        view->StopAndClear();
}

QSize LumoRenderWidget::RenderSize() const
{
    if (RaytraceView* view = View())
        return view->size();
    return size();
}

void LumoRenderWidget::on_pauseButton_clicked()
{
    RaytraceView* view = View();
    if (!view)
        return;
    if (!m_running) {
        SetRunning(true);
        SetStatus(tr("Initializing..."));
        m_startTimer.start();
        return;
    }
    SetRunning(false);
    SetStatus(QString());
    // Sent, not posted: the view stops at the click, so the frames still queued for it are the
    // stopped render's and are dropped, and none of them puts "Rendering" back under "Start".
    QEvent stop{QEvent::Type(ZUNOStopRaytracerEventType)};
    QCoreApplication::sendEvent(view, &stop);
}

void LumoRenderWidget::startRaytracer()
{
    if (RaytraceView* view = View())
        QCoreApplication::postEvent(view, new QEvent(QEvent::Type(ZUNOStartRaytracerEventType)));
}

void LumoRenderWidget::on_samplesComboBox_currentIndexChanged(int index)
{
    if (m_refilling)
        return;
    if (RaytraceView* view = View())
        view->SetNumSamples(RaytraceView::SampleCount(index));
    if (QSettings* settings = AppGlobals::Settings())
        settings->setValue(kPanelSamplesKey, samplesComboBox->currentIndex());
}

void LumoRenderWidget::on_intermediateRenderAvailable(float progress)
{
    // After a finished picture the view renders again by itself when the scene, the camera or the
    // sample count changes: while it renders, the button offers the Pause. Only a running view
    // passes frames on (those of a stopped render it drops), so a late frame of a render the user
    // paused never brings the button back.
    if (RaytraceView* view = View(); view && view->IsRendering() && !m_running)
        SetRunning(true);
    if (!isVisible())
        return;
    SetStatus(tr("Rendering %1%").arg(int(progress * 100.0f)));
}

void LumoRenderWidget::on_finalRenderAvailable()
{
    // The image has all its samples: nothing is left to pause.
    SetRunning(false);
    if (!isVisible())
        return;
    // A distributed renderer says which nodes the picture went without (one that dropped out
    // part way had its share rendered by the others).
    const int renderer = StoredRenderer();
    QString notice;
    if (lu::GetLibraryFlags(renderer) & 1) {
        std::vector<char> text(4096, '\0');
        if (lu::GetLibraryParameter(renderer, "render notice", text.data(), int(text.size())))
            notice = QString::fromUtf8(text.data(), int(strnlen(text.data(), text.size()))).trimmed();
    }
    SetStatus(notice.isEmpty() ? tr("Finished") : tr("Finished (%1)").arg(notice));
}

void LumoRenderWidget::on_currentTaskChanged(const QString& task)
{
    SetStatus(task);
}

void LumoRenderWidget::on_renderError(int)
{
    StopRaytracer();
    const int renderer = StoredRenderer();
    if (lu::GetLibraryFlags(renderer) & 1) {
        // The renderer's own account of what happened (the nodes it tried and why each failed),
        // when it gives one.
        std::vector<char> reason(4096, '\0');
        m_renderError.clear();
        if (lu::GetLibraryParameter(renderer, "render error", reason.data(), int(reason.size())))
            m_renderError = QString::fromUtf8(reason.data(), int(strnlen(reason.data(), reason.size()))).trimmed();
        QCoreApplication::postEvent(this, new QEvent(QEvent::Type(RemoteRenderErrorEventType)));
    }
}

bool LumoRenderWidget::event(QEvent* event)
{
    switch (int(event->type())) {
    case RemoteRenderErrorEventType:
        Prompt::Critical(m_parent, tr("Connection Error"),
                         m_renderError.isEmpty() ? tr("Unable to connect to any Remote Render Nodes.") : m_renderError);
        return true;
    case ZUNOFileLoadEventType:
    case ZUNOFileNewEventType:
        if (RaytraceView* view = View()) {
            QEvent relay(event->type());
            QCoreApplication::sendEvent(view, &relay);
        }
        return true;
    default:
        return QWidget::event(event);
    }
}

void LumoRenderWidget::takeSnapShotTriggered()
{
    RaytraceView* view = View();
    if (!view)
        return;
    const QImage image = view->GrabFrame();
    if (image.isNull())
        return;
    Screenshot dialog(image, this);
    Prompt::Exec(dialog);
}

void LumoRenderWidget::enableHideRearFacingActionTriggered()
{
    if (!m_document || m_hideRearFacing->isChecked() == m_document->hideRearFacingRTElements)
        return;
    m_document->hideRearFacingRTElements = m_hideRearFacing->isChecked();
    Q_EMIT m_document->hideRearFacingRTElementsChanged(m_document->hideRearFacingRTElements);
    // Stored with the project and no undo step.
    Q_EMIT m_document->modified(true);
}

void LumoRenderWidget::on_visibilityChanged(bool visible)
{
    if (visible)
        return;
    SetRunning(false);
    if (RaytraceView* view = View())
        view->Stop();
    SetStatus(QString());
}

} // namespace ka
