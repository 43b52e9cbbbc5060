/*
 * Builds a dock around one borrowed widget and can swap it later. The constructor and SetContent
 * both go through Attach, which ignores null and the widget already held.
 */
#include "docks/LumoDockWidget.h"

#include "ui_lumoDW.h"

namespace ka {

LumoDockWidget::LumoDockWidget(QWidget* content, const QString& title, QWidget* parent, Qt::WindowFlags flags)
    : QDockWidget(title, parent, flags), m_ui(std::make_unique<Ui_lumoDWClass>())
{
    m_ui->setupUi(this);
    Attach(content);
    setWindowTitle(title);
    setMinimumHeight(250);
}

// Defaulted here because the unique_ptr needs the complete Ui_lumoDWClass to delete it.
LumoDockWidget::~LumoDockWidget() = default;

void LumoDockWidget::SetContent(QWidget* content, const QString& title)
{
    if (m_content && m_content != content) {
        // The old content must stop hearing visibilityChanged before it leaves; a null content
        // then leaves the dock empty.
        disconnect(m_visibility);
        m_ui->previewLayout->removeWidget(m_content);
        m_content->setParent(nullptr);
        m_content = nullptr;
    }
    Attach(content);
    setWindowTitle(title);
}

void LumoDockWidget::Attach(QWidget* content)
{
    if (!content || content == m_content)
        return;
    m_ui->previewLayout->addWidget(content);
    // String-based: the content is any widget, and only some have the slot.
    if (content->metaObject()->indexOfSlot("on_visibilityChanged(bool)") >= 0)
        m_visibility = connect(this, SIGNAL(visibilityChanged(bool)), content, SLOT(on_visibilityChanged(bool)));
    m_content = content;
}

} // namespace ka
