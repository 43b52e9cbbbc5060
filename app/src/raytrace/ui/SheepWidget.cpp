#include "raytrace/ui/SheepWidget.h"

#include <QPixmap>
#include <QStyle>
#include <QStyleOptionFrame>

namespace ka {

SheepWidget::SheepWidget(const SheepNode& node, QWidget* parent)
    : QWidget(parent), m_node(node), m_address(node.ipAddress), m_port(QString::number(node.port))
{
    setupUi(this);
    portLineEdit->setText(m_port);
    if (!node.ipAddress.isEmpty()) {
        const QStringList pieces = node.ipAddress.split(QLatin1Char('.'));
        QLineEdit* editors[] = {ipAddress0LineEdit, ipAddress1LineEdit, ipAddress2LineEdit, ipAddress3LineEdit};
        // More than four parts is no address: none of them is shown as if it were one.
        if (pieces.size() <= 4)
            for (int i = 0; i < pieces.size(); ++i)
                editors[i]->setText(pieces[i]);
        else
            for (QLineEdit* editor : editors)
                editor->clear();
    }
    SetStatus(node.status);
    UpdateValidity();
}

SheepWidget::~SheepWidget() = default;

void SheepWidget::SetStatus(int status)
{
    m_node.status = status;
    activeIconLabel->setPixmap(QPixmap(status == SheepNode::Detected ? QStringLiteral(":/resource/tick-on.png")
                                                                      : QStringLiteral(":/resource/cross-on.png")));
    UpdateStatusText();
}

void SheepWidget::SetName(const QString& name)
{
    m_node.name = name;
    UpdateStatusText();
}

void SheepWidget::UpdateStatusText()
{
    switch (m_node.status) {
    case SheepNode::Detected:
        statusLabel->setText(tr("%1 detected").arg(m_node.name));
        break;
    case SheepNode::NotDetected:
        statusLabel->setText(m_node.name.isEmpty() ? tr("Not detected") : tr("%1 not detected").arg(m_node.name));
        break;
    default:
        statusLabel->setText(m_node.name);
        break;
    }
}

bool SheepWidget::IsValid() const
{
    bool number = false;
    const uint port = m_port.toUInt(&number);
    return IsValidSheepAddress(m_address) && number && IsValidSheepPort(int(port));
}

void SheepWidget::FitPortField()
{
    // Wide enough for the largest port in the field's style (its red style sheet included) and
    // font, sized as the line edit sizes itself.
    portLineEdit->ensurePolished();
    QStyle* style = portLineEdit->style();
    QStyleOptionFrame option;
    option.initFrom(portLineEdit);
    option.lineWidth = portLineEdit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, portLineEdit) : 0;
    option.state |= QStyle::State_Sunken;
    const QFontMetrics metrics(portLineEdit->font());
    const QMargins margins = portLineEdit->textMargins() + portLineEdit->contentsMargins();
    // Two pixels of the line edit's own margin on each side and two for the cursor.
    const QSize text(metrics.horizontalAdvance(QStringLiteral("65535")) + 4 + 2 + margins.left() + margins.right(),
                     metrics.height());
    portLineEdit->setFixedWidth(style->sizeFromContents(QStyle::CT_LineEdit, &option, text, portLineEdit).width());
}

bool SheepWidget::AddressBlank() const
{
    for (const QLineEdit* editor : {ipAddress0LineEdit, ipAddress1LineEdit, ipAddress2LineEdit, ipAddress3LineEdit})
        if (!editor->text().isEmpty())
            return false;
    return true;
}

void SheepWidget::UpdateValidity()
{
    const bool valid = IsValid();
    // A row with no address typed yet is incomplete, not wrong: it cannot be tested or applied,
    // but only what was typed wrong shows red.
    bool number = false;
    const bool portValid = IsValidSheepPort(int(m_port.toUInt(&number))) && number;
    const bool wrong = !valid && !(AddressBlank() && portValid);
    const QString style = wrong ? QStringLiteral("color: red;") : QString();
    for (QWidget* w : std::initializer_list<QWidget*>{ipAddress0LineEdit, ipAddress1LineEdit, ipAddress2LineEdit,
                                                      ipAddress3LineEdit, portLineEdit, ipLabel, portLabel})
        w->setStyleSheet(style);
    FitPortField();
    testButton->setEnabled(valid);
    setProperty("invalid", !valid);
}

void SheepWidget::AddressEdited()
{
    m_address = QStringList{ipAddress0LineEdit->text(), ipAddress1LineEdit->text(), ipAddress2LineEdit->text(),
                            ipAddress3LineEdit->text()}
                    .join(QLatin1Char('.'));
    UpdateValidity();
    Q_EMIT sheepIPChanged(uint(m_node.id), m_address);
}

void SheepWidget::on_ipAddress0LineEdit_textEdited(const QString&) { AddressEdited(); }
void SheepWidget::on_ipAddress1LineEdit_textEdited(const QString&) { AddressEdited(); }
void SheepWidget::on_ipAddress2LineEdit_textEdited(const QString&) { AddressEdited(); }
void SheepWidget::on_ipAddress3LineEdit_textEdited(const QString&) { AddressEdited(); }

void SheepWidget::on_portLineEdit_textEdited(const QString& text)
{
    m_port = text;
    UpdateValidity();
    Q_EMIT sheepPortChanged(uint(m_node.id), text);
}

void SheepWidget::on_testButton_clicked()
{
    if (IsValid())
        Q_EMIT sheepCheckConnection(uint(m_node.id));
}

void SheepWidget::on_removeButton_clicked()
{
    Q_EMIT sheepRemoved(uint(m_node.id));
}

} // namespace ka
