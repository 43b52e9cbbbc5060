#pragma once

#include <QDialog>
#include <QSharedPointer>

#include <memory>

class Ui_baseArtworkClass;

namespace ka {

// Held only: the dialog keeps the project alive while it runs.
class Document;

/// \brief Asks the size and mapping style of a base artwork generated for one selected mesh.
/// Lengths are millimetres; the boxes show the user's units.
class BaseArtwork : public QDialog
{
    Q_OBJECT
public:
    enum MappingType
    {
        NoMapping = 0,
        Cylindrical = 1,
        FrontPlanar = 2,
        Box = 3,
        FrontBackPlanar = 4,
    };

    BaseArtwork(const QSharedPointer<Document>& document, float width, float height, bool noneAllowed, int count,
                bool flag, QWidget* parent);
    ~BaseArtwork() override;

    const Ui_baseArtworkClass& Form() const { return *m_ui; }

    float width = 0.0f;
    float height = 0.0f;
    int mappingType = NoMapping;
    bool doubleSided = false;
    float gap = 0.0f;

public Q_SLOTS:
    void accept() override;
    void on_artworkWidthSpinBox_valueChanged(double);
    void on_artworkHeightSpinBox_valueChanged(double);
    void on_doublePlanarRadio_toggled(bool checked);
    void on_gapSpinBox_valueChanged(double);

private:
    std::unique_ptr<Ui_baseArtworkClass> m_ui;
    QSharedPointer<Document> m_document;
    int m_count = 0;
    bool m_flag = false;
};

} // namespace ka
