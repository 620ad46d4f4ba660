// Resource ids of the FTP client.
#pragma once

#define IDS_FTP_DISCONNECTED 21311
#define IDS_FTP_FILE_CHANGED 21312
