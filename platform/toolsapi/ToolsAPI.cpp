#include "toolsapi/ToolsAPI.h"

TIToolServices* ToolServices = nullptr;
