// The cloud client against the cloud simulator over HTTPS with the simulator's own CA: every REST call
// with its success and its error replies (the status-to-error table), storage signatures accepted and
// tampered ones refused, re-sends and time-outs with the simulator's fault knobs, and a 50 MB multipart
// upload reassembled byte-exact by the service.
#include "cloudhosts.h"
#include "cloudsimulator.h"
#include "networkrequestbuilder.h"
#include "testsupport.h"
#include "webcommunicator.h"
#include "webconstants.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Quelto::Web;
using Gv::Simulators::CloudSimulator;
using Gv::Simulators::RequestRecord;

namespace {

enum class Call {
    TwoStep,
    Token,
    Credentials,
    Projects,
    UploadStatuses,
    ResetPassword,
    UploadInit,
    UploadFinished,
    UploadCancel,
    ProjectDocument,
    SurveysDocument,
    ManholesDocument,
    MediaLink,
    AllMediaLinks,
    MediaFile,
    ServerStatus,
    BucketCreate,
    BucketGet,
    ListFiles,
    PutFile,
    Multipart,
    Transcoding,
    WebdavDownload,
};

struct CallInfo
{
    Call call;
    const char *route;
    bool retried;   // the handle re-sends failures
    bool reports;   // the call reports an error code of its own
};

const QList<CallInfo> &calls()
{
    static const QList<CallInfo> list = {
        {Call::TwoStep, "twoStepCheck", false, true},
        {Call::Token, "token", false, true},
        {Call::Credentials, "credentials", false, false},
        {Call::Projects, "projects", false, true},
        {Call::UploadStatuses, "uploadStatuses", false, true},
        {Call::ResetPassword, "resetPassword", false, true},
        {Call::UploadInit, "uploadInit", false, true},
        {Call::UploadFinished, "uploadFinished", false, true},
        {Call::UploadCancel, "uploadCancel", false, true},
        {Call::ProjectDocument, "projectDocument", false, true},
        {Call::SurveysDocument, "surveysDocument", false, true},
        {Call::ManholesDocument, "manholesDocument", false, true},
        {Call::MediaLink, "mediaLink", false, true},
        {Call::AllMediaLinks, "allMediaLinks", false, true},
        {Call::MediaFile, "mediaFile", false, true},
        {Call::ServerStatus, "serverStatus", false, false},
        {Call::BucketCreate, "bucketCreate", false, true},
        {Call::BucketGet, "bucketGet", false, true},
        {Call::ListFiles, "listFiles", true, true},
        {Call::PutFile, "putFile", true, true},
        {Call::Multipart, "multipartInit", true, true},
        {Call::Transcoding, "transcoding", false, false},
        {Call::WebdavDownload, "webdavDownload", true, true},
    };
    return list;
}

struct Outcome
{
    bool success = false;
    Error error = ErrorNone;
    QString detail;
};

const QString ProjectId = QStringLiteral("0e040499-1277-2820-0008-27e2da893ae2");
const QString Bucket = QStringLiteral("bucket-a");
const QString User = QStringLiteral("inspector@example.com");
const QString Password = QStringLiteral("inspector");
const QByteArray SecretKey = "sim-secret-\xc3\x84";  // non-ASCII: the key is signed with its UTF-8 bytes
const QByteArray ClientId = "sim-client";
const QByteArray PhotoBytes = "jpeg bytes of a photo";

QByteArray patternBytes(qint64 size)
{
    QByteArray bytes(static_cast<int>(size), Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 37 + (i >> 11)) & 0xff);
    return bytes;
}

QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

Q_DECLARE_METATYPE(Call)

class TstCloudSimulatorClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void restCallSucceeds_data();
    void restCallSucceeds();
    void restCallErrors_data();
    void restCallErrors();

    void loginWithTwoStepAccount();
    void wrongPasswordIsRejected();
    void signedRequests_data();
    void signedRequests();
    void tamperedRequestsAreRefused_data();
    void tamperedRequestsAreRefused();
    void clockSkewIsFollowed();

    void retriedRoutesRecover_data();
    void retriedRoutesRecover();
    void downloadCutOffStartsOver();
    void synchronousWaitsTimeOut();
    void nonHttpsMediaLinksAreNotFetched_data();
    void nonHttpsMediaLinksAreNotFetched();
    void multipartUpload50MB();

private:
    bool configure(const QJsonObject &patch);
    void logIn();
    Outcome run(Call call);
    template<typename Handle, typename Signal>
    QList<QVariant> finishedArguments(Handle *handle, Signal signal);
    QByteArray requestBody(const QNetworkRequest &request) const;

    CloudSimulator m_sim;
    QTemporaryDir m_dir;
    std::unique_ptr<WebCommunicator> m_communicator;
    QString m_mediaUrl;
};

