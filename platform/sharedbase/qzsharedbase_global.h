/*
 * Marks symbols as exported where QZSHAREDBASE_BUILD is defined and as imported elsewhere.
 */
#pragma once

#include <QtGlobal>

#if defined(QZSHAREDBASE_BUILD)
#define QZSHAREDBASE_EXPORT Q_DECL_EXPORT
#else
#define QZSHAREDBASE_EXPORT Q_DECL_IMPORT
#endif
