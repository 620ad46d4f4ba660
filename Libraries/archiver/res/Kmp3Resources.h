// Resource ids of the archiver front end.
#pragma once

#define IDS_KMP3_FORMAT_NAMES 17305
#define IDS_KMP3_SINGLE_FILE_ONLY 17313
