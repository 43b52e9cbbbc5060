#pragma once

#include <QDockWidget>
#include <QString>

#include <memory>

class Ui_lumoDWClass;

namespace ka {

/// \brief The dock that carries the ray-trace panel (or, while the panel is central, the OpenGL
/// view). It tells its content when it is shown or hidden, through the content's
/// on_visibilityChanged(bool) slot where the content has one, so the panel can pause its work.
class LumoDockWidget : public QDockWidget
{
public:
    LumoDockWidget(QWidget* content, const QString& title, QWidget* parent = nullptr,
                   Qt::WindowFlags flags = Qt::WindowFlags());
    ~LumoDockWidget() override;

    /// Puts content (in place of the one held, which is taken out but not deleted) and sets the title.
    void SetContent(QWidget* content, const QString& title);

    QWidget* Content() const { return m_content; }

private:
    void Attach(QWidget* content);

    std::unique_ptr<Ui_lumoDWClass> m_ui;
    QWidget* m_content = nullptr;
    QMetaObject::Connection m_visibility;
};

} // namespace ka
