#pragma once

#include "queltowebapi.h"

#include <QObject>
#include <QString>

class CSettings;

// The cloud login for QML: starts and cancels logins (with the second, two-factor step), logs out,
// asks for a password reset, and reports outcomes as signals with ready-made user messages. Holds
// no login state of its own: user, token and expiry are the cloud client's. GUI thread only.
class WebLoginService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentUser READ currentUser NOTIFY currentUserChanged)
    Q_PROPERTY(bool loggedIn READ isLoggedIn NOTIFY loginStatusChanged)

public:
    // Neither is owned; both outlive the service. The settings' all-media reminder is reset on logout;
    // a way of working other than project-based with the default folders logs out.
    WebLoginService(Quelto::Web::QueltoWebApi *api, CSettings *settings, QObject *parent = nullptr);

    // An empty user name or password sends nothing and fails with the wrong-credentials text.
    Q_INVOKABLE void login(const QString &login = QString(), const QString &password = QString());
    Q_INVOKABLE void logout();
    Q_INVOKABLE bool isLoggedIn() const;
    Q_INVOKABLE void cancelLogin();
    // The outcome comes as passwordResetSucceeded or passwordResetFailed.
    Q_INVOKABLE void resetPassword(const QString &userName);
    Q_INVOKABLE void loginWithToken(const QString &tokenCode);

    QString currentUser() const;

signals:
    void currentUserChanged();
    void loginSucceeded();
    // credentialsRejected: the host refused the user name, password or code (not a time-out).
    void loginFailed(QString errorMessage, bool credentialsRejected);
    void logoutSucceeded();
    void loginExpired();
    void loginStatusChanged();
    void tokenAuthenticationNeeded();
    void passwordResetSucceeded();
    void passwordResetFailed(QString errorMessage);

private:
    void onLoginResult(const QString &userName, Quelto::Web::QueltoWebApi::LoginResult result);
    void onLoginStatusChanged();
    void onLoginExpired();
    void onPasswordResetFinished(Quelto::Web::Error error);
    void onWorkTypeChanged();

    Quelto::Web::QueltoWebApi *m_api = nullptr;
    CSettings *m_settings = nullptr;
};
