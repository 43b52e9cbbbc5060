#include "artwork/Label2DView.h"

#include "artwork/Label2DScene.h"
#include "document/Document.h"
#include "model/Layer.h"

namespace ka {

namespace {

constexpr int kLabelViewStatusMs = 3000;
// Room left of and above the label when fitting, in scene units.
constexpr qreal kLabelViewMargin = 10;

} // namespace

Label2DView::Label2DView(QSharedPointer<Document> document, const Label& label, bool back, QWidget* parent)
    : QGraphicsView(parent)
    , m_label(label)
    , m_labelId(label.id)
    , m_back(back)
{
    m_scene = new Label2DScene(&m_label, this);
    SetDocument(document);
    setScene(m_scene);
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    setAcceptDrops(false);
    setDragMode(QGraphicsView::NoDrag);
}

Label2DView::~Label2DView() = default;

void Label2DView::SetDocument(QSharedPointer<Document> document)
{
    if (m_document)
        disconnect(m_document.data(), nullptr, this, nullptr);
    m_document = document;
    if (!m_document)
        return;
    connect(m_document.data(), &Document::labelChanged, this, &Label2DView::labelDataChanged);
    connect(m_document.data(), &Document::artworkChanged, this, &Label2DView::labelArtworkChanged);
}

bool Label2DView::CopyLabelFromDocument(uint labelId)
{
    if (labelId != m_labelId || !m_document)
        return false;
    const Label* label = m_document->LabelById(labelId);
    if (!label)
        return false;
    m_label = *label;
    return true;
}

void Label2DView::labelDataChanged(uint labelId)
{
    CopyLabelFromDocument(labelId);
    m_scene->SetLabelSize(int(m_label.width * Label2DScene::kUnitsPerMillimetre),
                          int(m_label.height * Label2DScene::kUnitsPerMillimetre));
    FitLabel();
}

void Label2DView::labelArtworkChanged(uint labelId, uint layerId)
{
    Q_UNUSED(layerId)
    if (!CopyLabelFromDocument(labelId))
        return;
    if (!m_label.ArtworkLayer())
        return;
    RefreshArtwork();
    Q_EMIT m_document->updateStatus(tr("Artwork updated successfully"), kLabelViewStatusMs);
}

void Label2DView::RefreshArtwork()
{
    const Layer* layer = m_label.ArtworkLayer();
    if (!layer)
        return;
    if (const LayerArtwork* artwork = layer->FindArtwork(2, m_back))
        m_scene->SetArtwork(*artwork);
}

QImage Label2DView::RenderThumbnail(int width, int height)
{
    return m_scene->RenderThumbnail(width, height);
}

void Label2DView::showEvent(QShowEvent* event)
{
    QGraphicsView::showEvent(event);
    FitLabel();
}

void Label2DView::FitLabel()
{
    m_scene->FitSceneRect();
    const QRectF r = m_scene->sceneRect();
    fitInView(QRectF(r.x() - kLabelViewMargin, r.y() - kLabelViewMargin, r.width() + kLabelViewMargin,
                     r.height() + kLabelViewMargin),
              Qt::KeepAspectRatio);
    setFocus();
}

} // namespace ka
