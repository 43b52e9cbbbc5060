#pragma once

#include <QDialog>

#include <memory>

class Ui_alignOptionsClass;

namespace ka {

/// \brief Asks on which axes to align the selected points, and whether to the first selected one.
class AlignOptions : public QDialog
{
    Q_OBJECT
public:
    explicit AlignOptions(QWidget* parent);
    ~AlignOptions() override;

    const Ui_alignOptionsClass& Form() const { return *m_ui; }

    bool alignX = false;
    bool alignY = false;
    bool alignZ = false;
    bool alignToFirst = false;

public Q_SLOTS:
    void accept() override;

private:
    std::unique_ptr<Ui_alignOptionsClass> m_ui;
};

} // namespace ka