void TstCloudSimulatorClient::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("gullyvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral("v9"));
    QString error;
    QVERIFY2(m_sim.start(CloudSimulator::Options(), &error), qPrintable(error));
    m_sim.trustCertificateAuthority();
    m_sim.applyHostOverride();
    QCOMPARE(CloudHosts::webBaseUrl(), m_sim.webBaseUrl());
    QCOMPARE(CloudHosts::serviceBaseUrl(), m_sim.storageBaseUrl());
    QVERIFY(m_dir.isValid());
    qRegisterMetaType<Quelto::Web::Error>();
    for (int id : {qRegisterMetaType<LoginResponse>(), qRegisterMetaType<Check2StepAuthenticationResponse>(),
                   qRegisterMetaType<UserProjectsResponse>(), qRegisterMetaType<UploadProjectsStatusResponse>(),
                   qRegisterMetaType<ResetPasswordResponse>(), qRegisterMetaType<SingleProjectFileDownloadResponse>(),
                   qRegisterMetaType<BucketCreateResponse>(), qRegisterMetaType<BucketGetResponse>(),
                   qRegisterMetaType<ListOfFilesFromLocationResponse>(), qRegisterMetaType<UploadFileResponse>(),
                   qRegisterMetaType<UploadFileMultiPartFinishedResponse>(), qRegisterMetaType<DownloadFileResponse>()})
        QVERIFY(id > 0);
}

void TstCloudSimulatorClient::init()
{
    m_sim.reset();
    QJsonObject project{{QStringLiteral("projectId"), ProjectId},
                        {QStringLiteral("projectName"), QStringLiteral("North & South")},
                        {QStringLiteral("projectDate"), QStringLiteral("2024-03-05T14:03:09")},
                        {QStringLiteral("projectFolderName"), Bucket},
                        {QStringLiteral("projectDocument"), QStringLiteral("<project>document</project>")},
                        {QStringLiteral("surveysDocument"), QStringLiteral("<surveys>document</surveys>")},
                        {QStringLiteral("manholesDocument"), QStringLiteral("<manholes>document</manholes>")},
                        {QStringLiteral("media"), QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("Photos")},
                                                                         {QStringLiteral("name"), QStringLiteral("a.jpg")},
                                                                         {QStringLiteral("content"), QString::fromLatin1(PhotoBytes)}}}}};
    QVERIFY(configure({{QStringLiteral("secretKey"), QString::fromUtf8(SecretKey)},
                       {QStringLiteral("clientId"), QString::fromLatin1(ClientId)},
                       {QStringLiteral("projects"), QJsonArray{project}}}));
    QVERIFY(m_sim.putObject(Bucket, QStringLiteral("Picture/Sec/a.jpg"), PhotoBytes));
    m_communicator = std::make_unique<WebCommunicator>();
    m_mediaUrl.clear();
}

void TstCloudSimulatorClient::cleanup()
{
    m_communicator.reset();
}

bool TstCloudSimulatorClient::configure(const QJsonObject &patch)
{
    QString error;
    const bool applied = m_sim.setConfig(patch, &error);
    if (!applied)
        qWarning() << "knobs refused:" << error;
    return applied;
}

template<typename Handle, typename Signal>
QList<QVariant> TstCloudSimulatorClient::finishedArguments(Handle *handle, Signal signal)
{
    std::unique_ptr<Handle> owned(handle);
    if (!handle)
        return {};
    QSignalSpy spy(handle, signal);
    if (!spy.wait(30000))
        return {};
    return spy.first();
}

// The login as the worker drives it on the wire.
void TstCloudSimulatorClient::logIn()
{
    const QList<QVariant> check = finishedArguments(m_communicator->check2StepAuthentication(User),
                                                    &Check2StepAuthenticationRequestHandle::requestFinished);
    QVERIFY(!check.isEmpty());
    QVERIFY(!check.first().value<Check2StepAuthenticationResponse>().isTwoStepEnabled());
    m_communicator->clearLogin();
    const QList<QVariant> token = finishedArguments(m_communicator->requestToken(User, Password),
                                                    &LoginRequestHandle::requestFinished);
    QVERIFY(!token.isEmpty());
    const LoginResponse login = token.first().value<LoginResponse>();
    QVERIFY(login.isValid());
    QCOMPARE(login.userName(), User);
    m_communicator->synchronizeServerTime();
    m_communicator->setLoginResponse(login);
    QVERIFY(m_communicator->isLoggedIn());
    QVERIFY(m_communicator->requestClientCredentials());
    QCOMPARE(m_communicator->requestBuilder().clientId(), ClientId);
    QCOMPARE(m_communicator->requestBuilder().serviceUrl(), m_sim.storageBaseUrl());
    m_sim.clearRequests();
}

