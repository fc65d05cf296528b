#include "registry/CServerRegistry.h"

#include "registry/SettingsCatalogue.h"

namespace qel::registry {

CServerRegistry::CServerRegistry(platform::Registry registry, app::MessageService& messages,
                                 CUpdateRegistryDlg::Runner runEditor, QWidget* parent)
    : CRegistryPage(SettingsCatalogue::server(), NameEditing::Off, std::move(registry), messages,
                    std::move(runEditor), parent)
{
    setWindowTitle(tr("Server Registry Entries"));
}

} // namespace qel::registry
