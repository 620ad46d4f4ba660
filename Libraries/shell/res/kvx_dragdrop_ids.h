// Resource ids of the library's data transfer.
#pragma once
#define IDB_KVX_DRAG_IMAGE 19103
