#pragma once

#include <QDialog>

#include <memory>

class Ui_splitEdgeClass;

namespace ka {

/// \brief Asks into how many points the selected edge is split, starting from the answer given
/// last time ("SplitEdge/NumSplits", 2 at first). The caller splits after an accepted exec().
class SplitEdge : public QDialog
{
    Q_OBJECT
public:
    explicit SplitEdge(QWidget* parent);
    ~SplitEdge() override;

    int NumSplits() const { return m_numSplits; }

private Q_SLOTS:
    /// Takes and remembers the number, then accepts.
    void accept() override;

private:
    std::unique_ptr<Ui_splitEdgeClass> m_ui;
    int m_numSplits = 2;
};

} // namespace ka
