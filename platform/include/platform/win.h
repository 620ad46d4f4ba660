// The whole Windows slice of the platform layer.
#pragma once
#include "platform/win_codepage.h"
#include "platform/win_console.h"
#include "platform/win_crt.h"
#include "platform/win_files.h"
#include "platform/win_module.h"
#include "platform/win_resource.h"
#include "platform/win_time.h"
#include "platform/win_types.h"
