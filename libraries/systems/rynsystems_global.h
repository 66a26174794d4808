/*
 * Switches the marking between export, when RYNSYSTEMS_BUILD is defined, and import otherwise.
 */
#pragma once

#include <QtGlobal>

#if defined(RYNSYSTEMS_BUILD)
#define RYNSYSTEMS_EXPORT Q_DECL_EXPORT
#else
#define RYNSYSTEMS_EXPORT Q_DECL_IMPORT
#endif
