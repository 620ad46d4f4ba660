// The window-free part of the framework: objects, strings, collections, files, archives.
#pragma once
#include "framework/fw_archive.h"
#include "framework/fw_coll.h"
#include "framework/fw_except.h"
#include "framework/fw_file.h"
#include "framework/fw_object.h"
#include "framework/fw_string.h"
