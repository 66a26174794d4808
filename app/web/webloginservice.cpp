/*
 * Passes login, logout and password reset requests on to the cloud client and turns the client's
 * answers into signals with finished message texts. A request returns at once; its outcome arrives
 * later through the slots connected in the constructor, except for input refused here, which is
 * answered by a signal before the call returns. Each question about the login state is put to the
 * client anew.
 */
#include "webloginservice.h"

#include "weberrormessages.h"

#include "settings/settings.h"

using Quelto::Web::QueltoWebApi;

WebLoginService::WebLoginService(QueltoWebApi *api, CSettings *settings, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_settings(settings)
{
    // Without a client nothing is connected, not even the settings; isLoggedIn then stays false
    // and currentUser empty.
    if (!m_api)
        return;
    connect(m_api, &QueltoWebApi::loginResult, this, &WebLoginService::onLoginResult);
    connect(m_api, &QueltoWebApi::loginStatusChanged, this, &WebLoginService::onLoginStatusChanged);
    connect(m_api, &QueltoWebApi::loginExpired, this, &WebLoginService::onLoginExpired);
    connect(m_api, &QueltoWebApi::currentUserChanged, this, &WebLoginService::currentUserChanged);
    connect(m_api, &QueltoWebApi::tokenAuthenticationNeeded, this, &WebLoginService::tokenAuthenticationNeeded);
    connect(m_api, &QueltoWebApi::passwordResetFinished, this, &WebLoginService::onPasswordResetFinished);
    if (m_settings)
        connect(m_settings, &CSettings::workTypeChanged, this, &WebLoginService::onWorkTypeChanged);
}

void WebLoginService::onWorkTypeChanged()
{
    // The other ways of working have no cloud, and so no way to log out: the login ends with them.
    if (m_settings->workType() != CSettings::WorkWithProjects && isLoggedIn())
        logout();
}

void WebLoginService::login(const QString &login, const QString &password)
{
    if (!m_api || login.isEmpty() || password.isEmpty()) {
        // Emitted while login() is still running, so a receiver has to be connected before the
        // call. A missing client gets the same answer as an empty field.
        emit loginFailed(webErrorMessage(Quelto::Web::ErrorAuthentication), true);
        return;
    }
    m_api->login(login, password);
}

void WebLoginService::logout()
{
    if (m_api)
        m_api->logout();
    // The next project download asks again whether to take all photos and videos.
    if (m_settings)
        m_settings->setDoNotRemindAboutAllMediaDownload(false);
}

bool WebLoginService::isLoggedIn() const
{
    // Any status other than logged in, such as one in the middle of a login, counts as not logged
    // in.
    return m_api && m_api->loginStatus() == QueltoWebApi::LoginStatus::LoginStatusLoggedIn;
}

void WebLoginService::cancelLogin()
{
    if (m_api)
        m_api->cancelLogin();
}

void WebLoginService::resetPassword(const QString &userName)
{
    // Trimming serves the check only: a name of blanks is refused, while " user " goes to the
    // client with its blanks.
    if (!m_api || userName.trimmed().isEmpty()) {
        emit passwordResetFailed(webErrorMessage(Quelto::Web::ErrorNetwork));
        return;
    }
    m_api->resetPassword(userName);
}

void WebLoginService::loginWithToken(const QString &tokenCode)
{
    if (m_api)
        m_api->loginWithToken(tokenCode);
}

QString WebLoginService::currentUser() const
{
    return m_api ? m_api->currentUser() : QString();
}

void WebLoginService::onLoginResult(const QString &, QueltoWebApi::LoginResult result)
{
    switch (result) {
    case QueltoWebApi::LoginResult::LoginResultSuccess:
        emit loginSucceeded();
        break;
    case QueltoWebApi::LoginResult::LoginResultTimeOut:
        emit loginFailed(webErrorMessage(Quelto::Web::ErrorTimeOut), false);
        break;
    case QueltoWebApi::LoginResult::LoginResultFalseCredentials:
        emit loginFailed(webErrorMessage(Quelto::Web::ErrorAuthentication), true);
        break;
    // Any other result emits nothing from here.
    default:
        break;
    }
}

void WebLoginService::onLoginStatusChanged()
{
    if (m_api && m_api->loginStatus() == QueltoWebApi::LoginStatus::LoginStatusLoggedIn)
        emit currentUserChanged();
    // A failed or cancelled login ends logged out as well.
    if (m_api && m_api->loginStatus() == QueltoWebApi::LoginStatus::LoginStatusLoggedOut)
        emit logoutSucceeded();
    // Comes last and for every status, also those between logged in and logged out, so that the
    // loggedIn property is read again.
    emit loginStatusChanged();
}

void WebLoginService::onLoginExpired()
{
    if (m_api)
        m_api->logout();
    if (m_settings)
        m_settings->setDoNotRemindAboutAllMediaDownload(false);
    // Emitted after the client's logout call and the settings reset, so receivers find both
    // already done.
    emit loginExpired();
}

void WebLoginService::onPasswordResetFinished(Quelto::Web::Error error)
{
    if (error == Quelto::Web::ErrorNone)
        emit passwordResetSucceeded();
    else
        emit passwordResetFailed(webErrorMessage(error));
}
