#include "registry/CRegistryPage.h"

#include "ui/DialogControl.h"
#include "registry/DiscardingEditDelegate.h"
#include "platform/Privileges.h"
#include "registry/RestartSecurityClientService.h"
#include "registry/SettingValue.h"
#include "registry/SettingWriter.h"
#include "registry/SettingsCatalogue.h"

#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>
#include <array>

namespace qel::registry {

using platform::RegStatus;

namespace {

const QSize kPageSize(640, 320);
constexpr int kMargin = 7;
// Rows as compact as a report list's: one line of text and a little air.
constexpr int kRowPadding = 4;

struct ColumnFormat
{
    const char* heading;
    int width;
};
constexpr std::array<ColumnFormat, CRegistryPage::ColumnCount> kColumns{{
    {QT_TRANSLATE_NOOP("qel::registry::CRegistryPage", "Name"), 125},
    {QT_TRANSLATE_NOOP("qel::registry::CRegistryPage", "Data"), 125},
    {QT_TRANSLATE_NOOP("qel::registry::CRegistryPage", "Description"), 170},
    {QT_TRANSLATE_NOOP("qel::registry::CRegistryPage", "Path"), 200},
}};

constexpr Qt::ItemFlags kReadOnlyCell = Qt::ItemIsSelectable | Qt::ItemIsEnabled;

} // namespace

CRegistryPage::CRegistryPage(const SettingsCatalogue& catalogue, NameEditing nameEditing,
                             platform::Registry registry, app::MessageService& messages,
                             CUpdateRegistryDlg::Runner runEditor, QWidget* parent)
    : QWidget(parent), m_catalogue(catalogue), m_registry(std::move(registry)), m_messages(messages),
      m_runEditor(std::move(runEditor))
{
    resize(kPageSize);
    createList(nameEditing);

    // Keys that are missing, or that this user may not change, leave their rows out.
    for (const SettingsCatalogue::Key& key : m_catalogue.keys()) {
        platform::RegistryKey opened;
        if (platform::RegistryKey::open(m_registry, platform::RegRoot::LocalMachine, key.keyPath,
                                        platform::RegAccess::All, platform::RegView::Native,
                                        opened) != RegStatus::Ok)
            continue;
        for (const SettingsCatalogue::Setting& setting : key.settings)
            AddSettingRow(opened, setting.name, setting.description, key.shownPath);
    }

    m_resizer.Add(m_list, app::CDlgItemResizer::AnchorAll);
}

void CRegistryPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_resizer.Resize(this);
}

void CRegistryPage::createList(NameEditing nameEditing)
{
    m_list = app::createControl<QTableWidget>(
        this, IdcSettingsList,
        QRect(kMargin, kMargin, kPageSize.width() - 2 * kMargin, kPageSize.height() - 2 * kMargin));
    m_list->setColumnCount(ColumnCount);
    for (int column = 0; column < ColumnCount; ++column) {
        auto* heading = new QTableWidgetItem(tr(kColumns[column].heading));
        heading->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_list->setHorizontalHeaderItem(column, heading);
        m_list->setColumnWidth(column, kColumns[column].width);
    }
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + kRowPadding);
    m_list->setShowGrid(true);
    m_list->setWordWrap(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);

    m_nameFlags = kReadOnlyCell;
    if (nameEditing == NameEditing::DiscardedInPlace) {
        m_nameFlags |= Qt::ItemIsEditable;
        m_list->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
        m_list->setItemDelegateForColumn(ColumnName, new DiscardingEditDelegate(m_list));
    } else {
        m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }

    connect(m_list, &QTableWidget::cellDoubleClicked, this, &CRegistryPage::OnDblclkList);
}

void CRegistryPage::AddSettingRow(const platform::RegistryKey& key, const QString& name,
                                  const QString& description, const QString& path)
{
    const int row = m_list->rowCount();
    m_list->insertRow(row);
    const std::array<QString, ColumnCount> texts{name, SettingValue::displayText(key, name), description,
                                                 path};
    for (int column = 0; column < ColumnCount; ++column) {
        auto* item = new QTableWidgetItem(texts[column]);
        item->setFlags(column == ColumnName ? m_nameFlags : kReadOnlyCell);
        m_list->setItem(row, column, item);
    }
}

void CRegistryPage::OnDblclkList()
{
    const QModelIndexList selected = m_list->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const int row = std::min_element(selected.begin(), selected.end(), [](const auto& a, const auto& b) {
                        return a.row() < b.row();
                    })->row();
    const QString name = m_list->item(row, ColumnName)->text();
    if (name.isEmpty())
        return;
    const QString oldData = m_list->item(row, ColumnData)->text();
    const QString path = m_list->item(row, ColumnPath)->text();

    CUpdateRegistryDlg editor(this, name, oldData, m_list->item(row, ColumnDescription)->text(), path);
    if (m_runEditor(editor) != QDialog::Accepted)
        return;
    const QString newData = editor.data();

    const QString keyPath = SettingsCatalogue::keyPathFromShown(path);
    const RegStatus status = SettingWriter(m_registry, platform::IsWow64()).write(keyPath, name, newData);
    if (status != RegStatus::Ok) {
        // The row keeps showing what the registry still holds.
        m_messages.message(this,
                           tr("The value %1 could not be written to %2: %3")
                               .arg(name, path, QString::fromUtf8(platform::regStatusText(status))),
                           app::MessageService::Icon::Warning);
        return;
    }
    // Read back, so that the row shows what was stored (a number for REG_DWORD) rather than what was typed.
    m_list->item(row, ColumnData)->setText(storedDisplayText(keyPath, name));

    if (m_catalogue.needsRestart(name, oldData, newData))
        offerServiceRestart();
}

QString CRegistryPage::storedDisplayText(const QString& keyPath, const QString& name) const
{
    platform::RegistryKey key;
    if (platform::RegistryKey::open(m_registry, platform::RegRoot::LocalMachine, keyPath,
                                    platform::RegAccess::Read, platform::RegView::Native,
                                    key) != RegStatus::Ok)
        return {};
    return SettingValue::displayText(key, name);
}

void CRegistryPage::offerServiceRestart()
{
    if (!m_messages.askYesNo(this, tr("The \"QEL Security Client Service\" needs to be restarted for \nthe "
                                      "changes to take effect. Do you want to restart the service now?")))
        return;
    if (RestartSecurityClientService())
        m_messages.message(this, tr("QEL Security Client Service has been restarted."),
                           app::MessageService::Icon::Information);
    else
        m_messages.message(this, tr("QEL Security Client Service can't be restarted."),
                           app::MessageService::Icon::Warning);
}

} // namespace qel::registry
