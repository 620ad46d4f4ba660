// Resources of the services test.
#pragma once
#define IDS_KVX_TEST_TIP 30001
#define IDR_KVX_TEST_PACKED 30002
