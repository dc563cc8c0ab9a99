// Registers the configuration classes of the plant and peer connections
// with the configuration reader. Safe to call more than once.
#pragma once

void RegisterConnectionClasses();
