// Registers every configuration class of the engine libraries with the
// configuration reader. Called once before the first configuration is read.
#pragma once

void RegisterAllClasses();
