#pragma once

#include "raytrace/SheepNode.h"

#include "ui_sheepWidget.h"

#include <QWidget>

namespace ka {

/// \brief One render node's row in the ray-tracer set-up dialog: its address in four parts, its
/// port, a connection test and a remove button.
///
/// The row shows its own copy of the node and reports every edit by the node's id; the dialog
/// keeps the list. A row whose address is not four parts 0 to 255 or whose port is not 1 to
/// 65535 cannot be tested; it shows its texts in red unless its address is still blank (a new
/// row starts with no address).
class SheepWidget : public QWidget, public Ui_sheepWidgetClass
{
    Q_OBJECT

public:
    SheepWidget(const SheepNode& node, QWidget* parent = nullptr);
    ~SheepWidget() override;

    void SetStatus(int status);
    void SetName(const QString& name);
    /// Whether the address and port as they stand (typed or given) are valid.
    bool IsValid() const;
    int NodeId() const { return m_node.id; }

Q_SIGNALS:
    void sheepCheckConnection(uint id);
    void sheepRemoved(uint id);
    void sheepIPChanged(uint id, QString iPAddress);
    void sheepPortChanged(uint id, QString port);

private Q_SLOTS:
    void on_ipAddress0LineEdit_textEdited(const QString& text);
    void on_ipAddress1LineEdit_textEdited(const QString& text);
    void on_ipAddress2LineEdit_textEdited(const QString& text);
    void on_ipAddress3LineEdit_textEdited(const QString& text);
    void on_portLineEdit_textEdited(const QString& text);
    void on_testButton_clicked();
    void on_removeButton_clicked();

private:
    void AddressEdited();
    void FitPortField();
    bool AddressBlank() const;
    void UpdateStatusText();
    void UpdateValidity();

    SheepNode m_node;
    /// The address and port the row stands for now: the node's until the user types.
    QString m_address;
    QString m_port;
};

} // namespace ka
