#pragma once

#include <QString>

// The sentence shown for a cloud client error (Quelto::Web::Error as int), with the cloud error code
// appended; empty for no error and for values the client does not know.
QString webErrorMessage(int error);
