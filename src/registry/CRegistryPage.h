#pragma once

#include "ui/CDlgItemResizer.h"
#include "registry/CUpdateRegistryDlg.h"
#include "ui/MessageService.h"
#include "platform/Registry.h"
#include "platform/RegistryKey.h"

#include <QWidget>

class QTableWidget;

namespace qel::registry {

class SettingsCatalogue;

// A page listing one catalogue of settings with their current data; double-clicking a row edits it.
class CRegistryPage : public QWidget
{
    Q_OBJECT

public:
    enum ControlId { IdcSettingsList = 1018 };
    enum Column { ColumnName, ColumnData, ColumnDescription, ColumnPath, ColumnCount };

protected:
    enum class NameEditing { Off, DiscardedInPlace };

    CRegistryPage(const SettingsCatalogue& catalogue, NameEditing nameEditing, platform::Registry registry,
                  app::MessageService& messages, CUpdateRegistryDlg::Runner runEditor, QWidget* parent);

    void resizeEvent(QResizeEvent* event) override;

private:
    void createList(NameEditing nameEditing);
    void AddSettingRow(const platform::RegistryKey& key, const QString& name, const QString& description,
                       const QString& path);
    void OnDblclkList();
    QString storedDisplayText(const QString& keyPath, const QString& name) const;
    void offerServiceRestart();

    const SettingsCatalogue& m_catalogue;
    platform::Registry m_registry;
    app::MessageService& m_messages;
    CUpdateRegistryDlg::Runner m_runEditor;
    app::CDlgItemResizer m_resizer;
    QTableWidget* m_list = nullptr;
    Qt::ItemFlags m_nameFlags;
};

} // namespace qel::registry
