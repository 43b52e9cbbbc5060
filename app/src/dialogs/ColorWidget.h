#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace ka {

/// \brief A colour swatch; a double click opens the colour dialog on it.
class ColorWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ColorWidget(QWidget* parent = nullptr);

    const QColor& Color() const { return m_color; }
    void SetColor(const QColor& color);
    const QString& Text() const { return m_text; }
    void SetText(const QString& text);
    bool AlphaEnabled() const { return m_alphaEnabled; }
    void SetAlphaEnabled(bool enabled) { m_alphaEnabled = enabled; }

Q_SIGNALS:
    /// After every double click, also when the dialog was cancelled.
    void colorChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QColor m_color = QColor(128, 128, 128, 255);
    QString m_text;
    bool m_alphaEnabled = false;
};

} // namespace ka
