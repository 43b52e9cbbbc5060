#pragma once

#include <QDialog>

#include <memory>

class Ui_moveSelectorClass;

namespace ka {

/// \brief Asks which kind of movie the record button makes: a freehand movie of the user's camera
/// movements (0) or one of the animation time line (1).
class MovieSelector : public QDialog
{
    Q_OBJECT
public:
    enum MovieType
    {
        Freehand = 0,
        Timeline = 1,
    };

    explicit MovieSelector(QWidget* parent = nullptr);
    ~MovieSelector() override;

    /// The kind chosen; meaningful after an accepted exec() only (Cancel leaves 0).
    int Type() const { return m_type; }

private Q_SLOTS:
    void on_freehandButton_clicked();
    void on_timelineButton_clicked();

private:
    std::unique_ptr<Ui_moveSelectorClass> m_ui;
    int m_type = Freehand;
};

} // namespace ka