Outcome TstCloudSimulatorClient::run(Call call)
{
    Outcome outcome;
    auto fromResponse = [&outcome](const Response &response) {
        outcome.success = response.isSuccess();
        outcome.error = response.error();
    };
    auto fromReply = [&outcome](QNetworkReply *reply) -> QByteArray {
        std::unique_ptr<QNetworkReply> owned(reply);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!reply->isFinished() && !finished.wait(30000)) {
            outcome.detail = QStringLiteral("no answer");
            return QByteArray();
        }
        outcome.success = WebCommunicator::hasSuccessStatus(reply);
        outcome.error = Response::errorFromNetworkError(reply->error());
        return reply->readAll();
    };
    const QString localFile = m_dir.filePath(QStringLiteral("upload.bin"));
    switch (call) {
    case Call::TwoStep: {
        const auto args = finishedArguments(m_communicator->check2StepAuthentication(User),
                                            &Check2StepAuthenticationRequestHandle::requestFinished);
        if (!args.isEmpty())
            fromResponse(args.first().value<Check2StepAuthenticationResponse>());
        break;
    }
    case Call::Token: {
        const auto args = finishedArguments(m_communicator->requestToken(User, Password), &LoginRequestHandle::requestFinished);
        if (!args.isEmpty()) {
            const LoginResponse login = args.first().value<LoginResponse>();
            fromResponse(login);
            outcome.success = login.isValid();
        }
        break;
    }
    case Call::Credentials:
        outcome.success = m_communicator->requestClientCredentials();
        break;
    case Call::Projects: {
        const auto args = finishedArguments(m_communicator->requestUserProjects(), &UserProjectsRequestHandle::requestFinished);
        if (!args.isEmpty()) {
            const auto response = args.first().value<UserProjectsResponse>();
            fromResponse(response);
            if (args.at(1).value<Quelto::Web::Error>() != response.error())
                outcome.detail = QStringLiteral("the signal's error differs from the response's");
            else if (response.isSuccess() && (response.projects().size() != 1 || response.projects().first().projectId != ProjectId
                                         || response.projects().first().projectFolderName != Bucket))
                outcome.detail = QStringLiteral("unexpected project list");
        }
        break;
    }
    case Call::UploadStatuses: {
        const auto args = finishedArguments(m_communicator->requestUploadProjectsStatus({ProjectId}),
                                            &UploadProjectsStatusHandle::requestFinished);
        if (!args.isEmpty()) {
            const auto response = args.first().value<UploadProjectsStatusResponse>();
            fromResponse(response);
            if (response.isSuccess() && !(response.uploadStatusInfos() == QList<UploadStatusInfo>{{ProjectId, 2}}))
                outcome.detail = QStringLiteral("unexpected statuses");
        }
        break;
    }
    case Call::ResetPassword: {
        const auto args = finishedArguments(m_communicator->requestPasswordReset(User), &ResetPasswordRequestHandle::requestFinished);
        if (!args.isEmpty())
            fromResponse(args.first().value<ResetPasswordResponse>());
        break;
    }
    case Call::UploadInit: {
        std::unique_ptr<BeginUploadProjectRequestHandle> handle(
            m_communicator->beginUploadProject(ProjectId, QStringLiteral("North & South"), QDateTime::currentDateTime()));
        const BeginUploadProjectResponse response = handle->waitForResponse(10000);
        fromResponse(response);
        if (response.isSuccess() && response.bucketName().isEmpty())
            outcome.detail = QStringLiteral("no bucket");
        break;
    }
    case Call::UploadFinished:
    case Call::UploadCancel: {
        std::unique_ptr<BeginUploadProjectRequestHandle> handle(
            m_communicator->beginUploadProject(ProjectId, QStringLiteral("North & South"), QDateTime::currentDateTime()));
        if (!handle->waitForResponse(10000).isSuccess())
            outcome.detail = QStringLiteral("upload not begun");
        outcome.error = call == Call::UploadFinished
            ? m_communicator->finishUploadProject(ProjectId, ImportTypePeerscope)
            : m_communicator->cancelUploadProject(ProjectId);
        outcome.success = outcome.error == ErrorNone;
        break;
    }
    case Call::ProjectDocument:
    case Call::SurveysDocument:
    case Call::ManholesDocument: {
        QNetworkReply *reply = call == Call::ProjectDocument ? m_communicator->getPeerscopeProjectData(ProjectId)
            : call == Call::SurveysDocument                  ? m_communicator->getPeerscopeSurveyData(ProjectId)
                                                             : m_communicator->getPeerscopeManholeData(ProjectId);
        const QByteArray body = fromReply(reply);
        const QByteArray expected = call == Call::ProjectDocument ? "<project>document</project>"
            : call == Call::SurveysDocument                       ? "<surveys>document</surveys>"
                                                                  : "<manholes>document</manholes>";
        if (outcome.success && body != expected)
            outcome.detail = QStringLiteral("unexpected document: ") + QString::fromUtf8(body);
        break;
    }
    case Call::MediaLink:
    case Call::AllMediaLinks: {
        const auto args = finishedArguments(call == Call::MediaLink
                                                ? m_communicator->requestSingleMediaLink(ProjectId, QStringLiteral("a.jpg"))
                                                : m_communicator->requestAllMediaLinks(ProjectId),
                                            &SingleProjectFileDownloadRequestHandle::requestFinished);
        if (!args.isEmpty()) {
            const auto response = args.first().value<SingleProjectFileDownloadResponse>();
            fromResponse(response);
            bool found = false;
            for (const SingleMediaFileLinkData &link : response.mediaFileLinks()) {
                if (link.name == QLatin1String("a.jpg") && link.type == QLatin1String("Photos")) {
                    found = true;
                    m_mediaUrl = link.url;
                }
            }
            if (response.isSuccess() && !found)
                outcome.detail = QStringLiteral("no link to a.jpg");
        }
        break;
    }
    case Call::MediaFile: {
        const QString url = m_sim.webBaseUrl() + QStringLiteral("media/") + ProjectId + QStringLiteral("/Photos/a.jpg");
        const QByteArray body = fromReply(m_communicator->getUrl(m_mediaUrl.isEmpty() ? url : m_mediaUrl));
        if (outcome.success && body != PhotoBytes)
            outcome.detail = QStringLiteral("unexpected media bytes");
        break;
    }
    case Call::ServerStatus:
        outcome.success = m_communicator->requestServerDate().isValid();
        break;
    case Call::BucketCreate: {
        std::unique_ptr<BucketCreateRequestHandle> handle(m_communicator->createBucket(QStringLiteral("New-Bucket")));
        fromResponse(handle->waitForResponse(10000));
        break;
    }
    case Call::BucketGet: {
        std::unique_ptr<BucketGetRequestHandle> handle(m_communicator->getBucket(Bucket.toUpper()));
        const BucketGetResponse response = handle->waitForResponse(10000);
        fromResponse(response);
        if (response.isSuccess() && !response.bucketExists())
            outcome.detail = QStringLiteral("bucket not found");
        break;
    }
    case Call::ListFiles: {
        const auto args = finishedArguments(m_communicator->listFilesFromLocations(Bucket, QString(), {}),
                                            &ListFilesFromLocationsRequestHandle::requestFinished);
        if (!args.isEmpty()) {
            const auto response = args.first().value<ListOfFilesFromLocationResponse>();
            fromResponse(response);
            bool found = false;
            for (const BucketObjectData &object : response.files())
                found = found || (object.key == QLatin1String("Picture/Sec/a.jpg") && object.size == PhotoBytes.size());
            if (response.isSuccess() && !found)
                outcome.detail = QStringLiteral("object not listed");
        }
        break;
    }
    case Call::PutFile: {
        const QByteArray content = patternBytes(300000);
        GvTest::writeFile(localFile, content);
        const auto args = finishedArguments(
            m_communicator->putFile(UploadFileData(Bucket, localFile, QString(), QStringLiteral("Docs/Plan Ä b.bin"), false)),
            &UploadFileRequestHandle::requestFinished);
        if (!args.isEmpty()) {
            fromResponse(args.first().value<UploadFileResponse>());
            if (outcome.success && m_sim.object(Bucket, QStringLiteral("Docs/Plan Ä b.bin")) != content)
                outcome.detail = QStringLiteral("stored object differs");
        }
        break;
    }
    case Call::Multipart: {
        const QByteArray content = patternBytes(UploadFileMultiPartRequestHandle::PartSize + 1000);
        GvTest::writeFile(localFile, content);
        const auto args = finishedArguments(
            m_communicator->multipartUploadInit(UploadFileData(Bucket, localFile, QString(), QStringLiteral("Docs/big ö.bin"), false)),
            &UploadFileMultiPartRequestHandle::requestFinished);
        if (!args.isEmpty()) {
            fromResponse(args.first().value<UploadFileMultiPartFinishedResponse>());
            if (outcome.success && m_sim.object(Bucket, QStringLiteral("Docs/big ö.bin")) != content)
                outcome.detail = QStringLiteral("stored object differs");
        }
        break;
    }
    case Call::Transcoding: {
        // A job names an uploaded video.
        m_sim.putObject(Bucket, QStringLiteral("Video/Sec/clip.mp4"), "video");
        QSignalSpy handled(&m_sim, &CloudSimulator::requestHandled);
        m_communicator->startTranscoding(UploadFileData(Bucket, localFile, QString(), QStringLiteral("Video/Sec/clip.mp4"), true));
        outcome.success = handled.wait(10000) && handled.first().at(2).toInt() == 200;
        break;
    }
    case Call::WebdavDownload: {
        const QString target = m_dir.filePath(QStringLiteral("download/a.jpg"));
        const auto args = finishedArguments(m_communicator->downloadFile(Bucket, QStringLiteral("Picture/Sec/a.jpg"), target,
                                                                         quint64(PhotoBytes.size())),
                                            &DownloadFileHandle::requestFinished);
        if (!args.isEmpty()) {
            fromResponse(args.first().value<DownloadFileResponse>());
            const QByteArray written = fileContent(target);
            if (outcome.success ? written != PhotoBytes : !written.isEmpty())
                outcome.detail = QStringLiteral("unexpected file content");
        }
        break;
    }
    }
    return outcome;
}

