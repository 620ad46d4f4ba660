// Resource ids of the folder menus.
#pragma once
#define IDB_KVX_MENU_IMAGES 19101
