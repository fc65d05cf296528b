#pragma once

#include "platform/StatusSink.h"

#include <QWidget>

class QPlainTextEdit;

namespace qel::app {

// A page with a status box (1017), where its actions report their outcomes, and the server (1011) and
// database (1012) fields that name the EO database it works on.
class CStatusPage : public QWidget, public platform::StatusSink
{
    Q_OBJECT

public:
    static constexpr int kIdServer = 1011;
    static constexpr int kIdDatabase = 1012;
    static constexpr int kIdStatus = 1017;

    explicit CStatusPage(QWidget* parent = nullptr);

    // Replaces the status box's text.
    void showStatus(const QString& text) override;
    // Writes the names into the server and database fields.
    void FillConnectionFields(const QString& server, const QString& database);
    // Reads both fields, trimmed at both ends; true only when neither is empty.
    bool ReadConnectionFields(QString& server, QString& database) const;

protected:
    // The read-only, multi-line status box at `geometry`.
    QPlainTextEdit* createStatusBox(const QRect& geometry);
};

} // namespace qel::app