void TstCloudSimulatorClient::restCallSucceeds_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("route");
    for (const CallInfo &info : calls())
        QTest::newRow(info.route) << info.call << QString::fromLatin1(info.route);
}

void TstCloudSimulatorClient::restCallSucceeds()
{
    QFETCH(Call, call);
    QFETCH(QString, route);
    logIn();
    if (call == Call::MediaFile)
        run(Call::AllMediaLinks);
    m_sim.clearRequests();
    const Outcome outcome = run(call);
    QVERIFY2(outcome.success, qPrintable(QStringLiteral("error %1 %2").arg(int(outcome.error)).arg(outcome.detail)));
    QCOMPARE(int(outcome.error), int(ErrorNone));
    QVERIFY2(outcome.detail.isEmpty(), qPrintable(outcome.detail));
    const QList<RequestRecord> records = m_sim.requestsFor(route);
    QVERIFY2(!records.isEmpty(), qPrintable(route));
    for (const RequestRecord &record : m_sim.requests()) {
        // Every body was read as the service expects it; every storage request was signed validly.
        QVERIFY2(record.status >= 200 && record.status < 300,
                 qPrintable(QStringLiteral("%1: %2 %3").arg(record.route).arg(record.status).arg(record.note)));
        if (record.service == QLatin1String("storage") && record.route != QLatin1String("serverStatus"))
            QCOMPARE(record.signature, QStringLiteral("valid"));
        QVERIFY(record.tls || record.service == QLatin1String("media"));
    }
}

