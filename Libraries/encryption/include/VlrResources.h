// Resource ids of the encryption front end.
#pragma once

#define IDS_VLR_OBJECTS 20301
#define IDS_VLR_FILE_FILTER 20304
#define IDS_VLR_FORMATS 20305
#define IDS_VLR_SHOW_SFX 20312
#define IDS_VLR_ASK_UPDATE 20315
#define IDS_VLR_NO_PASSWORD 20325
