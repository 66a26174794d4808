#pragma once

#include "qzqueltoweb_global.h"
#include "queltowebapi.h"
#include "response.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

namespace Quelto {
namespace Web {

// One project of the project-list reply.
struct QZQUELTOWEB_EXPORT UserProjectData
{
    QString projectName;
    QString projectId;
    QString projectFolderName;
    QDateTime projectDate;
    quint64 diskUsage = 0;
};

// The token reply (JSON). Valid only when the request succeeded, the reply is a JSON object without
// an "error" member, and it carries an access token.
class QZQUELTOWEB_EXPORT LoginResponse : public Response
{
public:
    LoginResponse();
    void parse(const QString &reply);

    QString accessToken() const;
    QString userName() const;
    QString userFirstName() const;
    QString userLastName() const;
    QString userCompanyId() const;
    QString userRoles() const;
    QDateTime expires() const;
    bool isValid() const;
    QueltoWebApi::LoginResult loginResult() const;

    // What a log may show of a reply that could not be read: a short excerpt with every secret-looking
    // value masked.
    static QString loggableExcerpt(const QString &reply);
    static constexpr int LoggedReplyCharacters = 200;
};

// The two-step check: the bare word "true" in any letter case means a second factor is needed.
class QZQUELTOWEB_EXPORT Check2StepAuthenticationResponse : public Response
{
public:
    Check2StepAuthenticationResponse();
    void parse(const QString &reply);
    bool isTwoStepEnabled() const;
};

// Signing credentials and the storage-service base for the logged-in user. The secret key lives
// only in memory.
class QZQUELTOWEB_EXPORT ClientCredentialsResponse : public Response
{
public:
    ClientCredentialsResponse();
    void parse(const QString &reply);
    QString url() const;
    QString clientId() const;
    QString secretKey() const;
};

class QZQUELTOWEB_EXPORT UserProjectsResponse : public Response
{
public:
    UserProjectsResponse();
    void parse(const QString &reply);
    QList<UserProjectData> projects() const;
};

class QZQUELTOWEB_EXPORT UploadProjectsStatusResponse : public Response
{
public:
    UploadProjectsStatusResponse();
    void parse(const QString &reply);
    QList<UploadStatusInfo> uploadStatusInfos() const;
};

// Links of media files; a record missing a field repeats the previous record's value.
class QZQUELTOWEB_EXPORT SingleProjectFileDownloadResponse : public Response
{
public:
    SingleProjectFileDownloadResponse();
    void parse(const QString &reply);
    QList<SingleMediaFileLinkData> mediaFileLinks() const;
};

class QZQUELTOWEB_EXPORT BeginUploadProjectResponse : public Response
{
public:
    BeginUploadProjectResponse();
    void parse(const QString &reply);
    QString bucketName() const;
};

// The outcome of a password reset: only the shared state.
class QZQUELTOWEB_EXPORT ResetPasswordResponse : public Response
{
public:
    ResetPasswordResponse();
};

} // namespace Web
} // namespace Quelto

Q_DECLARE_METATYPE(Quelto::Web::LoginResponse)
Q_DECLARE_METATYPE(Quelto::Web::Check2StepAuthenticationResponse)
Q_DECLARE_METATYPE(Quelto::Web::ClientCredentialsResponse)
Q_DECLARE_METATYPE(Quelto::Web::UserProjectsResponse)
Q_DECLARE_METATYPE(Quelto::Web::UploadProjectsStatusResponse)
Q_DECLARE_METATYPE(Quelto::Web::SingleProjectFileDownloadResponse)
Q_DECLARE_METATYPE(Quelto::Web::BeginUploadProjectResponse)
Q_DECLARE_METATYPE(Quelto::Web::ResetPasswordResponse)