void TstCloudSimulatorClient::restCallErrors_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<bool>("reports");
    // The service's answer, the error the client reports, and whether it is worth a re-send.
    const QList<std::tuple<int, Error, bool>> statuses = {
        {401, ErrorAuthentication, false}, {404, ErrorNetwork, false}, {500, ErrorServer, true}, {503, ErrorNetwork, true}};
    for (const CallInfo &info : calls()) {
        if (info.call == Call::Transcoding)
            continue;  // nobody hears its answer
        for (const auto &status : statuses) {
            // An unreadable token reply is reported as such, whatever the status.
            const Error error = info.call == Call::Token ? ErrorLoginResponse : std::get<1>(status);
            const int attempts = info.retried && std::get<2>(status) ? 1 + RequestHandle::MaxRetries : 1;
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(info.route)).arg(std::get<0>(status))))
                << info.call << QString::fromLatin1(info.route) << std::get<0>(status) << int(error) << attempts << info.reports;
        }
    }
}

void TstCloudSimulatorClient::restCallErrors()
{
    QFETCH(Call, call);
    QFETCH(QString, route);
    QFETCH(int, status);
    QFETCH(int, error);
    QFETCH(int, attempts);
    QFETCH(bool, reports);
    logIn();
    if (call == Call::MediaFile)
        run(Call::AllMediaLinks);
    QVERIFY(configure({{QStringLiteral("routes"), QJsonObject{{route, QJsonObject{{QStringLiteral("status"), status}}}}}}));
    m_sim.clearRequests();
    const QString clientIdBefore = QString::fromLatin1(m_communicator->requestBuilder().clientId());
    const Outcome outcome = run(call);
    QVERIFY(!outcome.success);
    if (reports)
        QCOMPARE(int(outcome.error), error);
    QCOMPARE(m_sim.requestsFor(route).size(), attempts);
    for (const RequestRecord &record : m_sim.requestsFor(route))
        QCOMPARE(record.status, status);
    if (call == Call::Credentials)
        QCOMPARE(QString::fromLatin1(m_communicator->requestBuilder().clientId()), clientIdBefore);
    if (call == Call::Multipart)
        QVERIFY(m_sim.requestsFor(QStringLiteral("multipartUpload")).isEmpty());
}

void TstCloudSimulatorClient::loginWithTwoStepAccount()
{
    QJsonObject account{{QStringLiteral("userName"), QStringLiteral("anna+b c@example.com")},
                        {QStringLiteral("password"), QStringLiteral("p&=+% ü")},
                        {QStringLiteral("twoFactorCode"), QStringLiteral("12 34")},
                        {QStringLiteral("role"), QStringLiteral("COMPANY_ADMINISTRATOR")},
                        {QStringLiteral("companyId"), QStringLiteral("c-9")}};
    QVERIFY(configure({{QStringLiteral("accounts"), QJsonArray{account}}}));
    const QString user = account.value(QStringLiteral("userName")).toString();
    const QString password = account.value(QStringLiteral("password")).toString();
    const auto check = finishedArguments(m_communicator->check2StepAuthentication(user),
                                         &Check2StepAuthenticationRequestHandle::requestFinished);
    QVERIFY(check.first().value<Check2StepAuthenticationResponse>().isTwoStepEnabled());

    const auto withoutCode = finishedArguments(m_communicator->requestToken(user, password), &LoginRequestHandle::requestFinished);
    QCOMPARE(withoutCode.first().value<LoginResponse>().loginResult(), QueltoWebApi::LoginResult::LoginResultFalseCredentials);

    const auto withCode = finishedArguments(m_communicator->requestToken(user, password, QStringLiteral("12 34")),
                                            &LoginRequestHandle::requestFinished);
    const LoginResponse login = withCode.first().value<LoginResponse>();
    QVERIFY(login.isValid());
    QCOMPARE(login.loginResult(), QueltoWebApi::LoginResult::LoginResultSuccess);
    QCOMPARE(login.userName(), user);
    QCOMPARE(login.userRoles(), QStringLiteral("COMPANY_ADMINISTRATOR"));
    QCOMPARE(login.userCompanyId(), QStringLiteral("c-9"));
    QVERIFY(login.expires() > QDateTime::currentDateTime().addSecs(3600));
    const RequestRecord token = m_sim.requestsFor(QStringLiteral("token")).last();
    QCOMPARE(token.method, QByteArray("PUT"));
    QVERIFY(token.header("X-QueltoService-ClientId").isEmpty());
    QVERIFY(token.header("Authorization").isEmpty());
}

