#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace qel::registry {

// The fixed vocabulary of machine-wide settings a registry page shows, grouped by the key that holds
// them, in the order the page lists them.
class SettingsCatalogue
{
public:
    struct Setting
    {
        QString name;
        QString description;
    };

    struct Key
    {
        QString keyPath;   // opened under HKEY_LOCAL_MACHINE
        QString shownPath; // the Path column: "HKLM\" and the key
        std::vector<Setting> settings;
    };

    static const SettingsCatalogue& client();
    static const SettingsCatalogue& server();

    const std::vector<Key>& keys() const { return m_keys; }

    // A change of one of the trigger values (names compared exactly) to data that differs other than
    // in letter case means the security client service has to be restarted.
    bool needsRestart(const QString& name, const QString& oldData, const QString& newData) const;

    // The key under HKEY_LOCAL_MACHINE that a Path column text names.
    static QString keyPathFromShown(const QString& shownPath);

private:
    SettingsCatalogue(std::vector<Key> keys, QStringList restartTriggers);

    std::vector<Key> m_keys;
    QStringList m_restartTriggers;
};

} // namespace qel::registry
