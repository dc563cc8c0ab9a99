#include "../qtcore/src/mainwindow/window.h"