void TstCloudSimulatorClient::wrongPasswordIsRejected()
{
    GvTest::LogCapture log;
    const auto args = finishedArguments(m_communicator->requestToken(User, QStringLiteral("wrong")), &LoginRequestHandle::requestFinished);
    const LoginResponse login = args.first().value<LoginResponse>();
    QVERIFY(!login.isValid());
    QVERIFY(login.isSuccess());
    QCOMPARE(login.error(), ErrorAuthentication);
    QCOMPARE(login.loginResult(), QueltoWebApi::LoginResult::LoginResultFalseCredentials);
    QCOMPARE(m_sim.requestsFor(QStringLiteral("token")).first().status, 400);
    QVERIFY(!log.contains(QStringLiteral("wrong")));
}

void TstCloudSimulatorClient::signedRequests_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("route");
    for (const QByteArray &key : {SecretKey, QByteArray()}) {
        const QString suffix = key.isEmpty() ? QStringLiteral(", empty key") : QString();
        QTest::newRow(qPrintable(QStringLiteral("GET bucket") + suffix)) << int(RequestMethodGet) << "api/bucket/bucket-a" << key << "bucketGet";
        QTest::newRow(qPrintable(QStringLiteral("PUT bucket") + suffix)) << int(RequestMethodPut) << "api/bucket/other" << key << "bucketCreate";
        QTest::newRow(qPrintable(QStringLiteral("POST listing") + suffix)) << int(RequestMethodPost)
                                                                           << "api/bucket/listoffilesfromlocations" << key << "listFiles";
        QTest::newRow(qPrintable(QStringLiteral("GET name with blanks") + suffix))
            << int(RequestMethodGet) << "webdav/bucket-a/Picture/Sec/a b c.jpg" << key << "webdavDownload";
        QTest::newRow(qPrintable(QStringLiteral("GET non-ASCII name") + suffix))
            << int(RequestMethodGet) << QStringLiteral("webdav/bucket-a/Bilder/Straße Ø €.jpg") << key << "webdavDownload";
    }
}

QByteArray TstCloudSimulatorClient::requestBody(const QNetworkRequest &request) const
{
    const QString path = request.url().path();
    const QByteArray service = Constants::Xml::NAMESPACE_SERVICE;
    if (path.endsWith(QLatin1String("listoffilesfromlocations")))
        return "<FileListFromLocationsRequest " + service + "><BucketName>bucket-a</BucketName><Delimiter></Delimiter><Prefixes "
            + Constants::Xml::PREFIX_API + "></Prefixes></FileListFromLocationsRequest>";
    return "<BucketRequest " + service + "><BucketName>other</BucketName></BucketRequest>";
}

void TstCloudSimulatorClient::signedRequests()
{
    // Signed by the request builder alone and sent by a manager of the test, so that any key can be used.
    QFETCH(int, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, key);
    QFETCH(QString, route);
    QVERIFY(configure({{QStringLiteral("secretKey"), QString::fromUtf8(key)}}));
    NetworkRequestBuilder builder(QByteArray("Corvanta"), QByteArray());
    builder.setClientData(QString::fromLatin1(ClientId), QString::fromUtf8(key));
    builder.initializeServiceRequest(path).usingMethod(static_cast<RequestMethod>(method)).withAuthHeader();
    if (route == QLatin1String("webdavDownload"))
        builder.withParam(QStringLiteral("download"), QStringLiteral("true"));
    const QNetworkRequest request = builder;
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(method == RequestMethodGet ? manager.get(request)
                                         : method == RequestMethodPut ? manager.put(request, requestBody(request))
                                                                      : manager.post(request, requestBody(request)));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    const QList<RequestRecord> records = m_sim.requestsFor(route);
    QCOMPARE(records.size(), 1);
    QVERIFY2(records.first().signature == QLatin1String("valid"),
             qPrintable(records.first().signature + QLatin1Char(' ') + records.first().note));
    QCOMPARE(records.first().path, QStringLiteral("/queltoservice/") + path);
    QVERIFY(records.first().status != 401 && records.first().status != 403);
}

void TstCloudSimulatorClient::tamperedRequestsAreRefused_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("verdict");
    QTest::newRow("other message token") << QByteArray("X-QueltoService-MessageToken")
                                         << QByteArray("{00000000-0000-0000-0000-000000000000}") << "mismatch";
    QTest::newRow("other client") << QByteArray("X-QueltoService-ClientId") << QByteArray("intruder") << "wrong-client";
    QTest::newRow("other signature") << QByteArray("Authorization")
                                     << QByteArray("QueltoService AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=") << "mismatch";
    QTest::newRow("no signature") << QByteArray("Authorization") << QByteArray() << "missing";
    QTest::newRow("other path") << QByteArray() << QByteArray("api/bucket/other") << "mismatch";
}

