#pragma once

#include <QMainWindow>
#include <QString>

#include <memory>

namespace Ui {
class MainWinClass;
}

namespace ka {

/// \brief The main window: the hub of the shell, holding the open project and every command.
class MainWin : public QMainWindow
{
    Q_OBJECT
public:
    /// Update states of the update check: none found, found and declined, found and to be installed on exit.
    enum UpdateState
    {
        NoUpdate = 0,
        UpdateDeclined = 1,
        UpdateOnExit = 2,
    };

    explicit MainWin(QWidget* parent = nullptr);
    ~MainWin() override;

    /// Opens a project or imports a model, by the file's suffix.
    void LoadFile(const QString& file);

    int UpdateStateValue() const { return m_updateState; }

public Q_SLOTS:
    void updateStatusMsg(const QString& message, int timeoutMs);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::MainWinClass> ui;
    int m_updateState = NoUpdate;
};

} // namespace ka
