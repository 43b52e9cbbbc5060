#pragma once

#include <QColor>
#include <QFrame>
#include <QPixmap>
#include <QString>

namespace ka {

/// \brief The borderless start-up window showing the painted splash picture. It stays up until the
/// main window is shown and at least three seconds have passed, whichever comes later.
class TransparentSplashScreen : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kMinimumDisplayMs = 3000;

    explicit TransparentSplashScreen(const QPixmap& pixmap);

    /// Start-up is complete.
    void Finish();

    void ShowMessage(const QString& text, int alignment, const QColor& colour);
    void ClearMessage();

protected:
    void paintEvent(QPaintEvent* event) override;

private Q_SLOTS:
    void timeout();

private:
    void Trigger();

    bool m_finishRequested = false;
    QPixmap m_pixmap;
    QString m_message;
    int m_messageAlignment = Qt::AlignLeft;
    QColor m_messageColour;
};

} // namespace ka