void TstCloudSimulatorClient::tamperedRequestsAreRefused()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, value);
    QFETCH(QString, verdict);
    logIn();
    // A request the library signed, changed on the way.
    NetworkRequestBuilder builder = m_communicator->requestBuilder();
    builder.initializeServiceRequest(QStringLiteral("api/bucket/bucket-a")).usingMethod(RequestMethodGet).withAuthHeader();
    QNetworkRequest request = builder;
    if (header.isEmpty())
        request.setUrl(QUrl(m_sim.storageBaseUrl() + QString::fromLatin1(value)));
    else
        request.setRawHeader(header, value);
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    QVERIFY(!WebCommunicator::hasSuccessStatus(reply.get()));
    const RequestRecord record = m_sim.requestsFor(QStringLiteral("bucketGet")).value(0);
    QCOMPARE(record.signature, verdict);
    QVERIFY(record.status == 401 || record.status == 403);

    // Untouched, the same request is taken.
    m_sim.clearRequests();
    const Outcome outcome = run(Call::BucketGet);
    QVERIFY(outcome.success);
}

void TstCloudSimulatorClient::clockSkewIsFollowed()
{
    logIn();
    QVERIFY(configure({{QStringLiteral("clockSkewSeconds"), 7200}}));
    // With the local clock the Date lies outside the service's window.
    std::unique_ptr<BucketGetRequestHandle> early(m_communicator->getBucket(Bucket));
    QCOMPARE(early->waitForResponse(10000).error(), ErrorNetwork);
    QCOMPARE(m_sim.requestsFor(QStringLiteral("bucketGet")).last().signature, QStringLiteral("outside-window"));
    // After the clock query the Date follows the service's clock.
    m_communicator->synchronizeServerTime();
    QVERIFY(qAbs(m_communicator->serverTimeOffset() - 7200) <= 2);
    QVERIFY(run(Call::BucketGet).success);
    QCOMPARE(m_sim.requestsFor(QStringLiteral("bucketGet")).last().signature, QStringLiteral("valid"));
}

void TstCloudSimulatorClient::retriedRoutesRecover_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<int>("minimumAttempts");
    QTest::newRow("listing, two 503") << Call::ListFiles << "listFiles"
                                      << QJsonObject{{QStringLiteral("status"), 503}, {QStringLiteral("failFirst"), 2}} << 3;
    QTest::newRow("put, one 500") << Call::PutFile << "putFile"
                                  << QJsonObject{{QStringLiteral("status"), 500}, {QStringLiteral("failFirst"), 1}} << 2;
    QTest::newRow("put, dropped") << Call::PutFile << "putFile"
                                  << QJsonObject{{QStringLiteral("drop"), true}, {QStringLiteral("failFirst"), 1}} << 2;
    QTest::newRow("part, four 503") << Call::Multipart << "multipartUpload"
                                    << QJsonObject{{QStringLiteral("status"), 503}, {QStringLiteral("failFirst"), 4}} << 5;
    QTest::newRow("complete, one 500") << Call::Multipart << "multipartComplete"
                                       << QJsonObject{{QStringLiteral("status"), 500}, {QStringLiteral("failFirst"), 1}} << 2;
    QTest::newRow("download, delayed") << Call::WebdavDownload << "webdavDownload"
                                       << QJsonObject{{QStringLiteral("delayMs"), 800}} << 1;
}

void TstCloudSimulatorClient::retriedRoutesRecover()
{
    QFETCH(Call, call);
    QFETCH(QString, route);
    QFETCH(QJsonObject, fault);
    QFETCH(int, minimumAttempts);
    logIn();
    QVERIFY(configure({{QStringLiteral("routes"), QJsonObject{{route, fault}}}}));
    const Outcome outcome = run(call);
    QVERIFY2(outcome.success, qPrintable(QStringLiteral("error %1 %2").arg(int(outcome.error)).arg(outcome.detail)));
    QVERIFY2(outcome.detail.isEmpty(), qPrintable(outcome.detail));
    QVERIFY(m_sim.requestsFor(route).size() >= minimumAttempts);
    QCOMPARE(m_sim.requestsFor(route).last().status, 200);
}

void TstCloudSimulatorClient::downloadCutOffStartsOver()
{
    logIn();
    const QByteArray content = patternBytes(2 * 1024 * 1024);
    QVERIFY(m_sim.putObject(Bucket, QStringLiteral("Video/Sec/clip.mp4"), content));
    QVERIFY(configure({{QStringLiteral("routes"),
                        QJsonObject{{QStringLiteral("webdavDownload"),
                                     QJsonObject{{QStringLiteral("dropAfterBytes"), 700000}, {QStringLiteral("failFirst"), 1}}}}}}));
    const QString target = m_dir.filePath(QStringLiteral("cut/clip.mp4"));
    std::unique_ptr<DownloadFileHandle> handle(
        m_communicator->downloadFile(Bucket, QStringLiteral("Video/Sec/clip.mp4"), target, quint64(content.size())));
    QSignalSpy progress(handle.get(), &DownloadFileHandle::downloadedBytesChanged);
    QSignalSpy finished(handle.get(), &DownloadFileHandle::requestFinished);
    QVERIFY(finished.wait(30000));
    QVERIFY(finished.first().first().value<DownloadFileResponse>().isSuccess());
    // Qt may send the request once more by itself when a connection ends early.
    QVERIFY(m_sim.requestsFor(QStringLiteral("webdavDownload")).size() >= 2);
    QVERIFY(fileContent(target) == content);
    qlonglong sum = 0;
    bool restarted = false;
    for (const QList<QVariant> &report : progress) {
        restarted = restarted || report.at(1).toLongLong() < 0;
        sum += report.at(1).toLongLong();
    }
    QVERIFY(restarted);
    QCOMPARE(sum, qlonglong(content.size()));
}

