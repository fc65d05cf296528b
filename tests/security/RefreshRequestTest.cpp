#include "security/RefreshRequest.h"

#include "ScriptedHttpServer.h"
#include "TempQelHome.h"
#include "platform/RegistryKey.h"
#include "platform/RegistryText.h"
#include "registry/SettingsKeys.h"

#include <gtest/gtest.h>

#include <functional>

using qel::platform::RegistryKey;
using qel::security::RefreshRequest;

namespace {

// What the server sees of a refresh: a POST of "Junk=Junk" and its zero byte to the address.
const QString kRefreshSeen = QStringLiteral("POST /echo?Object=refreshDateTime 4a756e6b3d4a756e6b00");

struct UrlCase
{
    const char* name;
    std::uint32_t type;
    // The value's bytes from the server's address (empty: the value is not written).
    std::function<QByteArray(const QString& address)> bytes;
    bool sent;
};

void PrintTo(const UrlCase& urlCase, std::ostream* out)
{
    *out << urlCase.name;
}

class RefreshRequestUrl : public testing::TestWithParam<UrlCase>
{
};

TEST_P(RefreshRequestUrl, SendsOnlyToAStringAddressOfAtMost256Bytes)
{
    qel::test::TempQelHome home;
    qel::test::ScriptedHttpServer server;
    ASSERT_TRUE(server.isRunning());
    const qel::platform::Registry registry(home.filePath(QStringLiteral("registry.db")));
    RegistryKey key;
    ASSERT_EQ(RegistryKey::create(registry, qel::platform::RegRoot::LocalMachine,
                                  QString::fromLatin1(qel::registry::SettingsKeys::kQelKey),
                                  qel::platform::RegAccess::All, qel::platform::RegView::Native, key),
              qel::platform::RegStatus::Ok);
    const QByteArray bytes = GetParam().bytes(server.url(QStringLiteral("/echo")));
    if (!bytes.isEmpty()) {
        ASSERT_EQ(key.setValue(QStringLiteral("URL"), GetParam().type, bytes), qel::platform::RegStatus::Ok);
    }

    EXPECT_EQ(RefreshRequest(registry).send(), GetParam().sent);
    const QStringList seen = server.requests();
    if (GetParam().sent)
        EXPECT_EQ(seen, QStringList{kRefreshSeen});
    else
        EXPECT_TRUE(seen.isEmpty());
}

QByteArray withZero(const QString& text)
{
    return text.toUtf8() + '\0';
}

const UrlCase kUrls[] = {
    {"PlainString", qel::platform::RegSz, withZero, true},
    {"ExpandableString", qel::platform::RegExpandSz, withZero, true},
    {"FirstOfMultiString", qel::platform::RegMultiSz,
     [](const QString& a) {
         return qel::platform::regMultiStringsToBytes({a, QStringLiteral("http://127.0.0.1:1/other")});
     },
     true},
    {"Missing", qel::platform::RegSz, [](const QString&) { return QByteArray(); }, false},
    {"Number", qel::platform::RegDword, [](const QString&) { return QByteArray(4, '\1'); }, false},
    {"Binary", qel::platform::RegBinary, withZero, false},
    {"LongerThan256Bytes", qel::platform::RegSz,
     [](const QString& a) { return withZero(a + u'?' + QString(256, u'x')); }, false},
};

INSTANTIATE_TEST_SUITE_P(Setting, RefreshRequestUrl, testing::ValuesIn(kUrls),
                         [](const testing::TestParamInfo<UrlCase>& info) { return info.param.name; });

} // namespace
