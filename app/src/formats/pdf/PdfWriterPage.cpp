#include "formats/pdf/PdfWriterPage.h"

#include "common/StatusMessages.h"
#include "formats/pdf/Pdf3dDictionaries.h"
#include "formats/u3d/U3dExporter.h"
#include "lighting/image/ImageFiles.h"
#include "model/Progress.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QMatrix4x4>
#include <QTemporaryFile>
#include <QTextCodec>

#include <hpdf.h>
#include <hpdf_u3d.h>

#include <cmath>

namespace ka {

namespace {

struct PaperSize
{
    float width;
    float height;
};

// Portrait sizes in points, by libharu's page size index.
constexpr PaperSize kPaperSizes[] = {
    {612.0f, 792.0f},       // Letter
    {612.0f, 1008.0f},      // Legal
    {841.89f, 1190.551f},   // A3 (297 x 420 mm)
    {595.276f, 841.89f},    // A4
    {419.528f, 595.276f},   // A5
    {708.661f, 1000.63f},   // B4
    {498.898f, 708.661f},   // B5
    {522.0f, 756.0f},       // Executive
    {288.0f, 432.0f},       // US 4x6
    {288.0f, 576.0f},       // US 4x8
    {360.0f, 504.0f},       // US 5x7
    {297.0f, 684.0f},       // Comm10 envelope
};
constexpr int kPaperSizeCount = int(sizeof(kPaperSizes) / sizeof(kPaperSizes[0]));

// Degrees, of the 3D view's perspective projection.
constexpr float kFieldOfView = 45.0f;
// JPEG quality of a 3D page's poster: a print without visible artefacts; libharu embeds JPEG
// data as it is, where a PNG would be decoded and compressed once more.
constexpr int kPosterQuality = 92;

const QString kLatinEncoding = QStringLiteral("WinAnsiEncoding");

// libharu 2.3.0 spells the Japanese Mincho font "MS-Mincho"; older versions knew it as "MS-Mincyo".
QByteArray LibharuFontName(const QString& font)
{
    if (font == QLatin1String("MS-Mincyo"))
        return QByteArrayLiteral("MS-Mincho");
    if (font.startsWith(QLatin1String("MS-Mincyo,")))
        return QByteArrayLiteral("MS-Mincho") + font.mid(9).toLatin1();
    return font.toLatin1();
}

QString Tr(const char* text)
{
    return QCoreApplication::translate("ka::PdfWriterPage", text);
}

// The text codec that turns text into the bytes of a libharu encoding.
QTextCodec* CodecForEncoding(const QString& encoding)
{
    if (encoding == QLatin1String("GB-EUC-H"))
        return QTextCodec::codecForName("GB18030");
    if (encoding == QLatin1String("ETen-B5-H"))
        return QTextCodec::codecForName("Big5-HKSCS");
    if (encoding == QLatin1String("EUC-H"))
        return QTextCodec::codecForName("EUC-JP");
    return QTextCodec::codecForName("windows-1252");
}

// Removes a temporary file when the call that made it ends, whichever way it ends.
class RemoveOnExit
{
public:
    explicit RemoveOnExit(QString path)
        : m_path(std::move(path))
    {
    }
    ~RemoveOnExit()
    {
        if (!m_path.isEmpty())
            QFile::remove(m_path);
    }
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;

private:
    QString m_path;
};

} // namespace

PdfWriterPage::PdfWriterPage(HPDF_Doc document, HPDF_Page page, int size, int orientation)
    : m_document(document)
    , m_page(page)
    , m_size(size)
    , m_orientation(orientation)
{
    ApplySize(size, orientation);
    SetFont(QStringLiteral("Helvetica"), QString(), 24.0f);
}

PdfWriterPage::~PdfWriterPage() = default;

void PdfWriterPage::SetPageSize(int index)
{
    ApplySize(index, m_orientation);
    m_size = index;
}

void PdfWriterPage::SetOrientation(int orientation)
{
    ApplySize(m_size, orientation);
    m_orientation = orientation;
}

void PdfWriterPage::ApplySize(int index, int orientation)
{
    if (!m_page)
        return;
    // libharu reads past its size table for the index after the last (a page of 3 x 14400 points):
    // an unknown index leaves the page as it is.
    if (index < 0 || index >= kPaperSizeCount)
        return;
    if (HPDF_Page_SetSize(m_page, HPDF_PageSizes(index), HPDF_PageDirection(orientation)) != HPDF_OK)
        HPDF_ResetError(m_document);
}

QSizeF PdfWriterPage::PaperSize(int index)
{
    if (index < 0 || index >= kPaperSizeCount)
        return {-1.0, -1.0};
    return {double(kPaperSizes[index].width), double(kPaperSizes[index].height)};
}

QSizeF PdfWriterPage::Size() const
{
    const QSizeF portrait = PaperSize(m_size);
    if (portrait.width() < 0.0 || m_orientation != HPDF_PAGE_LANDSCAPE)
        return portrait;
    return portrait.transposed();
}

bool PdfWriterPage::SetFont(const QString& fontSpec, float points)
{
    const int comma = fontSpec.indexOf(QLatin1Char(','));
    if (comma < 0)
        return SetFont(fontSpec, QString(), points);
    return SetFont(fontSpec.left(comma), fontSpec.mid(comma + 1), points);
}

bool PdfWriterPage::SetFont(const QString& font, const QString& encoding, float points)
{
    if (!m_document || !m_page)
        return false;
    // Latin fonts take the Windows Latin 1 encoding: libharu's default one has no accented
    // letters, and UTF-8 bytes would print as two or three wrong characters each.
    const QString effective = encoding.isEmpty() ? kLatinEncoding : encoding;
    HPDF_Font handle = HPDF_GetFont(m_document, LibharuFontName(font).constData(), effective.toLatin1().constData());
    if (!handle) {
        HPDF_ResetError(m_document);
        return false;
    }
    m_font = handle;
    if (HPDF_Page_SetFontAndSize(m_page, handle, points) != HPDF_OK)
        HPDF_ResetError(m_document);
    m_encoding = effective;
    m_codec = CodecForEncoding(effective);
    return true;
}

QByteArray PdfWriterPage::EncodeText(const QString& text, bool* replaced) const
{
    if (replaced)
        *replaced = false;
    if (!m_codec)
        return text.toUtf8();
    QTextCodec::ConverterState state;
    QByteArray bytes = m_codec->fromUnicode(text.constData(), text.size(), &state);
    if (replaced)
        *replaced = state.invalidChars > 0;
    return bytes;
}

float PdfWriterPage::TextWidth(const QString& text) const
{
    if (!m_page || !m_font)
        return 0.0f;
    return HPDF_Page_TextWidth(m_page, EncodeText(text).constData());
}

bool PdfWriterPage::ShowText(const QString& text, const QPointF& position)
{
    if (!m_page)
        return false;
    bool replaced = false;
    const QByteArray bytes = EncodeText(text, &replaced);
    if (replaced)
        PostStatusMessage(Tr("Characters the PDF font cannot show were written as \"?\""), 5000);
    HPDF_STATUS status = HPDF_Page_BeginText(m_page);
    status |= HPDF_Page_MoveTextPos(m_page, float(position.x()), float(position.y()));
    status |= HPDF_Page_ShowText(m_page, bytes.constData());
    status |= HPDF_Page_EndText(m_page);
    if (status != HPDF_OK)
        HPDF_ResetError(m_document);
    return true;
}

HPDF_Image PdfWriterPage::LoadImage(const QImage& image, int jpegQuality) const
{
    if (!m_document)
        return nullptr;
    const QImage::Format format = image.format();
    const bool opaque = format == QImage::Format_RGB32;
    const bool withAlpha = format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied;
    if (!opaque && !withAlpha)
        return nullptr;
    QTemporaryFile temporary;
    if (!temporary.open())
        return nullptr;
    const QString path = temporary.fileName();
    HPDF_Image loaded = nullptr;
    if (opaque) {
        QImageWriter writer(&temporary, "jpeg");
        writer.setQuality(jpegQuality);
        if (!writer.write(image))
            return nullptr;
        temporary.close();
        loaded = HPDF_LoadJpegImageFromFile(m_document, QFile::encodeName(path).constData());
    } else {
        temporary.close();
        const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
        if (SaveImageFile(path, straight, QByteArray(), ImageFileKind::Png) != ImageFileResult::Done)
            return nullptr;
        loaded = HPDF_LoadPngImageFromFile(m_document, QFile::encodeName(path).constData());
    }
    if (!loaded)
        HPDF_ResetError(m_document);
    return loaded;
}

bool PdfWriterPage::DrawImage(const QImage& image, const QPointF& position, const QSizeF& size)
{
    if (!m_document || !m_page)
        return false;
    HPDF_Image loaded = LoadImage(image, -1);
    if (!loaded)
        return false;
    if (HPDF_Page_DrawImage(m_page, loaded, float(position.x()), float(position.y()), float(size.width()),
                            float(size.height())) != HPDF_OK) {
        HPDF_ResetError(m_document);
        return false;
    }
    return true;
}

bool PdfWriterPage::AddU3D(const U3dExporter& exporter, const QColor& background, bool showToolbar,
                           const QVector<QVector3D>& cameraAxes, const QVector3D& cameraPosition, Progress& progress,
                           const QImage& poster)
{
    QString path;
    {
        QTemporaryFile temporary;
        temporary.setAutoRemove(false);
        if (!temporary.open())
            return false;
        path = temporary.fileName();
    }
    const RemoveOnExit removal(path);
    progress.BeginSection(3, Tr("Exporting 3D scene"), __FILE__, __LINE__);
    bool result = false;
    if (!progress.cancelled()) {
        result = exporter.Write(path, DefaultProgress());
        progress.Step(Tr("Add 3D scene to PDF Dict"));
        if (result && !progress.cancelled())
            return LoadAndAdd3DView(path, background, showToolbar, cameraAxes, cameraPosition, progress, poster);
    }
    progress.EndSection();
    return false;
}

bool PdfWriterPage::AddU3DFile(const QString& path, const QColor& background, bool showToolbar,
                               const QVector<QVector3D>& cameraAxes, const QVector3D& cameraPosition,
                               Progress& progress, const QImage& poster)
{
    if (!QFileInfo(path).isFile())
        return false;
    progress.BeginSection(3, Tr("Exporting 3D scene"), __FILE__, __LINE__);
    if (!progress.cancelled()) {
        progress.Step(Tr("Add 3D scene to PDF Dict"));
        if (!progress.cancelled())
            return LoadAndAdd3DView(path, background, showToolbar, cameraAxes, cameraPosition, progress, poster);
    }
    progress.EndSection();
    return false;
}

bool PdfWriterPage::LoadAndAdd3DView(const QString& path, const QColor& background, bool showToolbar,
                                     const QVector<QVector3D>& cameraAxes, const QVector3D& cameraPosition,
                                     Progress& progress, const QImage& poster)
{
    HPDF_U3D u3d = HPDF_LoadU3DFromFile(m_document, QFile::encodeName(path).constData());
    if (!u3d) {
        HPDF_ResetError(m_document);
        progress.EndSection();
        return false;
    }
    return Add3DView(u3d, background, showToolbar, cameraAxes, cameraPosition, progress, poster);
}

bool PdfWriterPage::Add3DView(HPDF_U3D u3d, const QColor& background, bool showToolbar,
                              const QVector<QVector3D>& cameraAxes, const QVector3D& cameraPosition,
                              Progress& progress, const QImage& poster)
{
    // Ends the section Add3D... began, whichever way this returns.
    struct SectionEnd
    {
        Progress& progress;
        ~SectionEnd() { progress.EndSection(); }
    } sectionEnd{progress};

    if (!m_document || !m_page || !u3d || cameraAxes.size() < 3)
        return false;
    const std::array<float, 12> cameraToWorld = CameraToWorld(cameraAxes, cameraPosition);
    const float centreOfOrbit = std::fabs(QVector3D::dotProduct(cameraPosition, cameraAxes[2]));
    const std::array<float, 3> backdrop{float(background.redF()), float(background.greenF()),
                                        float(background.blueF())};
    HPDF_Dict view = NewView(m_document, "Default", backdrop, cameraToWorld, centreOfOrbit, kFieldOfView);
    if (!view || !AddStreamView(u3d, view)) {
        HPDF_ResetError(m_document);
        return false;
    }
    progress.Step(Tr("Add Dict to PDF Dict"));
    if (progress.cancelled())
        return false;

    const QSizeF size = Size();
    // The picture first: a page whose poster cannot be embedded gets no annotation either.
    HPDF_Image picture = nullptr;
    if (!poster.isNull()) {
        picture = LoadImage(poster.convertToFormat(QImage::Format_RGB32), kPosterQuality);
        if (!picture)
            return false;
    }
    const HPDF_Rect rect{0.0f, 0.0f, float(size.width()), float(size.height())};
    HPDF_Annotation annotation = HPDF_Page_Create3DAnnot(m_page, rect, u3d);
    if (!annotation) {
        HPDF_ResetError(m_document);
        return false;
    }
    if (!SetActivation(annotation, showToolbar, false) || !SetInitialView(annotation, view) ||
        !SetPosterAppearance(m_document, annotation, picture, rect.right, rect.top)) {
        HPDF_ResetError(m_document);
        return false;
    }
    RequireVersionForThreeD(m_document);
    return true;
}

std::array<float, 12> PdfWriterPage::CameraToWorld(const QVector<QVector3D>& cameraAxes, const QVector3D& cameraPosition)
{
    // A PDF 3D camera looks along its own z axis with its y axis up in the picture; as a rotation
    // of a right-handed world its x axis then points to the picture's left. Writing the camera's
    // right as x would mirror the scene (a matrix of determinant -1), which viewers draw inside out.
    QVector3D forward = cameraAxes.size() > 2 ? cameraAxes[2].normalized() : QVector3D(0.0f, 1.0f, 0.0f);
    if (forward.isNull())
        forward = QVector3D(0.0f, 1.0f, 0.0f);
    QVector3D up = cameraAxes.size() > 1 ? cameraAxes[1] : QVector3D(0.0f, 0.0f, 1.0f);
    up = (up - QVector3D::dotProduct(up, forward) * forward).normalized();
    if (up.isNull()) {
        // Straight up or down with no usable up: the picture's up is the world's y, as a camera
        // tilted from the front to that side would show it.
        up = QVector3D(0.0f, forward.z() < 0.0f ? 1.0f : -1.0f, 0.0f);
    }
    const QVector3D left = QVector3D::crossProduct(up, forward);
    QMatrix4x4 matrix;
    matrix.setColumn(0, QVector4D(left, 0.0f));
    matrix.setColumn(1, QVector4D(up, 0.0f));
    matrix.setColumn(2, QVector4D(forward, 0.0f));
    matrix.setColumn(3, QVector4D(cameraPosition, 1.0f));
    return To3DMatrix(matrix);
}

std::array<float, 12> PdfWriterPage::To3DMatrix(const QMatrix4x4& matrix)
{
    std::array<float, 12> result{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 3; ++row)
            result[size_t(column * 3 + row)] = matrix(row, column);
    return result;
}

} // namespace ka
