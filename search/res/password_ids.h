// Resource ids of the password dialogs (shared by the resource script and the code).
#pragma once

#define IDD_ARCHIVE_PASSWORD 2001
#define IDD_HEADER_PASSWORD 2002
#define IDC_PASSWORD_EDIT 1000
#define IDC_PASSWORD_LINE1 1001
#define IDC_PASSWORD_LINE2 1003
