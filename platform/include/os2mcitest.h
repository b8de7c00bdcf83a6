// Test seam of the play-file service, and nothing more: an observer of the
// play requests. The layer defines it; the programs never include this
// header.
#pragma once

#include <functional>

#include "os2mci.h"

// Tests watch the play requests: the observer is called with the arguments
// of every mciPlayFile, before the request is carried out. It only watches;
// the request is still carried out. An empty function removes it.
void os2SetPlayFileObserver(
    std::function<void(HWND owner, PCSZ file, ULONG flags, PCSZ title, HWND viewport)> observer);
