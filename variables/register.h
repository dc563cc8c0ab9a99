// Registration of the variables library's configuration classes with the
// configuration reader. The program and the tests call it (after
// RegisterEngineClasses) before reading a configuration; safe to call more
// than once.
#pragma once

void RegisterVariableClasses();
