// A second process for the registry tests:
//   write STORE KEY PREFIX COUNT  creates KEY\Shared and sets the REG_DWORD PREFIX<i> = i, one call each
//   read STORE KEY NAME           prints the string value NAME of KEY
// Exits 1 with the status text on standard error when a call fails.
#include "platform/RegistryKey.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace qel::platform;

namespace {

int fail(RegStatus status)
{
    QTextStream(stderr) << regStatusText(status) << '\n';
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 4)
        return 2;
    const Registry registry(args[1]);
    RegistryKey key;
    if (args[0] == QLatin1String("read")) {
        RegStatus status = RegistryKey::open(registry, RegRoot::LocalMachine, args[2], RegAccess::Read,
                                             RegView::Native, key);
        QString text;
        if (status == RegStatus::Ok)
            status = key.queryString(args[3], &text);
        if (status != RegStatus::Ok)
            return fail(status);
        QTextStream(stdout) << text << '\n';
        return 0;
    }
    const int count = args.value(4).toInt();
    for (int i = 0; i < count; ++i) {
        RegistryKey shared;
        RegStatus status =
            RegistryKey::create(registry, RegRoot::LocalMachine, args[2] + QStringLiteral("\\Shared"),
                                RegAccess::All, RegView::Native, shared);
        if (status == RegStatus::Ok)
            status = RegistryKey::open(registry, RegRoot::LocalMachine, args[2], RegAccess::All,
                                       RegView::Native, key);
        if (status == RegStatus::Ok)
            status = key.setDword(args[3] + QString::number(i), std::uint32_t(i));
        if (status != RegStatus::Ok)
            return fail(status);
    }
    return 0;
}
