// Resource ids of the installer, shared by its resource script and its pages. Portable.
#pragma once

#define IDI_INSTALL 1        // the program's icon, also the icon of every page
#define IDI_BROWSE 2         // the folder browser's own icon
#define IDB_SIDEPICTURE 101  // the side picture of the page frame, 180 x 321 pixels
