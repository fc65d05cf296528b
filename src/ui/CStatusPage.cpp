#include "ui/CStatusPage.h"

#include "ui/DialogControl.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace qel::app {

namespace {

QString fieldText(const QWidget* page, int id)
{
    const auto* field = findControl<QLineEdit>(page, id);
    return field != nullptr ? field->text().trimmed() : QString();
}

void setFieldText(QWidget* page, int id, const QString& text)
{
    if (auto* field = findControl<QLineEdit>(page, id))
        field->setText(text);
}

} // namespace

CStatusPage::CStatusPage(QWidget* parent) : QWidget(parent) {}

void CStatusPage::showStatus(const QString& text)
{
    auto* status = findControl<QPlainTextEdit>(this, kIdStatus);
    if (status == nullptr) {
        qWarning("%s has no status box; not shown: %s", metaObject()->className(), qUtf8Printable(text));
        return;
    }
    status->setPlainText(text);
}

void CStatusPage::FillConnectionFields(const QString& server, const QString& database)
{
    setFieldText(this, kIdServer, server);
    setFieldText(this, kIdDatabase, database);
}

bool CStatusPage::ReadConnectionFields(QString& server, QString& database) const
{
    server = fieldText(this, kIdServer);
    database = fieldText(this, kIdDatabase);
    return !server.isEmpty() && !database.isEmpty();
}

QPlainTextEdit* CStatusPage::createStatusBox(const QRect& geometry)
{
    auto* status = createControl<QPlainTextEdit>(this, kIdStatus, geometry);
    status->setReadOnly(true);
    return status;
}

} // namespace qel::app
