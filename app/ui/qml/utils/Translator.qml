import QtQuick 2.15

// Looks up the texts of one translation context. Bindings that call txt() or msg() are evaluated
// again when the UI engine publishes "translationEngine" anew after a change of language.
QtObject {
    property string translationClassName

    function txt(objective, defaultText, parameters) {
        if (typeof translationEngine === "undefined" || !translationEngine)
            return defaultText
        return translationEngine.txt(translationClassName, objective, defaultText, parameters)
    }

    function msg(objective, defaultText, parameters) {
        if (typeof translationEngine === "undefined" || !translationEngine)
            return defaultText
        return translationEngine.msg(translationClassName, objective, defaultText, parameters)
    }
}
