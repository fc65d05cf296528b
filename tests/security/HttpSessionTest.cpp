#include "security/HttpSession.h"

#include "ProcessRunner.h"
#include "ScriptedHttpServer.h"

#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

using qel::security::HttpLimits;
using qel::security::HttpSession;
using qel::test::ScriptedHttpServer;

namespace {

// Short enough that a silent server does not hold the suite up, long enough for a loaded machine.
constexpr std::chrono::milliseconds kShortTotal{1500};

// What /echo answers for the refresh request: method, body length and bytes, and the three headers.
const QString kEchoedPost =
    QStringLiteral("POST|10|4a756e6b3d4a756e6b00|application/x-www-form-urlencoded|WYD|text/*");
const QString kEchoedGet = QStringLiteral("GET|0||application/x-www-form-urlencoded|WYD|text/*");

struct AnswerCase
{
    const char* name;
    const char* path;
    std::function<void(const QString&)> check;
};

// Case names in test output instead of the bytes of the struct.
void PrintTo(const AnswerCase& answerCase, std::ostream* out)
{
    *out << answerCase.path;
}

void equals(const QString& expected, const QString& actual)
{
    EXPECT_EQ(actual.toStdString(), expected.toStdString());
}

class HttpSessionAnswers : public testing::TestWithParam<AnswerCase>
{
protected:
    static void SetUpTestSuite() { server = new ScriptedHttpServer; }
    static void TearDownTestSuite() { delete server; }
    static ScriptedHttpServer* server;
};
ScriptedHttpServer* HttpSessionAnswers::server = nullptr;

TEST_P(HttpSessionAnswers, FoldsTheOutcomeIntoTheText)
{
    ASSERT_TRUE(server->isRunning());
    HttpLimits limits;
    limits.totalTimeout = kShortTotal;
    const QString answer =
        HttpSession(limits).post(server->url(QString::fromLatin1(GetParam().path)), "Junk=Junk");
    GetParam().check(answer);
}

const AnswerCase kAnswers[] = {
    {"PlainAnswerIsTheBody", "/echo", [](const QString& a) { equals(kEchoedPost, a); }},
    {"LowerCaseLocationIsFollowedWithGet", "/redirect-lower",
     [](const QString& a) { equals(kEchoedGet, a); }},
    {"SeeOtherIsFollowed", "/redirect-see-other", [](const QString& a) { equals(kEchoedGet, a); }},
    {"MovedIsFollowed", "/redirect-moved", [](const QString& a) { equals(kEchoedGet, a); }},
    {"RedirectWithoutLocationIsEmpty", "/redirect-none", [](const QString& a) { equals({}, a); }},
    {"RedirectToHttpsIsRefused", "/redirect-https", [](const QString& a) { equals({}, a); }},
    {"RelativeLocationCannotBeParsed", "/redirect-relative", [](const QString& a) { equals({}, a); }},
    {"ErrorAfterRedirectIsEmpty", "/redirect-missing", [](const QString& a) { equals({}, a); }},
    {"SecondRedirectIsNotFollowed", "/redirect-twice", [](const QString& a) { equals({}, a); }},
    {"NotModifiedIsAnEmptyAnswer", "/not-modified", [](const QString& a) { equals({}, a); }},
    {"NotFoundIsItsStatus", "/missing", [](const QString& a) { equals(QStringLiteral("404"), a); }},
    {"QelErrorHeaderHidesTheBody", "/qel-error", [](const QString& a) { equals(QStringLiteral("800"), a); }},
    {"LongAnswerIsCutAtTheLimit", "/big",
     [](const QString& a) { equals(QString(1024 * 1024, QLatin1Char('a')), a); }},
    {"SilentServerTimesOut", "/silent",
     [](const QString& a) { EXPECT_TRUE(a.startsWith(QStringLiteral("800 "))) << a.toStdString(); }},
};

INSTANTIATE_TEST_SUITE_P(Server, HttpSessionAnswers, testing::ValuesIn(kAnswers),
                         [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

TEST(HttpSession, AddressesThatAreNotHttpGiveEmptyText)
{
    for (const char* url : {"ftp://127.0.0.1/x", "127.0.0.1/refresh", "", "http://"})
        EXPECT_TRUE(HttpSession().post(QString::fromLatin1(url), "Junk=Junk").isEmpty()) << url;
}

TEST(HttpSession, RefusedConnectionIsAClientFailure)
{
    int freePort = 0;
    {
        ScriptedHttpServer gone;
        ASSERT_TRUE(gone.isRunning());
        freePort = QUrl(gone.url({})).port();
    }
    const QString answer =
        HttpSession().post(QStringLiteral("http://127.0.0.1:%1/echo").arg(freePort), "Junk=Junk");
    EXPECT_TRUE(answer.startsWith(QStringLiteral("800 "))) << answer.toStdString();
}

TEST(HttpSession, DefaultLimitsAreTenAndThirtySecondsAndOneMebibyte)
{
    const HttpLimits limits;
    EXPECT_EQ(limits.connectTimeout, std::chrono::seconds(10));
    EXPECT_EQ(limits.totalTimeout, std::chrono::seconds(30));
    EXPECT_EQ(limits.maxAnswerBytes, 1024 * 1024);
}

// An https address is accepted, and a certificate nobody vouches for ends the exchange.
TEST(HttpSession, UntrustedCertificateIsAClientFailure)
{
    QTemporaryDir dir;
    const QString certificate = dir.filePath(QStringLiteral("cert.pem"));
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    const int made =
        qel::test::runProcess(QStringLiteral("openssl"),
                              {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                               QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                               QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                               QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate})
            .exitCode;
    if (made != 0)
        GTEST_SKIP() << "openssl cannot make a test certificate here";
    ScriptedHttpServer server(certificate, key);
    ASSERT_TRUE(server.isRunning());
    const QString answer =
        HttpSession().post(server.url(QStringLiteral("/echo"), QStringLiteral("https")), "Junk=Junk");
    EXPECT_TRUE(answer.startsWith(QStringLiteral("800 "))) << answer.toStdString();
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