void TstCloudSimulatorClient::synchronousWaitsTimeOut()
{
    logIn();
    // The clock query gives up after 3 s: the local clock stays.
    QVERIFY(configure({{QStringLiteral("clockSkewSeconds"), 600},
                       {QStringLiteral("routes"), QJsonObject{{QStringLiteral("serverStatus"),
                                                               QJsonObject{{QStringLiteral("delayMs"), WebCommunicator::ServerDateTimeoutMs + 1500}}}}}}));
    QElapsedTimer timer;
    timer.start();
    m_communicator->synchronizeServerTime();
    QVERIFY(timer.elapsed() < WebCommunicator::ServerDateTimeoutMs + 1000);
    QCOMPARE(m_communicator->serverTimeOffset(), qint64(0));

    // The upload cancel gives up after 3 s and says so.
    QVERIFY(configure({{QStringLiteral("clockSkewSeconds"), 0},
                       {QStringLiteral("routes"), QJsonObject{{QStringLiteral("uploadCancel"),
                                                               QJsonObject{{QStringLiteral("delayMs"), WebCommunicator::UploadCancelledTimeoutMs + 1500}}}}}}));
    QCOMPARE(m_communicator->cancelUploadProject(ProjectId), ErrorTimeOut);

    // A typed wait with its own limit.
    QVERIFY(configure({{QStringLiteral("routes"),
                        QJsonObject{{QStringLiteral("bucketGet"), QJsonObject{{QStringLiteral("delayMs"), 2000}}}}}}));
    std::unique_ptr<BucketGetRequestHandle> handle(m_communicator->getBucket(Bucket));
    const BucketGetResponse response = handle->waitForResponse(300);
    QCOMPARE(response.error(), ErrorTimeOut);
    QVERIFY(!response.bucketExists());
}

void TstCloudSimulatorClient::nonHttpsMediaLinksAreNotFetched_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::newRow("http") << "http";
    QTest::newRow("file") << "file";
}

void TstCloudSimulatorClient::nonHttpsMediaLinksAreNotFetched()
{
    QFETCH(QString, scheme);
    logIn();
    QVERIFY(configure({{QStringLiteral("mediaLinkScheme"), scheme}}));
    QVERIFY(run(Call::MediaLink).success);
    QVERIFY(m_mediaUrl.startsWith(scheme + QLatin1Char(':')));
    m_sim.clearRequests();
    std::unique_ptr<QNetworkReply> reply(m_communicator->getUrl(m_mediaUrl));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait(5000));
    QCOMPARE(reply->error(), QNetworkReply::ProtocolUnknownError);
    QCOMPARE(reply->readAll(), QByteArray());
    QTest::qWait(100);
    QVERIFY(m_sim.requestsFor(QStringLiteral("mediaFile")).isEmpty());
}

void TstCloudSimulatorClient::multipartUpload50MB()
{
    logIn();
    const qint64 size = 50 * 1024 * 1024;
    const QString localFile = m_dir.filePath(QStringLiteral("survey video.mp4"));
    {
        QFile file(localFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray block = patternBytes(1024 * 1024);
        for (int i = 0; i < 50; ++i) {
            QByteArray chunk = block;
            chunk[0] = static_cast<char>(i);  // no two megabytes alike: a part in the wrong place shows
            QCOMPARE(file.write(chunk), qint64(chunk.size()));
        }
    }
    QCryptographicHash localHash(QCryptographicHash::Sha256);
    {
        QFile file(localFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(localHash.addData(&file));
    }
    const QString key = QStringLiteral("Video/Sec/survey video.mp4");
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<UploadFileMultiPartRequestHandle> handle(
        m_communicator->multipartUploadInit(UploadFileData(Bucket, localFile, QString(), key, true)));
    QVERIFY(handle);
    QSignalSpy finished(handle.get(), &UploadFileMultiPartRequestHandle::requestFinished);
    QSignalSpy bytes(handle.get(), &AbstractUploadFileRequestHandle::uploadedBytes);
    QVERIFY(finished.wait(120000));
    const qint64 elapsed = timer.elapsed();
    QVERIFY(finished.first().first().value<UploadFileMultiPartFinishedResponse>().isSuccess());
    QCOMPARE(m_sim.requestsFor(QStringLiteral("multipartUpload")).size(), 13);
    QCOMPARE(handle->totalUploadedBytes(), size);
    QCOMPARE(bytes.last().at(0).toLongLong(), size);

    QFile stored(m_sim.objectFilePath(Bucket, key));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.size(), size);
    QCryptographicHash storedHash(QCryptographicHash::Sha256);
    QVERIFY(storedHash.addData(&stored));
    QCOMPARE(storedHash.result().toHex(), localHash.result().toHex());
    qInfo("50 MB multipart upload: %lld ms, %.1f MB/s", elapsed, size / 1048576.0 / (elapsed / 1000.0));
}

QTEST_GUILESS_MAIN(TstCloudSimulatorClient)
#include "tst_cloudsimulatorclient.moc"
