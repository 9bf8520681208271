// Making a C library locale, with the reason it could not be made.
#pragma once

#include <locale.h>

#include "platform/XAOutcome.h"

// The locale called name for the categories of mask, in *made (to be freed with freelocale):
// Done, or the refusal with the errno of newlocale, as the calls on files give it
// (platform/XAPlatformFiles.h).
XAOutcome XAPlatformNewLocale(int mask, const char *name, locale_t *made);
