// Registers the configuration classes of the process simulator with the
// configuration reader, and its reset of the process-wide settings with the
// system initialisation. Safe to call more than once.
#pragma once

void RegisterSimulatorClasses();
