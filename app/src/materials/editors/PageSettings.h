#pragma once

#include "ui_pageSettingsClass.h"

#include <QDialog>

namespace ka {

/// \brief "Page Settings": the width and height of the page a Fresnel pattern is laid out on, in
/// the user's units. Offers the size last accepted (kept in the settings store, which the
/// pattern editor reads at start) and stores the new one only when accepted.
class PageSettings : public QDialog, public Ui_pageSettingsClass
{
    Q_OBJECT

public:
    explicit PageSettings(QWidget* parent = nullptr);

    /// Millimetres; read by the caller once the dialog was accepted.
    float pageWidth = 200.0f;
    float pageHeight = 200.0f;

public Q_SLOTS:
    void accept() override;
};

} // namespace ka
