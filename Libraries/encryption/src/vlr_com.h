// The encryption front end's calls into its control go through the library's COM client pieces
// (KvxComClient.h); secrets held in texts are wiped here.
#pragma once
#include "KvxComClient.h"

// Wipes a text that held a secret.
void VlrWipe(CString& text);
