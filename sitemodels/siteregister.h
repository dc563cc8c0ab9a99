// Registration of the site models' configuration classes with the
// configuration reader (each class under its model and its process
// keyword). Safe to call more than once.
#pragma once

void RegisterSiteModelClasses();
