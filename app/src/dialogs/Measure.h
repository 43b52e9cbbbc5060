#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class specifyMeasuremntClass;
}

namespace ka {

/// \brief "Specify Length": asks for the real length of a line the user drew across a picture,
/// shown and typed in the user's units and handed back in millimetres.
///
/// Run it with exec() and read length only when exec() returned Accepted.
class Measure : public QDialog
{
    Q_OBJECT
public:
    explicit Measure(QWidget* parent = nullptr);
    ~Measure() override;

    /// The entered length in millimetres; written when the user saves, 0 until then.
    float length = 0.0f;

public Q_SLOTS:
    void done(int result) override;

private Q_SLOTS:
    void on_saveButton_clicked();

private:
    std::unique_ptr<Ui::specifyMeasuremntClass> ui;
    // Set while the dialog closes: the field finishes editing as its window goes.
    bool m_closing = false;
};

} // namespace ka
