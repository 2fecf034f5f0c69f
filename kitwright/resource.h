// Resource ids of the pack creator. Portable.
#pragma once

#define IDI_KITWRIGHT 1  // the program's icon, also the icon of every window
