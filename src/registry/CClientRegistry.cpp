#include "registry/CClientRegistry.h"

#include "registry/SettingsCatalogue.h"

namespace qel::registry {

CClientRegistry::CClientRegistry(platform::Registry registry, app::MessageService& messages,
                                 CUpdateRegistryDlg::Runner runEditor, QWidget* parent)
    : CRegistryPage(SettingsCatalogue::client(), NameEditing::DiscardedInPlace, std::move(registry), messages,
                    std::move(runEditor), parent)
{
    setWindowTitle(tr("Client Registry Entries"));
}

} // namespace qel::registry
