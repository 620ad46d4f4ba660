#pragma once
#define IDS_CONVERT_QUESTION 1
#define IDS_CONVERT_DONE 2
