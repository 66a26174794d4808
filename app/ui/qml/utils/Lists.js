.pragma library

// Lists as JavaScript arrays. A list from C++ (a QStringList, a QList or a QVector, returned by a
// method, read from a property, or stored in a JavaScript object afterwards) reaches QML as a
// sequence object: it has a length and indices, but Array.isArray and instanceof Array say no, and
// concat does not spread it. Checks and copies of such values go through here.

// The items of an array or of a sequence from C++ as a JavaScript array; an empty array for
// anything else (undefined, null, a string, a number, an object without a length).
function toArray(value) {
    if (Array.isArray(value))
        return value;
    if (value === null || typeof value !== "object" || typeof value.length !== "number")
        return [];
    var items = [];
    for (var i = 0; i < value.length; ++i)
        items.push(value[i]);
    return items;
}

// Whether the value is an array or a sequence from C++.
function isList(value) {
    return Array.isArray(value) || (value !== null && typeof value === "object" && typeof value.length === "number");
}
