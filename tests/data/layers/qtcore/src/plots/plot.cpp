// Its own layer, the layers below and the libraries below the GUI.
#include "plot.h"
#include "common.h"
#include "../dialogs/dialog.h"
#include <qtcore/src/common/common.h>
#include "../../../engine/engine.h"
#include <QWidget>
#include <vector>
// A name in a higher layer and below the GUI: the compiler finds the
// one below, on the layer's own include folders.
#include "same.h"

// A higher layer's header by every kind of path.
#include "group.h" // refused
#include "../groups/group.h" // refused
#include "qtcore/src/groups/group.h" // refused
#include <groups/group.h> // refused
  #  include "../../../qtcore/src/./groups/../groups/group.h" // refused
#include "../../../../elsewhere/qtcore/src/groups/group.h" // refused
#include "../groups/group.cpp" // refused
#include <internal/work.h> // refused
