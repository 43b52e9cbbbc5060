#pragma once

#include <QDialog>

#include <memory>

class Ui_duplicateModelClass;

namespace ka {

/// \brief "Duplicate Model": how many copies of the selected models wide, deep and high, and how
/// the block is placed. The three switches are remembered in the settings; the counts start at 1.
class DuplicateModelOptions : public QDialog
{
    Q_OBJECT
public:
    DuplicateModelOptions();
    ~DuplicateModelOptions() override;

    int wide = 1;
    int deep = 1;
    int high = 1;
    bool barefootFront = false;
    bool barefootBack = false;
    bool centred = true;

public Q_SLOTS:
    /// Copies the answers and stores the switches, then accepts.
    void accept() override;

private:
    std::unique_ptr<Ui_duplicateModelClass> ui;
};

} // namespace ka
