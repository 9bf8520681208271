#pragma once

// Registers the classes of the program, once, at start-up, before any instance exists.
void XARegisterClasses(void);
