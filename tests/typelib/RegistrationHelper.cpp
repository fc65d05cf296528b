// A process that registers .eol files, for the tests of registrations under load:
//   STORE GUID PATH...   registers each PATH under GUID, one registration after the other
//   STORE GUID --forever PREFIX   registers PREFIX0, PREFIX1, ... until it is killed
#include "typelib/TypeLibRegistration.h"

#include <QCoreApplication>
#include <QUuid>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 3)
        return 2;
    const qel::platform::Registry registry(args[0]);
    const QUuid guid(args[1]);
    if (args[2] == QLatin1String("--forever") && args.size() == 4) {
        for (quint64 i = 0;; ++i)
            qel::typelib::RegisterEolTypeLib(registry, guid, args[3] + QString::number(i));
    }
    for (const QString& path : args.mid(2))
        qel::typelib::RegisterEolTypeLib(registry, guid, path);
    return 0;
}
