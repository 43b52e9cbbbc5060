/*
 * Sets up the forms of two gusseted bag types from one body of code: each public constructor picks
 * a kind record and titles, and the protected GussetTemplate constructor does the rest. It sets up
 * the form, gives default sizes, resets, fills the combos and then opens the bag record.
 * Initialise() copies the shape members into the widgets, while CreateLayout() draws the flat web
 * from the same members. A new panel order runs through the layout breaks, the scene and the
 * artwork, in that order.
 */
#include "templates/GussetTemplate.h"

#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>

namespace ka {

namespace {

BagFormKind GussetedKind(int templateType, const QString& base, const char* geometryKey, const QString& loadTitle,
                         const QString& saveTitle, const QString& filter)
{
    BagFormKind kind;
    kind.templateType = templateType;
    kind.geometryKey = QLatin1String(geometryKey);
    // A base of "Gusseted Bag" gives "Gusseted Bag.tpm", "Gusseted Bag 01.var" and "Gusseted Bag
    // 02.var".
    kind.files = QStringList{base + QStringLiteral(".tpm"), base + QStringLiteral(" 01.var"), base + QStringLiteral(" 02.var")};
    kind.loadTitle = loadTitle;
    kind.saveTitle = saveTitle;
    kind.filter = filter;
    kind.lowPegPosition = 8.0f;
    kind.keepsDepth = true;
    return kind;
}

} // namespace

GussetTemplate::GussetTemplate(const QSharedPointer<Document>& document, bool rearSeam, const QByteArray& bagData,
                               int bagDataIndex, QWidget* parent)
    : GussetTemplate(document,
                     GussetedKind(3, QStringLiteral("Gusseted Bag"), "Templates/GussetGeom", tr("Load Gusseted Bag Data"),
                                  tr("Save Gusseted Bag Data"), tr("Gusseted Bag Data Files (*.gbd)")),
                     tr("Gusseted Bag Template"), bagData, bagDataIndex, parent)
{
    Q_UNUSED(rearSeam);
}

GussetTemplate::GussetTemplate(const QSharedPointer<Document>& document, const BagFormKind& kind,
                               const QString& templateName, const QByteArray& bagData, int bagDataIndex, QWidget* parent)
    : BagFormTemplate(document, kind, bagDataIndex, parent)
{
    SetUpForm();
    m_origWidth = 100.0f;
    m_origHeight = 150.0f;
    m_origDepth = 50.0f;
    m_hasRearSeam = false;
    m_rearSealWidth = 0.0f;
    Reset();
    FinishForm(templateName);
    rearSealFrame->hide();
    label_36->hide();
    gussetSpinBox->hide();

    // clear() and addItems() move the combo's current index, which emits currentIndexChanged; the
    // flag marks these changes as the form's own, not the user's.
    m_internalUpdate = true;
    option2Combo->addItem(tr("Square"));
    layoutCombo->clear();
    // m_artLayout holds the position in this list, 0 for B-S-F-S up to 3 for S-B-S-F, so
    // reordering the items changes what an existing index means.
    layoutCombo->addItems({tr("B-S-F-S"), tr("S-F-S-B"), tr("F-S-B-S"), tr("S-B-S-F")});
    m_internalUpdate = false;

    m_fillType = 0;
    Open(bagData);
}

GussetTemplate::~GussetTemplate() = default;

void GussetTemplate::RelayoutArtwork()
{
    // Back, gusset, front and gusset keep their shares of the artwork whatever the layout order.
    LayoutBagArtwork(0);
}

void GussetTemplate::Initialise()
{
    if (!ShapeForDialog())
        return;
    m_internalUpdate = true;
    LoadSharedControls();
    leftSealSpinBox->SetMetricValue(m_leftSealWidth);
    leftSealStyleCombo->setCurrentIndex(m_leftSealStyle);
    rightSealSpinBox->SetMetricValue(m_rightSealWidth);
    rightSealStyleCombo->setCurrentIndex(m_rightSealStyle);
    depthSpinBox->SetMetricValue(m_sideDepth);
    layoutCombo->setCurrentIndex(m_artLayout);
    m_internalUpdate = false;
}

void GussetTemplate::CreateLayout()
{
    if (!m_layoutScene)
        return;
    // clear() deletes the scene's items, so pointers kept from the last drawing must not be used
    // until they are assigned again below.
    m_layoutScene->clear();
    ClearLayoutItems();
    UpdateArtworkLayout();
    m_layoutScene->setBackgroundBrush(QColor(240, 240, 240));
    // Two panels and two gussets lie side by side: a width of 100 and a depth of 50 give a web 300
    // across.
    m_webItem = m_layoutScene->addRect(QRectF(0.0, 0.0, 2.0 * (double(m_width) + double(m_sideDepth)), m_height),
                                       QPen(Qt::black, 1.0), QBrush(Qt::white));
    m_webItem->setEnabled(false);
    const QRectF B = m_webItem->boundingRect();
    // A seal of 0 has no line.
    if (m_topSealHeight != 0.0f) {
        m_topSealLine = AddLayoutLine(m_layoutScene, QLineF(0.0, 0.0, B.width(), 0.0), QColor(255, 0, 0), 1.0);
        m_topSealLine->setPos(0.0, m_topSealHeight);
    }
    if (m_bottomSealHeight != 0.0f) {
        m_bottomSealLine = AddLayoutLine(m_layoutScene, QLineF(0.0, 0.0, B.width(), 0.0), QColor(0, 255, 0), 2.0);
        m_bottomSealLine->setPos(0.0, B.height() - m_bottomSealHeight);
    }
    // The breaks come from the UpdateArtworkLayout() call above, so they fit the current panel
    // order.
    for (float x : m_artLayoutBreaks)
        AddLayoutLine(m_layoutScene, QLineF(x, 0.0, x, B.height()), Qt::black, 5.0);
}

void GussetTemplate::on_layoutCombo_currentIndexChanged(int index)
{
    // The index is -1 while the combo is empty.
    if (HandlersBlocked() || index < 0)
        return;
    m_artLayout = index;
    UpdateArtworkLayout();
    ReCreateLayout();
    RelayoutArtwork();
}

QuatroTemplate::QuatroTemplate(const QSharedPointer<Document>& document, bool rearSeam, const QByteArray& bagData,
                               int bagDataIndex, QWidget* parent)
    : GussetTemplate(document,
                     GussetedKind(4, QStringLiteral("Quatro Gusseted Bag"), "Templates/QuatroGeom",
                                  tr("Load Quatro Gusseted Bag Data"), tr("Save Quatro Gusseted Bag Data"),
                                  tr("Quatro Gusseted Bag Data Files (*.qbd)")),
                     tr("Quatro Gusseted Bag Template"), bagData, bagDataIndex, parent)
{
    // Runs after the delegated constructor, which has set the flag to false and opened the record,
    // so the argument has the last word.
    m_hasRearSeam = rearSeam;
}

QuatroTemplate::~QuatroTemplate() = default;

} // namespace ka
