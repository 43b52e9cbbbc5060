#include "shell/TransparentSplashScreen.h"

#include <QPainter>
#include <QTimer>

namespace ka {

TransparentSplashScreen::TransparentSplashScreen(const QPixmap& pixmap)
    : QFrame(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_pixmap(pixmap)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(m_pixmap.size());
    QTimer::singleShot(kMinimumDisplayMs, this, &TransparentSplashScreen::timeout);
}

void TransparentSplashScreen::Trigger()
{
    if (m_finishRequested)
        close();
    else
        m_finishRequested = true;
}

void TransparentSplashScreen::Finish()
{
    Trigger();
}

void TransparentSplashScreen::timeout()
{
    Trigger();
}

void TransparentSplashScreen::ShowMessage(const QString& text, int alignment, const QColor& colour)
{
    m_message = text;
    m_messageAlignment = alignment;
    m_messageColour = colour;
    repaint();
}

void TransparentSplashScreen::ClearMessage()
{
    m_message.clear();
    repaint();
}

void TransparentSplashScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), m_pixmap);
    if (!m_message.isEmpty()) {
        painter.setPen(m_messageColour);
        painter.drawText(rect().adjusted(5, 5, -5, -5), m_messageAlignment, m_message);
    }
}

} // namespace ka
