// The whole PM-style platform layer.
#pragma once

#include "os2def.h"
#include "os2dos.h"
#include "os2gpi.h"
#include "os2mci.h"
#include "os2prf.h"
#include "os2report.h"
#include "os2win.h"
#include "os2wps.h"
