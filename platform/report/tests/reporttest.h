// Ids of the report tests' resources.
#pragma once

#define DLG_OWNER 1
#define IDS_HELLO 9001
#define IDS_CP437 9003
