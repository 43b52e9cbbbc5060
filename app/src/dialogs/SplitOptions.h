#pragma once

#include <QDialog>

#include <memory>

class QButtonGroup;
class Ui_splitOptionsClass;

namespace ka {

/// \brief Asks how faces are to be split: the direction of the split lines, their number and
/// whether they follow the folds. The caller reads the answers after an accepted exec().
class SplitOptions : public QDialog
{
    Q_OBJECT
public:
    SplitOptions(bool verticalAllowed, bool horizontalAllowed, QWidget* parent);
    ~SplitOptions() override;

    Ui_splitOptionsClass& Form() { return *m_ui; }

    /// 0: split vertically (the split lines run across), 1: split horizontally.
    int Direction() const { return m_direction; }
    int NumSplits() const { return m_numSplits; }
    bool ParallelWithFolds() const { return m_parallelWithFolds; }

private Q_SLOTS:
    void accept() override;

private:
    std::unique_ptr<Ui_splitOptionsClass> m_ui;
    QButtonGroup* m_directionGroup = nullptr;
    int m_direction = 0;
    bool m_verticalAllowed = true;
    bool m_horizontalAllowed = true;
    int m_numSplits = 10;
    bool m_parallelWithFolds = false;
};

} // namespace ka
