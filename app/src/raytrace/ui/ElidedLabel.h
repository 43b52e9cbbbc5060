#pragma once

#include <QLabel>

namespace ka {

/// \brief A one-line label whose text never changes its size: a text longer than the room it has
/// is cut with "..." where it is drawn, while text() keeps the whole of it.
///
/// Its size hints are one line high and as wide as its minimum width, whatever the text, so that a
/// status that grows or shrinks never moves the layout around it (the ray-trace panel's status
/// sits under the picture, which renders anew when its size changes).
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    /// The text as drawn in the label's present width.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ka
