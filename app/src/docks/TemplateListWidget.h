#pragma once

#include <QListWidget>

/// \brief The template dock's list of template kinds (icon view, kept sorted by display text).
class TemplateListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit TemplateListWidget(QWidget* parent = nullptr);
};
