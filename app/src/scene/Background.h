#pragma once

#include "model/core/Serialise.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QVector>
#include <QVector2D>

namespace ka {

/// \brief What the real-time view draws behind and in front of the models.
///
/// The two colours of the colour background, the background image and an optional foreground
/// image (each with its content hash, kept by the setters), how the image is placed in the view
/// (alignment, fit to screen, lock; see ComputeBackgroundQuad), the style the drawing shows and the
/// names of the chosen dynamic and default backgrounds. The last-lock fields carry a captured lock
/// placement with the project; the views keep their own lock state and do not read them.
/// The document holds one by value under its key "background".
class Background : public Serialise
{
public:
    /// Image alignment modes; any other value stretches the image over the whole view.
    enum Alignment { Centred = 0, TopLeft = 1, TopRight = 2, BottomLeft = 3, BottomRight = 4 };

    Background() = default;
    Background(const Background& other) = default;
    Background& operator=(const Background& other) = default;

    /// A key missing from the file leaves its field as it was; the hashes are taken as stored.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    void SetColours(const QColor& top, const QColor& bottom);
    void SetTopColour(const QColor& colour);
    void SetBottomColour(const QColor& colour);
    void SetImage(const QImage& picture);
    /// Also marks the record as having a foreground, a null image included.
    void SetForeImage(const QImage& picture);
    void SetAlignment(int mode) { alignment = mode; }
    void SetImageFitToScreen(bool fit) { imageFitToScreen = fit; }
    void SetImageLocked(bool locked) { imageLocked = locked; }

    /// offsets holds the captured corner offsets: top left, top right, bottom left, bottom right.
    void SetLastLock(bool state, const QVector<QVector2D>& offsets, float width, float height, float imageWidth,
                     float imageHeight, float aspect);
    /// Fills entries 0 to 3 of offsets (grown to four entries when shorter) and the five values.
    void GetLastLock(QVector<QVector2D>& offsets, float& width, float& height, float& imageWidth, float& imageHeight,
                     float& aspect) const;

    QColor topcolour{128, 128, 128, 255};
    QColor bottomcolour{128, 128, 128, 255};
    QImage image;
    quint32 imagehash = 0;
    QImage foreimage;
    quint32 foreimagehash = 0;
    qint32 alignment = Centred;
    bool imageFitToScreen = false;
    bool imageLocked = false;
    bool hasForeground = false;
    /// Which kind of background the drawing shows; the drawing gives the values their meaning.
    qint32 backgroundStyle = 3;
    QString dynamicBackgroundName;
    QString defaultBackgroundName;
    bool lastLockState = false;
    QVector2D lastLockOffset0;
    QVector2D lastLockOffset1;
    QVector2D lastLockOffset2;
    QVector2D lastLockOffset3;
    float lastLockWidth = 0.0f;
    float lastLockHeight = 0.0f;
    float lastLockImageWidth = 0.0f;
    float lastLockImageHeight = 0.0f;
    float lastLockImageAspectRatio = 1.0f;
};

} // namespace ka
