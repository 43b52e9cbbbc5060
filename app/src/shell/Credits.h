#pragma once

#include <QDialog>

#include <memory>

class Ui_creditsClass;

namespace ka {

/// \brief "Third party credits": the libraries the program links to, with their notices.
class Credits : public QDialog
{
    Q_OBJECT
public:
    explicit Credits(QWidget* parent);
    ~Credits() override;

private:
    std::unique_ptr<Ui_creditsClass> m_ui;
};

} // namespace ka
