#include "platform/PostgresConnectDefaults.h"

#include <QSet>

#include <libpq-fe.h>

#include <optional>

namespace qel::platform {

namespace {

struct ConnectDefault
{
    const char* keyword;
    const char* value;
    // The libpq environment variable that sets the same option, if there is one.
    const char* environment;
};

// First probe after 30 s of silence, then every 10 s: three unanswered probes end the connection.
constexpr ConnectDefault kDefaults[] = {
    {"connect_timeout", "10", "PGCONNECT_TIMEOUT"},
    {"keepalives", "1", nullptr},
    {"keepalives_idle", "30", nullptr},
    {"keepalives_interval", "10", nullptr},
    {"keepalives_count", "3", nullptr},
};
constexpr char kServiceKeyword[] = "service";
constexpr char kServiceEnvironment[] = "PGSERVICE";

// The keywords the options give a value, as libpq reads them (quoting and all); nullopt when it
// cannot read them.
std::optional<QSet<QString>> givenKeywords(const QStringList& options)
{
    char* error = nullptr;
    // Qt's driver hands libpq the options in the local 8-bit encoding; they are read the same way.
    PQconninfoOption* parsed = PQconninfoParse(options.join(u' ').toLocal8Bit().constData(), &error);
    if (!parsed) {
        PQfreemem(error);
        return std::nullopt;
    }
    QSet<QString> given;
    for (const PQconninfoOption* option = parsed; option->keyword; ++option) {
        if (option->val)
            given.insert(QString::fromLatin1(option->keyword));
    }
    PQconninfoFree(parsed);
    return given;
}

} // namespace

QStringList postgresConnectDefaults(const QStringList& explicitOptions)
{
    const std::optional<QSet<QString>> given = givenKeywords(explicitOptions);
    if (!given || given->contains(QLatin1String(kServiceKeyword)) ||
        qEnvironmentVariableIsSet(kServiceEnvironment))
        return {};
    QStringList defaults;
    for (const ConnectDefault& option : kDefaults) {
        if (given->contains(QLatin1String(option.keyword)) ||
            (option.environment && qEnvironmentVariableIsSet(option.environment)))
            continue;
        defaults << QLatin1String(option.keyword) + u'=' + QLatin1String(option.value);
    }
    return defaults;
}

} // namespace qel::platform
