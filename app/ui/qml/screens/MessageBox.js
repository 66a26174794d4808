.pragma library

// Message boxes over the current screen. The callback receives one of Action's values, with
// Remember or'ed in when the "Do Not Show Again" button was down. A question or confirmation that
// closes without a button (Back key, or another screen shown over it) answers Cancel: only the
// user answers Yes. An information or error box closed that way gives nothing. A box given no
// caption is titled by its kind.
var Action = {
    Yes: 0,
    No: 1,
    Cancel: 2,
    Remember: 0x80000000
};

var _screenManager = null;

function init(screenManager) {
    _screenManager = screenManager;
}

// The action of a result without the Remember flag; Cancel for a result that is no answer.
function action(result) {
    if (typeof result !== "number")
        return Action.Cancel;
    return (result & 0x7fffffff) >>> 0;
}

function remembered(result) {
    return (result & Action.Remember) !== 0;
}

function _text(value) {
    return (value === undefined || value === null) ? "" : String(value);
}

function _callback(callback) {
    return (typeof callback === "function") ? callback : null;
}

function _open(properties) {
    if (!_screenManager) {
        console.warn("MessageBox: no screen manager");
        return undefined;
    }
    return _screenManager._show("MessageBoxScreen", properties);
}

// Information and error boxes outlive the screen below them being dismissed: they tell why.
function error(msg, caption, callback) {
    return _open({ text: _text(msg), captionText: _text(caption), screenCallback: _callback(callback),
                   kind: "error", captionError: true, keptOnDismiss: true });
}

function info(msg, caption, callback) {
    return _open({ text: _text(msg), captionText: _text(caption), screenCallback: _callback(callback),
                   kind: "information", keptOnDismiss: true });
}

function question(msg, caption, callback, cancelButton, rememberButton, yesButtonText, noButtonText, cancelButtonText) {
    return _open({ text: _text(msg), captionText: _text(caption), screenCallback: _callback(callback),
                   kind: "question", questionButtons: true, cancelButton: !!cancelButton, rememberButton: !!rememberButton,
                   yesButtonText: _text(yesButtonText), noButtonText: _text(noButtonText),
                   cancelButtonText: _text(cancelButtonText), autoCloseOnLeave: true, result: Action.Cancel });
}

function confirmation(msg, caption, callback, rememberButton) {
    return _open({ text: _text(msg), captionText: _text(caption), screenCallback: _callback(callback),
                   kind: "confirmation", rememberButton: !!rememberButton, autoCloseOnLeave: true,
                   result: Action.Cancel });
}
