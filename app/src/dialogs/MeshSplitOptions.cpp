#include "dialogs/MeshSplitOptions.h"

#include "ui_MeshSplitOptions.h"

#include "dialogs/DialogWindow.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <QAtomicInt>

#include <algorithm>
#include <cstring>

#include <sys/mman.h>

namespace ka {

namespace {

constexpr int kSplitPreviewSize = 150;
constexpr int kSplitPreviewFit = 144;
constexpr qreal kSplitPreviewScale = 10.0;
constexpr qreal kSplitPreviewMargin = 3.0;
// Pixels round a path that its antialiased cosmetic pen and square caps may touch.
constexpr int kSplitPenReach = 2;

/// How a smooth scale from from pixels to to pixels along one axis makes each pixel it gives: the
/// first pixel it reads and the weights of those it reads, in order. Shrinking averages the pixels
/// the new one covers (by how much of each); enlarging mixes the two nearest of its centre.
struct ScaleAxis {
    QVector<int> first;
    QVector<QVector<double>> weights;

    ScaleAxis(int from, int to)
    {
        first.resize(to);
        weights.resize(to);
        const double step = double(from) / double(to);
        for (int o = 0; o < to; ++o) {
            if (to <= from) {
                const double begin = o * step, end = (o + 1) * step;
                first[o] = int(begin);
                for (int i = first[o]; i < from && i < end; ++i)
                    weights[o].append((std::min(end, i + 1.0) - std::max(begin, double(i))) / step);
            } else {
                const double centre = std::max(0.0, (o + 0.5) * step - 0.5);
                const int i = std::min(int(centre), from - 1);
                const double f = i + 1 < from ? centre - i : 0.0;
                first[o] = i;
                weights[o] = {1.0 - f, f};
            }
        }
    }
    /// The pixels given that read any of the pixels [low, high].
    std::pair<int, int> Reading(int low, int high) const
    {
        int begin = int(first.size()), end = -1;
        for (int o = 0; o < first.size(); ++o)
            if (first[o] <= high && first[o] + weights[o].size() - 1 >= low) {
                begin = std::min(begin, o);
                end = std::max(end, o);
            }
        return {begin, end};
    }
};

/// The pixels of all the previews: one block mapped from the system and unmapped whole when the
/// last picture over it goes. A thousand sections make 90 MB of pictures; as a thousand blocks of
/// the allocator's they would stay with it after the dialog closed, while Add Model to Scene goes
/// on to build the sections' meshes beside them.
class PreviewPixels
{
public:
    /// nullptr when the system maps no such block.
    static PreviewPixels* Map(size_t bytes)
    {
        void* block =
            bytes == 0 ? MAP_FAILED : mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return block == MAP_FAILED ? nullptr : new PreviewPixels(static_cast<uchar*>(block), bytes);
    }

    /// A copy of picture over the block's bytes from offset on, which keeps the block mapped.
    QImage Picture(size_t offset, const QImage& picture)
    {
        uchar* bits = m_bytes + offset;
        std::memcpy(bits, picture.constBits(), size_t(picture.sizeInBytes()));
        m_users.ref();
        return QImage(bits, picture.width(), picture.height(), picture.bytesPerLine(), picture.format(), &Release,
                      this);
    }

private:
    PreviewPixels(uchar* bytes, size_t size) : m_bytes(bytes), m_size(size) {}
    ~PreviewPixels() { munmap(m_bytes, m_size); }

    static void Release(void* info)
    {
        auto* pixels = static_cast<PreviewPixels*>(info);
        if (!pixels->m_users.deref())
            delete pixels;
    }

