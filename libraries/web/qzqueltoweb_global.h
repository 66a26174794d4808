#pragma once

#include <QtGlobal>

// Every class of the library carries the export mark: the program uses the facade, the value classes,
// the builders and the constants; the library's tests also reach the handles, responses and communicator.
#if defined(QZQUELTOWEB_BUILD)
#define QZQUELTOWEB_EXPORT Q_DECL_EXPORT
#else
#define QZQUELTOWEB_EXPORT Q_DECL_IMPORT
#endif
