// Test seams of the control-program services, and nothing more: the clock,
// the drive state, and observers of beeps and sessions. The layer defines
// them; the programs never include this header.
#pragma once

#include <functional>

#include "os2dos.h"

// Tests set the clock in-process. A set clock runs on from the time given.
// os2ClearClock returns to the host's local time.
void os2SetClock(int year, int month, int day, int hours, int minutes, int seconds = 0);
void os2ClearClock();

// Tests watch the beeps: the observer is called with the arguments of every
// DosBeep, before the tone sounds. It only watches; the tone still sounds.
// An empty function removes it.
void os2SetBeepObserver(std::function<void(ULONG frequency, ULONG duration)> observer);

// Tests start over with the current drive and folders: the next call
// derives them again from OS2CURDIR and the host working folder, as at start.
void os2ResetDriveState();

// Tests watch the sessions: the observer is called after every
// DosStartSession with the request and its result, before the call returns
// (so it sees the caller's current drive and folder as the session got
// them). It only watches; the session is still started. An empty function
// removes it.
void os2SetSessionObserver(std::function<void(const STARTDATA& request, ULONG rc)> observer);
