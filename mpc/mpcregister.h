// Registration of the controller library: its configuration classes and
// the controller hooks of the model families. The program and the tests
// call it (through RegisterAllClasses) before reading a configuration;
// safe to call more than once.
#pragma once

void RegisterMpcClasses();
