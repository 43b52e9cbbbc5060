#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class saveOptionsClass;
}

namespace ka {

/// \brief "Save Options": the archive compatibility and whether artwork is embedded, asked before
/// a project is saved under a new name.
class SaveOptions : public QDialog
{
    Q_OBJECT
public:
    explicit SaveOptions(QWidget* parent);
    ~SaveOptions() override;

    /// 0 the current archive format, 1 the one release 3.0.x reads.
    int Compatibility() const { return m_compatibility; }
    bool EmbedArtwork() const { return m_embedArtwork; }

private Q_SLOTS:
    void accept() override;

private:
    std::unique_ptr<Ui::saveOptionsClass> ui;
    int m_compatibility = 0;
    bool m_embedArtwork = true;
};

} // namespace ka