    uchar* m_bytes;
    size_t m_size;
    QAtomicInt m_users;
};

} // namespace

MeshSplitOptions::MeshSplitOptions(const QVector<QVector<QPointF>>& sections, QVector<bool>* addLabel,
                                   QVector<bool>* compensate, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::meshSplitOptionsClass>())
    , m_addLabel(addLabel)
    , m_compensate(compensate)
{
    if (m_addLabel)
        m_addLabelOnOpen = *m_addLabel;
    if (m_compensate)
        m_compensateOnOpen = *m_compensate;
    ui->setupUi(this);
    PrepareDialogWindow(this);
    SetSections(sections);
}

MeshSplitOptions::~MeshSplitOptions() = default;

void MeshSplitOptions::SetSections(const QVector<QVector<QPointF>>& sections)
{
    BuildPreviews(sections);
    for (int i = 0; i < sections.size(); ++i)
        ui->meshComboBox->addItem(QStringLiteral("Mesh Section #%1").arg(i + 1));
    ui->meshComboBox->setCurrentIndex(0);
}

void MeshSplitOptions::BuildPreviews(const QVector<QVector<QPointF>>& sections)
{
    QVector<QPainterPath> paths;
    QRectF bounds;
    for (const QVector<QPointF>& section : sections) {
        QPainterPath path;
        for (int i = 0; i < section.size(); ++i) {
            const QPointF p = section[i] * kSplitPreviewScale;
            if (i == 0)
                path.moveTo(p);
            else
                path.lineTo(p);
        }
        bounds = bounds.united(path.boundingRect());
        paths.append(path);
    }
    for (QPainterPath& path : paths)
        path.translate(kSplitPreviewMargin - bounds.left(), kSplitPreviewMargin - bounds.top());

    // Every section is drawn once, in black, into one drawing that is fitted once. A preview is
    // that picture with its own section red: red and black leave the green and blue of a pixel
    // alike, so only the red of the pixels its section reaches changes, by what the section adds
    // in red where the sections drawn after it do not cover it, fitted as the drawing was.
    const QSize drawingSize(int(bounds.width() + 2 * kSplitPreviewMargin),
                            int(bounds.height() + 2 * kSplitPreviewMargin));
    QImage drawing(drawingSize, QImage::Format_ARGB32);
    drawing.fill(Qt::white);
    const auto sectionPen = [](const QColor& colour) {
        QPen pen(colour, 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        pen.setCosmetic(true);
        return pen;
    };
    const QPen black = sectionPen(QColor(0, 0, 0, 255)), red = sectionPen(QColor(255, 0, 0, 255));
    {
        QPainter painter(&drawing);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(black);
        for (const QPainterPath& path : paths)
            painter.drawPath(path);
    }
    const QImage fitted =
        drawing.scaled(kSplitPreviewFit, kSplitPreviewFit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QPoint at((kSplitPreviewSize - fitted.width()) / 2, (kSplitPreviewSize - fitted.height()) / 2);
    QImage allBlack(kSplitPreviewSize, kSplitPreviewSize, QImage::Format_ARGB32);
    allBlack.fill(Qt::white);
    {
        QPainter painter(&allBlack);
        painter.drawImage(at, fitted);
    }
    // Larger y shows higher: the previews are the pictures flipped.
    allBlack = allBlack.mirrored(false, true);

    const ScaleAxis across(drawing.width(), fitted.width()), down(drawing.height(), fitted.height());
    QVector<QRect> reach;
    for (const QPainterPath& path : paths)
        reach.append(path.elementCount() < 2 ? QRect()
                                             : path.boundingRect().toAlignedRect().adjusted(
                                                   -kSplitPenReach, -kSplitPenReach, kSplitPenReach, kSplitPenReach) &
                                                   drawing.rect());
    // One scratch picture, as large as the largest reach, for every section in turn.
    QSize largest;
    for (const QRect& r : reach)
        largest = largest.expandedTo(r.size());
    QImage part(largest.isEmpty() ? QSize(1, 1) : largest, QImage::Format_ARGB32);
    QPainter painter(&part);
    painter.setRenderHint(QPainter::Antialiasing);
    QVector<double> rows;
    m_previews.clear();
    m_previews.reserve(paths.size());
    const size_t previewBytes = size_t(allBlack.sizeInBytes());
    PreviewPixels* pixels = PreviewPixels::Map(previewBytes * size_t(paths.size()));
    for (int k = 0; k < paths.size(); ++k) {
        QImage preview = pixels ? pixels->Picture(previewBytes * size_t(k), allBlack) : allBlack;
        const QRect area = reach[k];
        if (!area.isEmpty()) {
            // The section in red and the later ones it meets in black, on white: the red left over
            // the green is what the section adds to the drawing's red.
            painter.resetTransform();
            painter.fillRect(QRect(QPoint(0, 0), area.size()), Qt::white);
            painter.translate(-area.topLeft());
            painter.setPen(red);
            painter.drawPath(paths[k]);
            painter.setPen(black);
            for (int j = k + 1; j < paths.size(); ++j)
                if (reach[j].intersects(area))
                    painter.drawPath(paths[j]);
            const auto [left, right] = across.Reading(area.left(), area.right());
            const auto [top, bottom] = down.Reading(area.top(), area.bottom());
            // Across first: for each row of the part, the red added to each fitted column.
            const int columns = std::max(right - left + 1, 0);
            rows.fill(0.0, area.height() * columns);
            for (int y = 0; y < area.height(); ++y) {
                const QRgb* line = reinterpret_cast<const QRgb*>(part.constScanLine(y));
                for (int o = left; o <= right; ++o) {
                    double sum = 0;
                    for (int t = 0; t < across.weights[o].size(); ++t) {
                        const int x = across.first[o] + t - area.left();
                        if (x >= 0 && x < area.width())
                            sum += across.weights[o][t] * (qRed(line[x]) - qGreen(line[x]));
                    }
                    rows[y * columns + o - left] = sum;
                }
            }
            for (int o = top; o <= bottom; ++o) {
                QRgb* line = reinterpret_cast<QRgb*>(preview.scanLine(kSplitPreviewSize - 1 - at.y() - o));
                for (int c = 0; c < columns; ++c) {
                    double added = 0;
                    for (int t = 0; t < down.weights[o].size(); ++t) {
                        const int y = down.first[o] + t - area.top();
                        if (y >= 0 && y < area.height())
                            added += down.weights[o][t] * rows[y * columns + c];
                    }
                    QRgb& pixel = line[at.x() + left + c];
                    pixel = qRgba(qBound(0, qRound(qGreen(pixel) + added), 255), qGreen(pixel), qBlue(pixel),
                                  qAlpha(pixel));
                }
            }
        }
        m_previews.append(preview);
    }
}

void MeshSplitOptions::on_meshComboBox_currentIndexChanged(int index)
{
    if (index < 0 || index >= m_previews.size())
        return;
    ui->previewLabel->setPixmap(QPixmap::fromImage(m_previews[index]));
    if (m_addLabel && index < m_addLabel->size())
        ui->labelCheckBox->setChecked(m_addLabel->at(index));
    if (m_compensate && index < m_compensate->size())
        ui->distortionCheckBox->setChecked(m_compensate->at(index));
}

void MeshSplitOptions::on_labelCheckBox_stateChanged(int state)
{
    StoreFlag(m_addLabel, state);
}

void MeshSplitOptions::on_distortionCheckBox_stateChanged(int state)
{
    StoreFlag(m_compensate, state);
}

void MeshSplitOptions::StoreFlag(QVector<bool>* flags, int state)
{
    const int index = ui->meshComboBox->currentIndex();
    if (!flags || index < 0 || index >= flags->size())
        return;
    (*flags)[index] = state == Qt::Checked;
}

void MeshSplitOptions::reject()
{
    // Cancel means none of the choices made here.
    if (m_addLabel)
        *m_addLabel = m_addLabelOnOpen;
    if (m_compensate)
        *m_compensate = m_compensateOnOpen;
    QDialog::reject();
}

} // namespace ka
