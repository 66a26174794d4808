import QtQuick 2.15

// As Translator, for components that look their texts up under a context handed to them by their user.
QtObject {
    property string proxyClassName

    function txt(objective, defaultText, parameters) {
        if (typeof translationEngine === "undefined" || !translationEngine)
            return defaultText
        return translationEngine.txt(proxyClassName, objective, defaultText, parameters)
    }

    function msg(objective, defaultText, parameters) {
        if (typeof translationEngine === "undefined" || !translationEngine)
            return defaultText
        return translationEngine.msg(proxyClassName, objective, defaultText, parameters)
    }
}
