#include "raytrace/ui/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace ka {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setWordWrap(false);
}

QSize ElidedLabel::sizeHint() const
{
    return minimumSizeHint();
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return QSize(std::max(minimumWidth(), margins.left() + margins.right()),
                 fontMetrics().height() + margins.top() + margins.bottom());
}

QString ElidedLabel::ShownText() const
{
    // Rich text and line breaks have no place in a one-line status: the text is drawn as it reads.
    const QString line = text().simplified();
    return fontMetrics().elidedText(line, Qt::ElideRight, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), ShownText(),
                          foregroundRole());
}

} // namespace ka
