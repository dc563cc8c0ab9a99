/*
 * Defines the main window pointer, null until a window installs itself.
 */
#include "mainformhooks.h"

MainFormHooks* CurMainForm = nullptr;
