import QtQuick 2.15
import Gullyvane.Application 1.0
import ScreenControllers 1.0
import controls 1.0
import screens 1.0
import utils 1.0

// The cloud login: user name and password (remembered on request), the two-factor code when the
// account asks for one, a password reset and the way to a new account.
StandardScreen {
    id: screen
    objectName: "WebLoginScreen"

    captionText: tr.txt("DialogCaption", "Log in to Quelto Web")
    onCloseButtonClicked: screenManager.close()

    // Set by the survey gallery: a single media download needs no account management.
    property bool isFernClip: false
    property bool twoFactorMode: false
    readonly property QtObject loginService: Context.webLoginService
    readonly property bool idle: controller.loginStatus === WebLoginScreenController.LoginStatusLoggedOut
                                 || controller.loginStatus === WebLoginScreenController.LoginStatusExpired
    readonly property bool loggingIn: controller.loginStatus === WebLoginScreenController.LoginStatusLoggingIn

    WebLoginScreenController {
        id: controller
    }

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.WebLoginScreen"
    }

    function logIn() {
        if (twoFactorMode)
            loginService.loginWithToken(codeField.text)
        else
            loginService.login(userField.text, passwordField.text)
    }

    function askPasswordReset() {
        screenManager.show("ValueInputScreen", {
            captionText: tr.txt("PasswordResetInput", "Please enter the email address of your Quelto Web account"),
            defaultValue: "",
            screenCallback: function(result) {
                if (typeof result === "string" && result.trim() !== "")
                    loginService.resetPassword(result.trim())
            }
        })
    }

    // Also at the code step: the library keeps the password for the code until the login ends.
    function deinit() {
        if (loggingIn || (twoFactorMode && !loginService.isLoggedIn()))
            loginService.cancelLogin()
    }

    Connections {
        target: screen.loginService
        function onTokenAuthenticationNeeded() {
            screen.twoFactorMode = true
            codeField.forceActiveFocus()
        }
        function onLoginSucceeded() {
            controller.storeLogin(userField.text, passwordField.text, rememberButton.checked)
            screenManager.close()
        }
        function onLoginFailed(errorMessage, credentialsRejected) {
            codeField.text = ""
            // The host checks the password only together with the code, and its answer does not
            // tell which of them was wrong: back to the first step, where both can be corrected.
            // A code step that timed out stays, so that the code can be sent again.
            if (screen.twoFactorMode && credentialsRejected) {
                screen.twoFactorMode = false
                screen.loginService.cancelLogin()
                passwordField.forceActiveFocus()
                passwordField.selectAll()
            }
            MessageBox.error(errorMessage, "")
        }
        function onPasswordResetSucceeded() {
            MessageBox.info(tr.msg("MessagePasswordReset", "An email has been sent to you containing instructions on how to reset your password."),
                            tr.msg("MessagePasswordResetCaption", "Password reset"))
        }
        function onPasswordResetFailed(errorMessage) {
            MessageBox.error(tr.msg("MessagePasswordResetFailed", "The password could not be reset.") + "\n\n" + errorMessage,
                             tr.msg("MessagePasswordResetCaption", "Password reset"))
        }
    }

    Column {
        id: form
        x: screen.clientColumnPos(5)
        y: screen.clientRowPos(1)
        width: screen.controlWidth(14)
        spacing: screen.rowsHeight(0.25)

        Label {
            width: parent.width
            height: screen.controlHeight(1)
            text: tr.txt("UserName", "User Name:")
        }
        TextField {
            id: userField
            objectName: "userNameField"
            width: parent.width
            height: screen.controlHeight(2)
            enabled: !screen.twoFactorMode && screen.idle
            text: settings.webUserName
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
        }
        Label {
            width: parent.width
            height: screen.controlHeight(1)
            text: tr.txt("Password", "Password:")
        }
        TextField {
            id: passwordField
            objectName: "passwordField"
            width: parent.width
            height: screen.controlHeight(2)
            enabled: !screen.twoFactorMode && screen.idle
            echoMode: TextInput.Password
            text: settings.webPassword
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            onAccepted: screen.logIn()
        }
        Label {
            width: parent.width
            height: screen.controlHeight(1)
            visible: screen.twoFactorMode
            text: tr.txt("AuthCode", "Authentication code:")
        }
        TextField {
            id: codeField
            objectName: "authCodeField"
            width: parent.width
            height: screen.controlHeight(2)
            visible: screen.twoFactorMode
            inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            onAccepted: screen.logIn()
        }
        CheckButton {
            id: rememberButton
            objectName: "rememberMeButton"
            width: screen.controlWidth(7)
            height: screen.controlHeight(2)
            enabled: !screen.twoFactorMode && screen.idle
            // The user's own choice, offered as it was at the last login.
            property bool remember: settings.webUserName !== ""
            checked: remember
            text: tr.txt("RemeberMe", "Remember me")
            onClicked: remember = !remember
        }
    }

    Row {
        id: actions
        x: form.x
        y: screen.clientRowPos(15)
        spacing: screen.controlSpacing * 2

        Button {
            objectName: "forgotPasswordButton"
            width: screen.controlWidth(5)
            height: screen.controlHeight(2)
            visible: !screen.isFernClip
            enabled: screen.idle
            text: tr.txt("ForgotPassword", "Forgot Password?")
            onClicked: screen.askPasswordReset()
        }
        Button {
            objectName: "createAccountButton"
            width: screen.controlWidth(5)
            height: screen.controlHeight(2)
            visible: !screen.isFernClip
            enabled: screen.idle
            text: tr.txt("CreateNewAccount", "Create New Account")
            onClicked: Qt.openUrlExternally(controller.createAccountUrl())
        }
        Button {
            objectName: "logInButton"
            width: screen.isFernClip ? form.width : form.width - 2 * (screen.controlWidth(5) + actions.spacing)
            height: screen.controlHeight(2)
            enabled: screen.idle
            text: tr.txt("LogIn", "Log in")
            onClicked: screen.logIn()

            BusyRing {
                anchors.right: parent.right
                anchors.rightMargin: Design.px(16)
                anchors.verticalCenter: parent.verticalCenter
                width: parent.height * 0.7
                height: width
                visible: screen.loggingIn
            }
        }
    }
}
