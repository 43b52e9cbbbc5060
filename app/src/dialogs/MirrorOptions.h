#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class mirrorOptionsClass;
}

namespace ka {

/// \brief "Mirror Options": how the point editor mirrors the selected points (axes, centre, copy).
///
/// The last applied choice is kept in the settings store and shown again next time. Read the
/// flags only when exec() returned Accepted; a cancelled dialog stores nothing.
class MirrorOptions : public QDialog
{
    Q_OBJECT
public:
    explicit MirrorOptions(QWidget* parent = nullptr);
    ~MirrorOptions() override;

    /// Reads the stored choice into the flags and shows it.
    void LoadSettings();

    bool mirrorX = false;
    bool mirrorY = false;
    bool mirrorZ = false;
    bool makeCopy = false;
    /// Mirror about the pivot instead of the centre of the selection.
    bool usePivotAsCentre = false;

private Q_SLOTS:
    /// Takes the shown choice into the flags, stores it and accepts.
    void accept() override;

private:
    std::unique_ptr<Ui::mirrorOptionsClass> ui;
};

} // namespace ka
