#pragma once

#include <QDialog>

#include <memory>

class Ui_createPhysics;

namespace ka {

/// \brief Asks which constraints the physics model of a mesh is generated from.
class CreatePhysics : public QDialog
{
    Q_OBJECT
public:
    explicit CreatePhysics(QWidget* parent);
    ~CreatePhysics() override;

    const Ui_createPhysics& Form() const { return *m_ui; }

    /// 0 auto-generated and user constraints, 1 auto-generated only, 2 user only.
    int constraintGenType = 0;

public Q_SLOTS:
    void accept() override;

private:
    std::unique_ptr<Ui_createPhysics> m_ui;
};

} // namespace ka
