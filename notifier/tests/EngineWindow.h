// The stand-in for the notifier's main window that the engine's tests and
// benchmark work on (EngineWindow.rc, built into both): a frame whose
// client, of the class the test program registers, holds the owner-drawn
// list box IDL_BIRTHDAYS that the engine walks.
#pragma once

#include "OVNotifySetup.h"

#define ENGINE_WINDOW_DIALOG 900
#define ENGINE_WINDOW_CLASS "EngineTestClient"
