/*
 * Exports the logging symbols while the library is built, otherwise imports them.
 */
#pragma once

#include <QtGlobal>

#if defined(QZLOGGING_BUILD)
#define QZLOGGING_EXPORT Q_DECL_EXPORT
#else
#define QZLOGGING_EXPORT Q_DECL_IMPORT
#endif
