#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <QVector3D>

#include <array>

class QMatrix4x4;
class QTextCodec;

struct _HPDF_Doc_Rec;
struct _HPDF_Dict_Rec;

namespace ka {

class Progress;
class U3dExporter;

/// \brief One page of a ka::PdfWriter document: its paper size, the current font with the text
/// encoding that goes with it, pictures and a U3D 3D annotation.
///
/// Positions and sizes are in points from the page's lower-left corner. Latin text is written in
/// Helvetica with the Windows Latin 1 encoding, so accented letters and the euro sign print as
/// typed (characters outside it become "?"); the CJK fonts take their own encodings. A page holds
/// the document without owning it: it must not outlive its writer.
class PdfWriterPage
{
public:
    /// Sets the libharu page's size and orientation, then Helvetica at 24 points.
    PdfWriterPage(_HPDF_Doc_Rec* document, _HPDF_Dict_Rec* page, int size, int orientation);
    ~PdfWriterPage();
    PdfWriterPage(const PdfWriterPage&) = delete;
    PdfWriterPage& operator=(const PdfWriterPage&) = delete;

    void SetPageSize(int index);
    void SetOrientation(int orientation);
    /// Changes the libharu page without recording the values.
    void ApplySize(int index, int orientation);
    int PageSize() const { return m_size; }
    int Orientation() const { return m_orientation; }
    /// Width and height in points, swapped for landscape; (-1, -1) for an unknown size index.
    QSizeF Size() const;
    /// The portrait size of a paper size index; (-1, -1) when unknown.
    static QSizeF PaperSize(int index);

    /// fontSpec: a font name, or "name,encoding" (as LanguageFont gives them). True when libharu
    /// has the font.
    bool SetFont(const QString& fontSpec, float points);
    bool SetFont(const QString& font, const QString& encoding, float points);
    /// The encoding of the current font ("WinAnsiEncoding" for Latin text).
    const QString& Encoding() const { return m_encoding; }
    /// The bytes a text is written as in the current font's encoding; replaced tells whether some
    /// character had no code there (written as "?"). ShowText reports that in the status bar.
    QByteArray EncodeText(const QString& text, bool* replaced = nullptr) const;
    float TextWidth(const QString& text) const;
    bool ShowText(const QString& text, const QPointF& position);

    /// Draws a 32-bit RGB (as JPEG) or ARGB picture (as PNG, its alpha the soft mask); other
    /// formats are refused (false).
    bool DrawImage(const QImage& image, const QPointF& position, const QSizeF& size);

    /// Writes the exporter's scene into a temporary U3D file and embeds it as a 3D annotation
    /// over the whole page. cameraAxes: right, up and viewing direction; with the camera position
    /// already in U3D space (the view's matrix: CameraToWorld). poster: the picture the page shows where 3D is not shown (readers
    /// without 3D, print), drawn over the whole annotation; none leaves it blank.
    /// The file then declares PDF 1.6 or later.
    bool AddU3D(const U3dExporter& exporter, const QColor& background, bool showToolbar,
                const QVector<QVector3D>& cameraAxes, const QVector3D& cameraPosition, Progress& progress,
                const QImage& poster = QImage());
    /// The same for an existing U3D file.
    bool AddU3DFile(const QString& path, const QColor& background, bool showToolbar,
                    const QVector<QVector3D>& cameraAxes, const QVector3D& cameraPosition, Progress& progress,
                    const QImage& poster = QImage());
    /// The view and annotation step of the two above, for a loaded libharu U3D object.
    bool Add3DView(_HPDF_Dict_Rec* u3d, const QColor& background, bool showToolbar,
                   const QVector<QVector3D>& cameraAxes, const QVector3D& cameraPosition, Progress& progress,
                   const QImage& poster = QImage());

    /// The camera-to-world matrix /C2W of a PDF 3D view for a camera of the given right, up and
    /// viewing directions and eye (U3D space): a rotation whose z axis is the viewing direction,
    /// y the picture's up and x the picture's left, then the eye.
    static std::array<float, 12> CameraToWorld(const QVector<QVector3D>& cameraAxes, const QVector3D& cameraPosition);
    /// The camera-to-world matrix of a PDF 3D view: the first three components of each column.
    static std::array<float, 12> To3DMatrix(const QMatrix4x4& matrix);

    _HPDF_Dict_Rec* Handle() const { return m_page; }

private:
    bool LoadAndAdd3DView(const QString& path, const QColor& background, bool showToolbar,
                          const QVector<QVector3D>& cameraAxes, const QVector3D& cameraPosition, Progress& progress,
                          const QImage& poster);
    /// A picture as an image object of the document: RGB as JPEG of that quality (-1: the image
    /// writer's default), ARGB as PNG with its alpha as soft mask; null for other formats or when
    /// it cannot be embedded.
    _HPDF_Dict_Rec* LoadImage(const QImage& image, int jpegQuality) const;

    _HPDF_Doc_Rec* m_document = nullptr;
    _HPDF_Dict_Rec* m_page = nullptr;
    _HPDF_Dict_Rec* m_font = nullptr;
    int m_size = 3;
    int m_orientation = 0;
    QString m_encoding;
    /// Qt owns its codecs.
    QTextCodec* m_codec = nullptr;
};

} // namespace ka
