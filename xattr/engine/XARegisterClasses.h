#pragma once

// Registers the eight classes of the program, once, at start-up, before any instance exists.
void XARegisterClasses(void);
